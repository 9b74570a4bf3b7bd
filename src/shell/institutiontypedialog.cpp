#include "institutiontypedialog.h"

#include "application.h"
#include "datamodule.h"
#include "errorbox.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Ferolin {

InstitutionTypeDialog::InstitutionTypeDialog(Application &app)
    : RecordDialog(QStringLiteral("Form20"), QString(), app.ndb->ttyp, Confirming::ModalResult, Cancelling::None,
                   QStringLiteral("Ok"))
    , m_app(app)
{
    auto *group = new QGroupBox(QStringLiteral("Wybierz typ placówki"), body());
    group->setObjectName(QStringLiteral("typeGroup"));
    m_preschool = new QRadioButton(QStringLiteral("Przedszkole"), group);
    m_preschool->setObjectName(QStringLiteral("optionPreschool"));
    m_school = new QRadioButton(QStringLiteral("Szkoła"), group);
    m_school->setObjectName(QStringLiteral("optionSchool"));
    m_languageSchool = new QRadioButton(QStringLiteral("Szkoła językowa"), group);
    m_languageSchool->setObjectName(QStringLiteral("optionLanguageSchool"));
    m_school->setChecked(true);

    auto *options = new QVBoxLayout(group);
    options->setSpacing(10);
    options->addWidget(m_preschool);
    options->addWidget(m_school);
    options->addWidget(m_languageSchool);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 4);
    layout->addWidget(group);
    setMinimumWidth(320);
}

void InstitutionTypeDialog::showEvent(QShowEvent *event)
{
    RecordDialog::showEvent(event);
    // In front with the keyboard, so that Enter confirms at once, also when
    // an error box came and went before it (start-up's missing folder).
    raise();
    activateWindow();
    // The arrow keys move the choice from the option that is chosen.
    for (QRadioButton *option : {m_preschool, m_school, m_languageSchool}) {
        if (option->isChecked())
            option->setFocus(Qt::TabFocusReason);
    }
}

InstitutionType InstitutionTypeDialog::chosenType() const
{
    if (m_preschool->isChecked())
        return TypePreschool;
    if (m_languageSchool->isChecked())
        return TypeLanguageSchool;
    return TypeSchool;
}

void InstitutionTypeDialog::confirm()
{
    DataSet *ttyp = m_app.ndb->ttyp;
    const bool stored = guard(QStringLiteral("Nie udało się zapisać typu placówki."), [&] {
        ttyp->edit();
        ttyp->setValue(QStringLiteral("typ2"), int(chosenType()));
        ttyp->post();
    });
    // A choice the database refused is dropped, so that this run goes on as
    // the file says (not chosen) and the next start asks again.
    if (!stored)
        guard(QStringLiteral("Nie udało się wycofać wyboru typu placówki."), [&] { ttyp->cancel(); });
    done(ResultYes);
}

} // namespace Ferolin
