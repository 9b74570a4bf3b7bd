/*
 * Builds the "Nowy rok szkolny" window and carries out the turn of the year from it. The
 * constructor lays out the class table, fills it from the klasy table with each class's pupil
 * count and promoted symbol, and ticks the leaving classes from the last-year box. turn() reads
 * the window's state into a SchoolYear::YearTurn. turnYear() then goes in a fixed order: role
 * check, refusals, a confirmation with counts and books still out, a verified backup,
 * SchoolYear::turnYear, storing the last year, and reopening the data sets. No data is changed
 * before the backup exists.
 */
#include "newschoolyeardialog.h"

#include "buttonbar.h"
#include "countedtext.h"
#include "datamodule.h"
#include "errorbox.h"
#include "loans.h"
#include "roles.h"
#include "windows.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {

// Shown in RemarkColumn when SchoolYear::promote could not read a school class's symbol; never
// shown for a preschool.
const QString unreadable = QStringLiteral("symbolu nie odczytano: sprawdź nowy symbol");
// The turn needs a verified backup first, and backups are the head's alone.
const QString headOnly = QStringLiteral("Rok szkolny zmienia dyrektor szkoły: przed zmianą program tworzy kopię "
                                        "zapasową danych, a tworzyć ją może tylko konto dyrektora. Zaloguj się na "
                                        "konto dyrektora, aby zmienić rok szkolny.");

// The window's words for a school's classes and pupils, or a preschool's
// groups and children.
struct Wording
{
    QString about;
    // Five headers, in the order of NewSchoolYearDialog::Column.
    QStringList classHeaders;
    QString newClassHeader;
    QString addNewClass;
    QString removeNewClass;
    QString timetables;
    QString stay; // "Klasy przechodzące dalej"
    QString leave; // "Klasy kończące naukę"
    QString pupils;
    QString newClasses;
};

// The whole wording is chosen once by the flag; every caller builds it again from m_preschool
// rather than keeping it.
Wording wording(bool preschool)
{
    if (preschool)
        return {QStringLiteral("Sprawdź nowe nazwy grup i grupy, których dzieci kończą przedszkole: przejdą one do "
                               "archiwum „Absolwenci” z rokiem szkolnym, a ich grupy zostaną usunięte. Wypożyczone "
                               "książki zostają przy dzieciach."),
                {QStringLiteral("Grupa"), QStringLiteral("Dzieci"), QStringLiteral("Nowa nazwa"),
                 QStringLiteral("Kończy przedszkole"), QStringLiteral("Uwagi")},
                QStringLiteral("Nowa grupa"),
                QStringLiteral("Dodaj nową grupę"),
                QStringLiteral("Usuń nową grupę"),
                QStringLiteral("Plany zajęć grup, które przechodzą dalej"),
                QStringLiteral("Grupy przechodzące dalej"),
                QStringLiteral("Grupy kończące przedszkole"),
                QStringLiteral("dzieci"),
                QStringLiteral("Nowe grupy")};
    return {QStringLiteral("Sprawdź nowe symbole klas i klasy, których uczniowie kończą naukę: przejdą oni do "
                           "archiwum „Absolwenci” z rokiem szkolnym, a ich klasy zostaną usunięte. Wypożyczone książki "
                           "zostają przy uczniach."),
            {QStringLiteral("Klasa"), QStringLiteral("Uczniów"), QStringLiteral("Nowy symbol"),
             QStringLiteral("Kończy naukę"), QStringLiteral("Uwagi")},
            QStringLiteral("Nowa klasa"),
            QStringLiteral("Dodaj nową klasę"),
            QStringLiteral("Usuń nową klasę"),
            QStringLiteral("Plany zajęć klas, które przechodzą dalej"),
            QStringLiteral("Klasy przechodzące dalej"),
            QStringLiteral("Klasy kończące naukę"),
            QStringLiteral("uczniów"),
            QStringLiteral("Nowe klasy")};
}
// Both roles sit on the SymbolColumn item: idRole holds the class key passed on in the turn, and
// yearRole holds the year from promote, which proposeLeaving compares with the last-year box.
constexpr int idRole = Qt::UserRole;
constexpr int yearRole = Qt::UserRole + 1;

// Only the editable flag is cleared; the item stays selectable and can still be made checkable.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The leavers' books still out, the first few named, so that the head asks
// for them before the pupils go to the archive. Empty when there are none.
QString booksOutNote(const QList<SchoolYear::BookOut> &books, bool preschool)
{
    // Returns early so that nothing is appended to the confirmation when no books are out.
    if (books.isEmpty())
        return {};
    // Only the first five loans are named. With seven books, five are listed, then "…", while the
    // counted text still reports all seven.
    constexpr int named = 5;
    QStringList loans;
    for (const SchoolYear::BookOut &book : books.mid(0, named))
        loans << QStringLiteral("%1 (%2) – „%3”").arg(book.pupil, book.classSymbol, book.title);
    if (books.size() > named)
        loans << QStringLiteral("…");
    // The leading blank line lets the note be appended directly to the confirmation question.
    return QStringLiteral("\n\n%1 mają jeszcze %2 z biblioteki: %3")
        .arg(preschool ? QStringLiteral("Dzieci kończące przedszkole") : QStringLiteral("Absolwenci"),
             countedText(books.size(), QStringLiteral("książkę"), QStringLiteral("książki"), QStringLiteral("książek")),
             loans.join(QStringLiteral(", ")));
}

} // namespace

NewSchoolYearDialog::NewSchoolYearDialog(Windows &windows, QWidget *parent, bool preschool)
    : QDialog(parent)
    , m_windows(windows)
    , m_preschool(preschool)
{
    const Wording words = wording(preschool);
    setObjectName(QStringLiteral("newSchoolYearDialog"));
    setWindowTitle(QStringLiteral("Nowy rok szkolny"));

    auto *about = new QLabel(words.about, this);
    about->setWordWrap(true);

    // The year after the last one closed, when that is closed already.
    m_schoolYearEdit = new QLineEdit(SchoolYear::proposedSchoolYear(*windows.ndb->ZConnection1, Loans::today()), this);
    m_schoolYearEdit->setObjectName(QStringLiteral("schoolYearEdit"));
    // The field takes at most nine characters; turn() trims the text before use.
    m_schoolYearEdit->setMaxLength(9);
    m_lastYearBox = new QSpinBox(this);
    m_lastYearBox->setObjectName(QStringLiteral("lastYearBox"));
    // 0 shows as "brak" through the special value text and means no last year; proposeLeaving then
    // ticks nothing.
    m_lastYearBox->setRange(0, 13);
    m_lastYearBox->setSpecialValueText(QStringLiteral("brak"));
    // Read from the main database here, and written back by setLastYear only after a turn
    // succeeds.
    m_lastYearBox->setValue(SchoolYear::lastYear(*windows.ndb->ZConnection1));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Kończący się rok szkolny:"), m_schoolYearEdit);
    form->addRow(QStringLiteral("Ostatni rok nauki w placówce:"), m_lastYearBox);

    // Five columns, matching the Column enum, so the enum values serve as column indexes
    // throughout.
    m_classTable = new QTableWidget(0, 5, this);
    m_classTable->setObjectName(QStringLiteral("classTable"));
    m_classTable->setHorizontalHeaderLabels(words.classHeaders);
    m_classTable->verticalHeader()->hide();
    m_classTable->horizontalHeader()->setSectionResizeMode(RemarkColumn, QHeaderView::Stretch);
    m_classTable->setColumnWidth(SymbolColumn, 150);
    m_classTable->setColumnWidth(NewSymbolColumn, 150);
    m_classTable->setColumnWidth(LeavesColumn, 110);
    // Compact rows: a school's two dozen classes in sight at once, on a
    // laptop's screen too, the leaving ones at the end of the list.
    m_classTable->verticalHeader()->setMinimumSectionSize(0);
    // One text line plus six pixels per row, together with the zero minimum section size above.
    m_classTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    m_newClassTable = new QTableWidget(0, 1, this);
    m_newClassTable->setObjectName(QStringLiteral("newClassTable"));
    m_newClassTable->setHorizontalHeaderLabels({words.newClassHeader});
    m_newClassTable->verticalHeader()->hide();
    m_newClassTable->horizontalHeader()->setStretchLastSection(true);
    // Capped at 130 pixels so the side column keeps room for the timetable choice and backup text.
    m_newClassTable->setMaximumHeight(130);
    auto *addButton = makeButton(QStringLiteral("addNewClassButton"), words.addNewClass, this);
    auto *removeButton = makeButton(QStringLiteral("removeNewClassButton"), words.removeNewClass, this);
    connect(addButton, &QPushButton::clicked, this, &NewSchoolYearDialog::addNewClass);
    connect(removeButton, &QPushButton::clicked, this, &NewSchoolYearDialog::removeNewClass);
    auto *newButtons = new QVBoxLayout;
    newButtons->addWidget(addButton);
    newButtons->addWidget(removeButton);
    newButtons->addStretch();
    auto *newClasses = new QHBoxLayout;
    newClasses->addWidget(m_newClassTable, 1);
    newClasses->addLayout(newButtons);

    auto *timetables = new QGroupBox(words.timetables, this);
    m_keepTimetables = new QRadioButton(QStringLiteral("zachowaj"), timetables);
    m_keepTimetables->setObjectName(QStringLiteral("keepTimetablesButton"));
    m_clearTimetables = new QRadioButton(QStringLiteral("wyczyść (godziny lekcji zostają)"), timetables);
    m_clearTimetables->setObjectName(QStringLiteral("clearTimetablesButton"));
    m_keepTimetables->setChecked(true);
    auto *timetableLayout = new QHBoxLayout(timetables);
    timetableLayout->addWidget(m_keepTimetables);
    timetableLayout->addWidget(m_clearTimetables);
    timetableLayout->addStretch();

    const QString folder = windows.backupFolder();
    m_backupLabel = new QLabel(
        folder.isEmpty() ? QStringLiteral("Przed zmianą program utworzy i sprawdzi kopię zapasową danych; bez niej "
                                          "zmiana się nie rozpocznie.")
                         : QStringLiteral("Przed zmianą program utworzy i sprawdzi kopię zapasową danych w folderze "
                                          "„%1”; bez niej zmiana się nie rozpocznie.")
                               .arg(QDir::toNativeSeparators(folder)),
        this);
    m_backupLabel->setObjectName(QStringLiteral("backupLabel"));
    m_backupLabel->setWordWrap(true);
    // An account that may not make backups sees the head-only message instead of the backup folder
    // text.
    if (!Roles::makesBackups(windows.ndb->role()))
        m_backupLabel->setText(headOnly);

    m_turnButton = makeButton(QStringLiteral("turnYearButton"), QStringLiteral("Zmień rok szkolny"), this);
    auto *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Anuluj"), this);
    // turnYear rethrows whatever SchoolYear::turnYear throws, so the failure reaches this
    // connection with the message given here.
    connectGuarded(m_turnButton, this, &NewSchoolYearDialog::turnYear,
                   QStringLiteral("Nie udało się zmienić roku szkolnego. Dane pozostały bez zmian."));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_turnButton);
    buttons->addWidget(cancelButton);
    // Said before any step, rather than refused half-way by the backup.
    m_turnButton->setEnabled(Roles::makesBackups(windows.ndb->role()));

    // The classes take the window's whole height; the rest stands beside them.
    auto *side = new QVBoxLayout;
    side->addWidget(about);
    side->addLayout(form);
    side->addLayout(newClasses);
    side->addWidget(timetables);
    side->addWidget(m_backupLabel);
    side->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addWidget(m_classTable, 3);
    columns->addLayout(side, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    // Sized before the table is filled; fitToScreen only bounds the default size by the screen.
    fitToScreen();

    // A leaving class gets no new symbol: shown greyed, not editable.
    connect(m_classTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only a change to the leaves checkbox matters. proposeLeaving's setCheckState calls also
        // land here, so proposed ticks grey their rows too.
        if (item->column() != LeavesColumn)
            return;
        QTableWidgetItem *symbol = m_classTable->item(item->row(), NewSymbolColumn);
        // Guards against a row whose new-symbol item is not set yet.
        if (!symbol)
            return;
        const bool leaves = item->checkState() == Qt::Checked;
        symbol->setFlags(leaves ? symbol->flags() & ~Qt::ItemIsEditable : symbol->flags() | Qt::ItemIsEditable);
        symbol->setForeground(leaves ? palette().brush(QPalette::Disabled, QPalette::Text)
                                     : palette().brush(QPalette::Active, QPalette::Text));
    });
    // Filled after the itemChanged connection, so the proposal's ticks grey the rows. The spin box
    // is connected afterwards, so setting its value in the constructor does not propose twice.
    fillClasses();
    // Any change of the last year re-proposes every row, overwriting ticks the user set by hand.
    connect(m_lastYearBox, &QSpinBox::valueChanged, this, &NewSchoolYearDialog::proposeLeaving);
}

void NewSchoolYearDialog::fitToScreen()
{
    // Room for the title bar and a panel at the screen's edge.
    constexpr int frameRoom = 60;
    // Starts at 1180×700 and shrinks to the available area minus 20 pixels of width and 60 of
    // height. For example, a 1366×728 area gives 1180×668.
    QSize size(1180, 700);
    if (const QScreen *shown = screen()) {
        const QRect available = shown->availableGeometry();
        size = size.boundedTo(QSize(available.width() - 20, available.height() - frameRoom));
    }
    resize(size);
}

void NewSchoolYearDialog::fillClasses()
{
    struct Row
    {
        QVariant id;
        QString symbol;
        int pupils = 0;
    };
    QList<Row> classes;
    // The correlated count gives 0 for a class with no pupils, so every class appears once.
    m_windows.ndb->ZConnection1->run(
        QStringLiteral("select k.id, k.klasa, (select count(*) from uczniowie u where u.idu = k.id) from klasy k"), {},
        [&](QSqlQuery &query) {
            while (query.next())
                classes.append({query.value(0), query.value(1).toString(), query.value(2).toInt()});
        });
    // Stable, so classes whose symbols compare equal keep the order the query returned.
    std::stable_sort(classes.begin(), classes.end(), [](const Row &a, const Row &b) {
        return Loans::compareClassSymbols(a.symbol, b.symbol) < 0;
    });
    m_classTable->setRowCount(int(classes.size()));
    for (int row = 0; row < classes.size(); ++row) {
        const Row &data = classes.at(row);
        // Supplies the proposed new symbol, the year stored in yearRole, and whether the symbol
        // could be read.
        const SchoolYear::Promotion promotion = SchoolYear::promote(data.symbol);
        auto *symbol = readOnlyItem(data.symbol);
        symbol->setData(idRole, data.id);
        symbol->setData(yearRole, promotion.year);
        m_classTable->setItem(row, SymbolColumn, symbol);
        auto *pupils = readOnlyItem(QString::number(data.pupils));
        pupils->setTextAlignment(Qt::AlignCenter);
        m_classTable->setItem(row, PupilsColumn, pupils);
        // The only editable cell in the row, until the leaves tick makes it read-only.
        m_classTable->setItem(row, NewSymbolColumn, new QTableWidgetItem(promotion.symbol));
        // The text is not editable, but the checkable flag still lets the user tick it.
        auto *leaves = readOnlyItem(QString());
        leaves->setFlags(leaves->flags() | Qt::ItemIsUserCheckable);
        leaves->setCheckState(Qt::Unchecked);
        m_classTable->setItem(row, LeavesColumn, leaves);
        // A preschool's groups have names ("Biedronki"), kept from year to
        // year: nothing to warn of.
        m_classTable->setItem(row, RemarkColumn,
                              readOnlyItem(promotion.readable || m_preschool ? QString() : unreadable));
    }
    // Rows start unchecked above; the proposal sets the ticks from the current last-year value.
    proposeLeaving();
}

void NewSchoolYearDialog::proposeLeaving()
{
    const int last = m_lastYearBox->value();
    for (int row = 0; row < m_classTable->rowCount(); ++row) {
        // For example, with last year 8, a class whose year is 8 or more is ticked and a class in
        // year 7 is not. With "brak" (0), all rows are unticked.
        const int year = m_classTable->item(row, SymbolColumn)->data(yearRole).toInt();
        m_classTable->item(row, LeavesColumn)
            ->setCheckState(last > 0 && year >= last ? Qt::Checked : Qt::Unchecked);
    }
}

void NewSchoolYearDialog::addNewClass()
{
    const int row = m_newClassTable->rowCount();
    m_newClassTable->insertRow(row);
    // A new row starts as "1" and opens its editor straight away, so the user types over it.
    m_newClassTable->setItem(row, 0, new QTableWidgetItem(QStringLiteral("1")));
    m_newClassTable->setCurrentCell(row, 0);
    m_newClassTable->editItem(m_newClassTable->item(row, 0));
}

void NewSchoolYearDialog::removeNewClass()
{
    // With no current row this is -1, and nothing is removed.
    const int row = m_newClassTable->currentRow();
    if (row >= 0)
        m_newClassTable->removeRow(row);
}

SchoolYear::YearTurn NewSchoolYearDialog::turn() const
{
    SchoolYear::YearTurn turn;
    // The school year is trimmed. New class names are trimmed only for the emptiness test and kept
    // as typed.
    turn.schoolYear = m_schoolYearEdit->text().trimmed();
    turn.clearTimetables = m_clearTimetables->isChecked();
    for (int row = 0; row < m_classTable->rowCount(); ++row) {
        const QTableWidgetItem *symbol = m_classTable->item(row, SymbolColumn);
        // Classes are appended in table row order, so index i of turn.classes is table row i;
        // turnYear relies on this when it reads the pupil counts.
        turn.classes.append({symbol->data(idRole), symbol->text(), m_classTable->item(row, NewSymbolColumn)->text(),
                             m_classTable->item(row, LeavesColumn)->checkState() == Qt::Checked});
    }
    for (int row = 0; row < m_newClassTable->rowCount(); ++row) {
        // A row left empty was not wanted.
        if (const QTableWidgetItem *item = m_newClassTable->item(row, 0); item && !item->text().trimmed().isEmpty())
            turn.newClasses << item->text();
    }
    return turn;
}

void NewSchoolYearDialog::turnYear()
{
    DataModule &ndb = *m_windows.ndb;
    // Checked again here even though the button is disabled for such a role.
    if (!Roles::makesBackups(ndb.role())) {
        showMessage(headOnly);
        return;
    }
    // What is being typed on the pupils page belongs to the year that ends.
    ndb.quczniowie->checkBrowseMode();
    ndb.tklasy->checkBrowseMode();

    const SchoolYear::YearTurn turn = this->turn();
    // A year closed already is said before the backup is made.
    if (QString why = SchoolYear::refusal(turn); !why.isEmpty()
        || !(why = SchoolYear::closingRefusal(*ndb.ZConnection1, turn.schoolYear)).isEmpty()) {
        showMessage(why);
        return;
    }
    int leaving = 0;
    int leavers = 0;
    QVariantList leavingIds;
    for (int row = 0; row < turn.classes.size(); ++row) {
        if (turn.classes.at(row).leaves) {
            ++leaving;
            // The pupil counts are the ones read when the window was filled, not counted again.
            leavers += m_classTable->item(row, PupilsColumn)->text().toInt();
            leavingIds << turn.classes.at(row).id;
        }
    }
    const Wording words = wording(m_preschool);
    // %1 to %6 are filled one by one; the last multi-argument arg fills the remaining %7 to %10
    // with the wording for stay, leave, pupils and new classes.
    const QString question =
        QStringLiteral("Zmienić rok szkolny %1?\n\n%7: %2\n%8: %3 (%9: %4)\n%10: %5\nPlany zajęć: %6")
            .arg(turn.schoolYear)
            .arg(turn.classes.size() - leaving)
            .arg(leaving)
            .arg(leavers)
            .arg(turn.newClasses.size())
            .arg(turn.clearTimetables ? QStringLiteral("wyczyszczone") : QStringLiteral("zachowane"))
            .arg(words.stay, words.leave, words.pupils, words.newClasses)
        + booksOutNote(SchoolYear::booksOutInClasses(*ndb.ZConnection1, leavingIds), m_preschool);
    // Declining here leaves everything untouched; no backup has been made yet.
    if (!m_windows.confirm(question))
        return;

    // The window is disabled while the backup runs, so nothing can be edited or clicked during it.
    m_backupLabel->setText(QStringLiteral("Tworzenie i sprawdzanie kopii zapasowej…"));
    setEnabled(false);
    const QString backup = m_windows.makeVerifiedBackup();
    setEnabled(true);
    // An empty path means no backup; the turn is not started, and the data stays as it was.
    if (backup.isEmpty()) {
        m_backupLabel->setText(QStringLiteral("Kopii zapasowej nie utworzono."));
        showMessage(QStringLiteral("Nie utworzono kopii zapasowej, więc rok szkolny nie został zmieniony."));
        return;
    }
    m_backupLabel->setText(QStringLiteral("Kopia zapasowa sprzed zmiany: %1").arg(QDir::toNativeSeparators(backup)));

    SchoolYear::TurnOutcome outcome;
    try {
        // Both database connections and the program folder go to the turn; the turn runs as one
        // transaction there.
        outcome = SchoolYear::turnYear(*ndb.ZConnection1, *ndb.ZConnection2, m_windows.programFolder(), turn);
    } catch (...) {
        // The lists show what the files hold, whatever happened.
        ndb.tklasy->reopen();
        throw;
    }
    // The last year is stored only when the turn returned without throwing.
    SchoolYear::setLastYear(*ndb.ZConnection1, m_lastYearBox->value());
    // Classes, pupils, the timetable and the lesson hours are all reread, since the turn changed
    // them outside these data sets.
    for (DataSet *dataSet : {ndb.tklasy, ndb.quczniowie, ndb.tplan, ndb.tgodz})
        dataSet->reopen();

    QString summary = QStringLiteral("Rok szkolny %1 zamknięty.\n\n%7: %2\nAbsolwenci: %3\n"
                                     "%8: %4\n%9: %5\n\nKopia zapasowa sprzed zmiany: %6")
                          .arg(turn.schoolYear)
                          .arg(outcome.promoted)
                          .arg(outcome.leavers)
                          .arg(outcome.removedClasses)
                          .arg(outcome.addedClasses)
                          .arg(QDir::toNativeSeparators(backup))
                          .arg(words.stay, m_preschool ? QStringLiteral("Usunięte grupy") : QStringLiteral("Usunięte klasy"),
                               words.newClasses);
    // Lesson hours of removed classes that the turn left in the timetable database are listed for
    // the user.
    if (!outcome.hoursLeft.isEmpty())
        summary += QStringLiteral("\n\nGodziny lekcji usuniętych klas zostały w bazie planów zajęć, gdzie nic ich "
                                  "nie pokazuje: ")
                   + outcome.hoursLeft;
    // Timetable files that could not be deleted are listed, one per line, for removal by hand.
    if (!outcome.filesLeft.isEmpty())
        summary += QStringLiteral("\n\nNie udało się usunąć plików planu zajęć (dane zmieniono; usuń je ręcznie, "
                                  "gdy program będzie zamknięty):\n")
                   + outcome.filesLeft.join(QLatin1Char('\n'));
    // The summary over the main window: the new year is there to see.
    accept();
    // Shown after the dialog is closed; it reports the outcome's counts, not the table's.
    showMessage(summary);
}

} // namespace Ferolin
