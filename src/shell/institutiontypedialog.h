#pragma once

#include "recorddialog.h"

class QRadioButton;

namespace Ferolin {

class Application;

// The institution types as `typ2` of `ver` stores them.
enum InstitutionType : int {
    TypeNotChosen = 0,
    TypePreschool = 1,
    TypeSchool = 2,
    TypeLanguageSchool = 3,
};

// The chooser `Form20`, shown once, at the first start: which kind of
// institution the program serves. It has no "Anuluj": the choice is made.
class InstitutionTypeDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit InstitutionTypeDialog(Application &app);

    QRadioButton *optionPreschool() const { return m_preschool; }
    QRadioButton *optionSchool() const { return m_school; }
    QRadioButton *optionLanguageSchool() const { return m_languageSchool; }

protected:
    void confirm() override;
    void showEvent(QShowEvent *event) override;

private:
    InstitutionType chosenType() const;

    Application &m_app;
    QRadioButton *m_preschool;
    QRadioButton *m_school;
    QRadioButton *m_languageSchool;
};

} // namespace Ferolin
