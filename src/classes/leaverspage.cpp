/*
 * Shows the school's leavers in a read-only grid filtered by the search text, with the selected
 * leaver's notes below, and the keeping period, which is written to the database on every change
 * of its spin box. refresh rebuilds m_leavers and the grid together, and selected() maps the
 * grid's selected row back into m_leavers, so every action reads its leaver from that list.
 * Bringing a leaver back asks for a class, writes the change and reopens the pupils' dataset.
 * Anonymising changes only those past the keeping period, and only after the user confirms and a
 * verified backup has been made; it then offers to rewrite the database file so the old text
 * leaves it.
 */
#include "leaverspage.h"

#include "buttonbar.h"
#include "countedtext.h"
#include "datamodule.h"
#include "errorbox.h"
#include "loans.h"
#include "sheetexport.h"
#include "windows.h"

#include <QDir>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {

// The engine frees a changed row's old version for reuse, but does not wipe
// it: the old text stays in the file's bytes until other data take its place,
// and in every backup made before.
const QString leftInFilesNote =
    QStringLiteral("Uwaga: dawne nazwiska i notatki pozostaną zapisane w pliku bazy danych, dopóki baza nie "
                   "zostanie zagęszczona (program zaproponuje to zaraz po anonimizacji), oraz we wszystkich kopiach "
                   "zapasowych sprzed anonimizacji, także w tej, którą program utworzy teraz. Usuń te kopie, gdy minie "
                   "okres przechowywania danych.");

// The text given to guard when rebuilding the list fails, either when the page is shown or when
// the search text changes.
const QString readFailed = QStringLiteral("Nie udało się odczytać listy absolwentów.");

// "3 lata", "5 lat": the keeping period as the count takes it.
QString yearsText(int years)
{
    return countedText(years, QStringLiteral("rok"), QStringLiteral("lata"), QStringLiteral("lat"));
}

// Used for the unit label beside the spin box, which shows the number itself.
QString yearsNoun(int years)
{
    return countedNoun(years, QStringLiteral("rok"), QStringLiteral("lata"), QStringLiteral("lat"));
}

// The item is selectable and enabled but lacks ItemIsEditable, so rows can be chosen while nothing
// in the grid can be typed over.
QTableWidgetItem *cellItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The class proposed for a leaver coming back: the one of the symbol he left
// from (a leaver of 8a goes back to 8a, not to the first class of the list),
// else the first of his year-group, else the first class.
int proposedClass(const QStringList &symbols, const QString &leftFrom)
{
    // Both sides are trimmed and compared without regard to case, so " 8A" matches "8a".
    const QString left = leftFrom.trimmed();
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        if (symbols.at(i).trimmed().compare(left, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // Example with symbols 7a, 8a, 8b and a leaver from 8c: there is no exact match, the leading
    // digits give "8", and 8a is chosen as the first symbol starting with 8 and not followed by
    // another digit; that digit check keeps grade 1 from matching 18a.
    qsizetype digits = 0;
    while (digits < left.size() && left.at(digits).isDigit())
        ++digits;
    if (digits > 0) {
        const QString grade = left.left(digits);
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            const QString symbol = symbols.at(i).trimmed();
            if (symbol.startsWith(grade) && (symbol.size() == digits || !symbol.at(digits).isDigit()))
                return int(i);
        }
    }
    // With no leading digits, or no class of that grade, the first symbol is used; bringBack only
    // calls this with at least one class.
    return 0;
}

} // namespace

LeaversPage::LeaversPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("leaversPage"));

    auto *bar = new QWidget(this);
    bar->setProperty("role", QStringLiteral("buttonBar"));
    m_searchEdit = new QLineEdit(bar);
    m_searchEdit->setObjectName(QStringLiteral("leaverSearchEdit"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Szukaj po nazwisku"));
    m_searchEdit->setClearButtonEnabled(true);
    m_keepYearsBox = new QSpinBox(bar);
    m_keepYearsBox->setObjectName(QStringLiteral("keepYearsBox"));
    // The range is 1 to 50 years, so the box starts at 1 until refresh loads the stored period.
    m_keepYearsBox->setRange(1, 50);
    m_summary = new QLabel(bar);
    m_summary->setObjectName(QStringLiteral("leaversSummary"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 8, 10, 8);
    barLayout->addWidget(new QLabel(QStringLiteral("Szukaj:"), bar));
    barLayout->addWidget(m_searchEdit);
    barLayout->addSpacing(24);
    barLayout->addWidget(new QLabel(QStringLiteral("Dane absolwentów przechowuj przez"), bar));
    barLayout->addWidget(m_keepYearsBox);
    m_keepYearsUnit = new QLabel(yearsNoun(m_keepYearsBox->value()), bar);
    m_keepYearsUnit->setObjectName(QStringLiteral("keepYearsUnit"));
    barLayout->addWidget(m_keepYearsUnit);
    barLayout->addStretch();
    barLayout->addWidget(m_summary);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("leaverGrid"));
    offerSaveAsSheet(m_table, QStringLiteral("absolwenci"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Absolwent"), QStringLiteral("Klasa"),
                                        QStringLiteral("Rok szkolny"), QStringLiteral("Wypożyczone książki")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(ClassColumn, 140);
    // As wide as their headers, which the look sets in bold after this.
    m_table->horizontalHeader()->setSectionResizeMode(YearColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(BooksColumn, QHeaderView::ResizeToContents);

    auto *notesLabel = new QLabel(QStringLiteral("Notatki dotyczące ucznia"), this);
    notesLabel->setProperty("role", QStringLiteral("captionStrip"));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("leaverNotes"));
    m_notes->setReadOnly(true);
    m_notes->setFixedHeight(150);
    notesLabel->setBuddy(m_notes);

    m_bringBackButton = makeButton(QStringLiteral("bringBackButton"), QStringLiteral("Przywróć do klasy"), this);
    m_anonymiseButton = makeButton(QStringLiteral("anonymiseButton"), QStringLiteral("Anonimizuj"), this);
    // This call passes no class, so bringBack asks which class to use.
    connect(m_bringBackButton, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się przywrócić absolwenta do klasy."), [this] { bringBack(); }); });
    connectGuarded(m_anonymiseButton, this, &LeaversPage::anonymise,
                   QStringLiteral("Nie udało się zanonimizować danych absolwentów. Dane pozostały bez zmian."));

    auto *list = new QVBoxLayout;
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(0);
    list->addWidget(m_table, 1);
    list->addSpacing(8);
    list->addWidget(notesLabel);
    list->addWidget(m_notes);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(list, 1);
    layout->addWidget(makeButtonBar({m_bringBackButton, m_anonymiseButton}, this));

    // Each change of the search text reads the list from the database again.
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this] { guard(readFailed, [this] { refresh(); }); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &LeaversPage::showNotes);
    // The unit follows the number (refresh() sets it too, reading the
    // number with the box's signals blocked).
    connect(m_keepYearsBox, &QSpinBox::valueChanged, m_keepYearsUnit,
            [this](int years) { m_keepYearsUnit->setText(yearsNoun(years)); });
    // Every step of the spin box is saved immediately, with no separate confirmation.
    connect(m_keepYearsBox, &QSpinBox::valueChanged, this, [this](int years) {
        guard(QStringLiteral("Nie udało się zapisać okresu przechowywania danych absolwentów."),
              [&] { SchoolYear::setKeepYears(*m_windows.ndb->ZConnection1, years); });
    });
}

void LeaversPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The list is read again each time the page is shown, so it reflects the database at that
    // moment.
    guard(readFailed, [this] { refresh(); });
}

void LeaversPage::refresh()
{
    Connection *db = m_windows.ndb->ZConnection1;
    // While the databases are closed, the page keeps showing what it showed last.
    if (!db->isConnected())
        return;
    {
        const QSignalBlocker blocker(m_keepYearsBox);
        m_keepYearsBox->setValue(SchoolYear::keepYears(*db));
        m_keepYearsUnit->setText(yearsNoun(m_keepYearsBox->value()));
    }
    // The id is copied before m_leavers is replaced, because the pointer from selected() points
    // into the old list.
    const SchoolYear::Leaver *before = selected();
    const qint64 selectedId = before ? before->id : 0;
    m_leavers = SchoolYear::leavers(*db, m_searchEdit->text());
    // This blocker lasts to the end of the method, so neither the rebuild nor selectRow triggers
    // showNotes; showNotes is called once at the end instead.
    const QSignalBlocker blocker(m_table);
    m_table->clearContents();
    m_table->setRowCount(int(m_leavers.size()));
    // The leaver selected before is selected again if still listed, otherwise the first row; an
    // empty list selects nothing.
    int selectRow = m_leavers.isEmpty() ? -1 : 0;
    for (int row = 0; row < m_leavers.size(); ++row) {
        const SchoolYear::Leaver &leaver = m_leavers.at(row);
        m_table->setItem(row, NameColumn, cellItem(leaver.name));
        m_table->setItem(row, ClassColumn, cellItem(leaver.classSymbol));
        m_table->setItem(row, YearColumn, cellItem(leaver.schoolYear));
        // A leaver with no books out gets an empty cell rather than 0.
        m_table->setItem(row, BooksColumn, cellItem(leaver.booksOut > 0 ? QString::number(leaver.booksOut) : QString()));
        if (leaver.id == selectedId)
            selectRow = row;
    }
    if (selectRow >= 0)
        m_table->selectRow(selectRow);
    m_summary->setText(QStringLiteral("Na liście: %1").arg(m_leavers.size()));
    showNotes();
}

const SchoolYear::Leaver *LeaversPage::selected() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // The row is also checked against the size of m_leavers, so a grid row with no matching leaver
    // gives null instead of reading past the list.
    if (rows.isEmpty() || rows.first().row() >= m_leavers.size())
        return nullptr;
    return &m_leavers.at(rows.first().row());
}

void LeaversPage::showNotes()
{
    const SchoolYear::Leaver *leaver = selected();
    m_notes->setPlainText(leaver ? leaver->notes : QString());
}

void LeaversPage::bringBack(const QVariant &chosenClass)
{
    const SchoolYear::Leaver *leaver = selected();
    if (!leaver) {
        showMessage(QStringLiteral("Wybierz na liście absolwenta, którego chcesz przywrócić do klasy."));
        return;
    }
    DataModule &ndb = *m_windows.ndb;
    QVariant classId = chosenClass;
    // When no class is given, the user picks one from all classes.
    if (classId.isNull()) {
        QList<std::pair<QVariant, QString>> classes;
        ndb.ZConnection1->run(QStringLiteral("select id, klasa from klasy"), {}, [&](QSqlQuery &query) {
            while (query.next())
                classes.append({query.value(0), query.value(1).toString()});
        });
        if (classes.isEmpty()) {
            showMessage(QStringLiteral("Dodaj najpierw klasę"));
            return;
        }
        // The stable sort by Loans::compareClassSymbols keeps classes that compare equal in the
        // order the query returned them.
        std::stable_sort(classes.begin(), classes.end(), [](const auto &a, const auto &b) {
            return Loans::compareClassSymbols(a.second, b.second) < 0;
        });
        QStringList symbols;
        for (const auto &entry : std::as_const(classes))
            symbols << entry.second;
        QInputDialog chooser(window());
        chooser.setWindowTitle(QStringLiteral("Przywróć do klasy"));
        chooser.setLabelText(QStringLiteral("Klasa, do której wraca %1:").arg(leaver->name));
        chooser.setComboBoxItems(symbols);
        chooser.setTextValue(symbols.at(proposedClass(symbols, leaver->classSymbol)));
        // The box is not editable, so the chosen text is one of the symbols and indexOf finds its
        // place in the sorted classes.
        chooser.setComboBoxEditable(false);
        // Wide enough for its title, which a narrow window cuts.
        chooser.setMinimumWidth(380);
        if (chooser.exec() != QDialog::Accepted)
            return;
        classId = classes.at(symbols.indexOf(chooser.textValue())).first;
    }
    // The pupils page must not post over the pupil it does not know is back.
    ndb.quczniowie->checkBrowseMode();
    // The leaver's id is read here, before refresh replaces m_leavers and leaves the pointer
    // dangling.
    SchoolYear::bringBack(*ndb.ZConnection1, leaver->id, classId);
    // The dataset is reopened so the pupils page reads the change just written.
    ndb.quczniowie->reopen();
    refresh();
}

void LeaversPage::anonymise()
{
    Connection &db = *m_windows.ndb->ZConnection1;
    // The period is read from the database, where the spin box has already saved it.
    const int years = SchoolYear::keepYears(db);
    const QDate today = Loans::today();
    const QList<SchoolYear::Leaver> due = SchoolYear::pastKeeping(db, today, years);
    int waiting = 0; // past the period, but with books still out
    // These leavers are only counted, so the messages can say how many still owe books; the ids
    // that get changed come from pastKeeping alone.
    for (const SchoolYear::Leaver &leaver : SchoolYear::leavers(db)) {
        if (!leaver.anonymised && leaver.booksOut > 0 && SchoolYear::keepingEnded(leaver.schoolYear, today, years))
            ++waiting;
    }
    const QString waitingNote =
        waiting > 0 ? QStringLiteral("\n\nAbsolwenci, którzy nie zwrócili jeszcze książek, czekają na zwrot: %1.").arg(waiting)
                    : QString();
    // With nothing due, the user is told the period, for example "5 lat" for 5 years, plus the
    // waiting note when there is one.
    if (due.isEmpty()) {
        showMessage(QStringLiteral("Nie ma absolwentów, których dane przechowuje się dłużej niż %1.").arg(yearsText(years))
                    + waitingNote);
        return;
    }
    const QString question =
        QStringLiteral("Dane absolwentów przechowywane dłużej niż %1: %2.\n\nZastąpić ich nazwiska numerami "
                       "(„Absolwent 2019/2020 nr 1”), także w historii wypożyczeń i w rejestrze ubytków, i usunąć "
                       "ich notatki? Tego nie można cofnąć; przedtem program utworzy kopię zapasową.")
            .arg(yearsText(years))
            .arg(due.size())
        + waitingNote + QStringLiteral("\n\n") + leftInFilesNote;
    if (!m_windows.confirm(question))
        return;
    // The backup is made after the confirmation and before any change; an empty folder name means
    // none was made, so the data are left untouched.
    const QString backup = m_windows.makeVerifiedBackup();
    if (backup.isEmpty()) {
        showMessage(QStringLiteral("Nie utworzono kopii zapasowej, więc dane absolwentów nie zostały zmienione."));
        return;
    }
    QList<qint64> ids;
    for (const SchoolYear::Leaver &leaver : due)
        ids << leaver.id;
    // The message reports the count this call returns rather than the number that were due.
    const int done = SchoolYear::anonymise(db, ids);
    refresh();
    // The backup's folder is shown with the platform's separators, so the user can find it in the
    // file manager.
    offerCompaction(QStringLiteral("Zanonimizowano dane absolwentów: %1.\n\nKopia zapasowa sprzed zmiany: %2")
                        .arg(done)
                        .arg(QDir::toNativeSeparators(backup)));
}

void LeaversPage::offerCompaction(const QString &said)
{
    // A server's database file is its administrator's: the program cannot
    // put a new one in place of the file the server holds open.
    if (m_windows.ndb->ZConnection1->isOnServer()) {
        showMessage(said + QStringLiteral("\n\nDawne nazwiska i notatki pozostają w pliku bazy danych na serwerze, "
                                          "dopóki administrator serwera nie zapisze bazy od nowa (kopią zapasową i "
                                          "odtworzeniem bazy narzędziem gbak)."));
        return;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Anonimizacja"),
                    said + QStringLiteral("\n\nDawne nazwiska i notatki wciąż są zapisane w pliku bazy danych. "
                                          "Program może teraz zapisać bazę od nowa, już bez nich: na ten czas "
                                          "zamknie dane, a potem otworzy je ponownie."),
                    QMessageBox::NoButton, window());
    box.setObjectName(QStringLiteral("compactQuestion"));
    QPushButton *compactNow = box.addButton(QStringLiteral("Zagęść bazę teraz"), QMessageBox::AcceptRole);
    compactNow->setObjectName(QStringLiteral("compactNowButton"));
    box.addButton(QStringLiteral("Nie teraz"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("notNowButton"));
    box.exec();
    // Any other way of closing the box, including Esc or its close button, leaves the file as it
    // is.
    if (box.clickedButton() != compactNow)
        return;
    // On success, the list is read again from the rewritten database before the message is shown.
    if (m_windows.compactDatabase()) {
        refresh();
        showMessage(QStringLiteral("Baza danych została zagęszczona: dawnych nazwisk i notatek nie ma już w jej "
                                   "pliku. Pozostały w kopiach zapasowych sprzed anonimizacji."));
    }
}

} // namespace Ferolin
