/*
 * Lets the user pick a CSV file, reads it off the window's thread and runs an import window. The
 * window maps the file's columns to pupil or employee fields and previews the result before
 * writing. openSheetFile asks for the path and hands the read sheet to a callback.
 * SheetImportWindow reads the existing records and proposes a mapping. Each change of a field box,
 * the header box, the duplicates choice or the class options calls replan, which rebuilds the plan
 * that ImportPlanModel shows through a pointer. importRows rereads the existing records, replans
 * and writes the rows under a progress dialog that can stop the write.
 */
#include "sheetimportwindow.h"

#include "buttonbar.h"
#include "errorbox.h"
#include "filedialogs.h"
#include "tabulartext.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace Ferolin {

using namespace SheetImport;

namespace {

// Columns of the file shown before they scroll.
constexpr int columnTableHeight = 150;
// Widths in pixels of the column table's name column and field column.
constexpr int columnNameWidth = 220;
// Enough for "(pomiń kolumnę)" and "Nazwisko i imię" with the arrow.
constexpr int fieldBoxWidth = 200;
// A preview column no wider than this: a long address is cut, not the rest.
constexpr int previewColumnMaxWidth = 440;
// Unknown classes named in the check box, the rest counted.
constexpr int classesNamed = 6;
// Rows looked through for a column's sample value.
constexpr int sampleRows = 1000;

// Used in the remarks of skipped rows and of kept rows alike, so a value that looks like a formula
// is noted either way.
const QString formulaRemark = QStringLiteral("zaczyna się od „=”, „+”, „-” lub „@”: arkusz wziąłby to za formułę");

// A separator other than a semicolon, a comma or a tab is described as a single column.
QString separatorName(QChar separator)
{
    switch (separator.unicode()) {
    case u';':
        return QStringLiteral("średnikami");
    case u',':
        return QStringLiteral("przecinkami");
    case u'\t':
        return QStringLiteral("tabulatorami");
    default:
        return QStringLiteral("— (jedna kolumna)");
    }
}

// Starts in the Documents folder, then keeps the folder of the last file picked for the rest of
// the run, shared by every openSheetFile call.
QString &lastFolder()
{
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// The file read and split off the window's thread: a large one takes
// seconds, while the windows go on painting themselves (the user's input
// waits, so nothing else starts meanwhile). Throws what reading throws.
SheetImport::Sheet readInBackground(const QString &path)
{
    SheetImport::Sheet sheet;
    std::exception_ptr failure;
    // The thread writes sheet and failure by reference; they are read only after wait() below,
    // once the thread is done with them.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        try {
            sheet = SheetImport::readSheetFile(path);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before start so the finish cannot be missed; queued, so the quit reaches the loop
    // as an event on this thread.
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    reader->start();
    // A thread that ends between this check and exec() still leaves its queued quit pending, so
    // the loop exits as soon as it runs.
    if (!reader->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The QThread is deleted by unique_ptr when this function returns, so it must have fully
    // returned first; the cursor is restored before any rethrow.
    reader->wait();
    QGuiApplication::restoreOverrideCursor();
    // An exception from the reader thread is carried across and rethrown here, on the caller's
    // thread.
    if (failure)
        std::rethrow_exception(failure);
    return sheet;
}

} // namespace

void openSheetFile(QWidget *parent, const QString &caption,
                   const std::function<void(const SheetImport::Sheet &, const QString &)> &show)
{
    const QString path = askOpenFileName(parent, caption, lastFolder(),
                                         QStringLiteral("Arkusz CSV (*.csv *.txt);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered even if reading the file then fails.
    lastFolder() = QFileInfo(path).absolutePath();
    SheetImport::Sheet sheet;
    try {
        sheet = readInBackground(path);
    } catch (const TabularText::Error &error) {
        showError(QStringLiteral("Nie można wczytać pliku „%1”.").arg(QDir::toNativeSeparators(path)), error.reason());
        return;
    }
    // show gets the bare file name, not the full path.
    show(sheet, QFileInfo(path).fileName());
}

// The planned rows as the preview shows them: the record, the values as they
// will be stored, and what becomes of the row.
class ImportPlanModel : public QAbstractTableModel
{
public:
    ImportPlanModel(People people, QObject *parent)
        : QAbstractTableModel(parent)
        , m_people(people)
    {
        // Column 0 is the record number and the last column the remarks; the fields in between
        // must keep the order of the values list in text().
        m_headers = people == People::Pupils
                        ? QStringList{QStringLiteral("Wiersz"), fieldName(Field::FullName), fieldName(Field::ClassSymbol),
                                      QStringLiteral("Uwagi")}
                        : QStringList{QStringLiteral("Wiersz"),        fieldName(Field::Surname),
                                      fieldName(Field::FirstName),     fieldName(Field::Position),
                                      fieldName(Field::Phone),         fieldName(Field::Email),
                                      fieldName(Field::Address),       QStringLiteral("Uwagi")};
    }

    void setPlan(const Plan *plan)
    {
        beginResetModel();
        m_plan = plan;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // With no plan yet the model is empty, so the view can exist before the first replan.
        return parent.isValid() || !m_plan ? 0 : int(m_plan->rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return {};
    }

    // Pupils' columns: 0 record, 1 name, 2 class symbol, 3 remarks. Employees' columns: 1 to 6 are
    // name, first name, position, phone, email and address, and 7 is the remarks. The Surname
    // column shows planned.name.
    QString text(int row, int column) const
    {
        const Row &planned = m_plan->rows.at(row);
        if (column == 0)
            return QString::number(planned.record);
        if (column == m_headers.size() - 1)
            return remark(planned);
        const QStringList values = m_people == People::Pupils
                                       ? QStringList{planned.name, planned.classSymbol}
                                       : QStringList{planned.name,  planned.firstName, planned.position,
                                                     planned.phone, planned.email,     planned.address};
        // values.value gives an empty string for a column the list does not cover.
        return values.value(column - 1);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_plan)
            return {};
        const Row &planned = m_plan->rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text(index.row(), index.column());
        case Qt::ForegroundRole:
            // Skipped rows are greyed with the palette's disabled text colour, so the rows to be
            // added stand out.
            if (planned.skipped())
                return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
            return {};
        case Qt::TextAlignmentRole:
            // Only the record number is right-aligned.
            return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        default:
            return {};
        }
    }

private:
    // A skipped row gives its reason, plus the formula note when it applies. Other rows join each
    // remark that applies, e.g. "duplikat, dodany mimo to; nowa klasa", or show nothing.
    QString remark(const Row &planned) const
    {
        if (planned.skipped())
            return QStringLiteral("pominięty: ") + planned.skipReason
                   + (planned.formula ? QStringLiteral("; ") + formulaRemark : QString());
        QStringList remarks;
        if (planned.duplicate)
            remarks << QStringLiteral("duplikat, dodany mimo to");
        if (planned.newClass)
            remarks << QStringLiteral("nowa klasa");
        if (planned.classChosen)
            remarks << QStringLiteral("bez klasy w pliku, klasa wybrana powyżej");
        if (planned.formula)
            remarks << formulaRemark;
        return remarks.join(QStringLiteral("; "));
    }

    People m_people;
    QStringList m_headers;
    // Points to SheetImportWindow::m_plan, whose address stays the same across replans; the reset
    // in setPlan is what makes the view read the new rows.
    const Plan *m_plan = nullptr;
};

SheetImportWindow::SheetImportWindow(Connection &db, People people, const Sheet &sheet, const QString &fileName,
                                     QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_people(people)
    , m_sheet(sheet)
{
    // Read here for the proposal and the preview; importRows reads them again just before writing.
    m_existing = readExisting(db, people);
    const Proposal proposal = propose(m_sheet, people);
    const bool pupils = people == People::Pupils;

    m_fileLabel = new QLabel(QStringLiteral("Plik: %1 · wierszy: %2 · pola oddzielone %3")
                                 .arg(fileName)
                                 .arg(m_sheet.rowCount())
                                 .arg(separatorName(m_sheet.separator)),
                             this);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->setWordWrap(true);

    m_headerBox = new QCheckBox(QStringLiteral("Pierwszy wiersz zawiera nazwy kolumn"), this);
    m_headerBox->setObjectName(QStringLiteral("headerRowBox"));
    m_headerBox->setChecked(proposal.firstRowIsHeader);

    // The file's columns: the name in the first row, a sample value and the
    // field it goes to.
    m_columnTable = new QTableWidget(m_sheet.columns, 3, this);
    m_columnTable->setObjectName(QStringLiteral("columnTable"));
    m_columnTable->setHorizontalHeaderLabels(
        {QStringLiteral("Kolumna w pliku"), QStringLiteral("Przykład"), QStringLiteral("Pole w programie")});
    m_columnTable->verticalHeader()->hide();
    m_columnTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_columnTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_columnTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_columnTable->setColumnWidth(0, columnNameWidth);
    m_columnTable->setColumnWidth(2, fieldBoxWidth);
    m_columnTable->setFixedHeight(columnTableHeight);
    const QList<Field> offered = fieldsFor(people);
    for (int column = 0; column < m_sheet.columns; ++column) {
        auto *box = new QComboBox(m_columnTable);
        box->setObjectName(QStringLiteral("fieldBox%1").arg(column));
        for (const Field field : offered)
            box->addItem(fieldName(field), int(field));
        // A column with no proposed field starts on Skip.
        box->setCurrentIndex(int(offered.indexOf(proposal.columns.value(column, Field::Skip))));
        // activated fires only on the user's choice, not on setCurrentIndex, so the resets in
        // fieldChosen do not call fieldChosen again.
        connect(box, &QComboBox::activated, this, [this, column] { fieldChosen(column); });
        m_columnTable->setCellWidget(column, 2, box);
        m_fieldBoxes << box;
    }

    auto *options = new QGridLayout;
    if (pupils) {
        auto *classLabel = new QLabel(QStringLiteral("Klasa dla wierszy bez klasy:"), this);
        m_defaultClassBox = new QComboBox(this);
        m_defaultClassBox->setObjectName(QStringLiteral("defaultClassBox"));
        m_defaultClassBox->setEditable(true);
        m_defaultClassBox->setMinimumContentsLength(12);
        m_defaultClassBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        QStringList symbols = m_existing.classSymbols.values();
        QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
        collator.setNumericMode(true);
        // Numeric collation puts "2a" before "10a" instead of comparing digit by digit.
        std::sort(symbols.begin(), symbols.end(), collator);
        // The empty first entry means no default class.
        m_defaultClassBox->addItem(QString());
        m_defaultClassBox->addItems(symbols);
        classLabel->setBuddy(m_defaultClassBox);
        // The box is editable, so the plan follows each change of its text, typing included.
        connect(m_defaultClassBox, &QComboBox::currentTextChanged, this, [this] { replan(); });
        m_createClassesBox = new QCheckBox(this);
        m_createClassesBox->setObjectName(QStringLiteral("createClassesBox"));
        m_createClassesBox->setChecked(true);
        connect(m_createClassesBox, &QCheckBox::toggled, this, [this] { replan(); });
        options->addWidget(classLabel, 0, 0);
        options->addWidget(m_defaultClassBox, 0, 1);
        options->addWidget(m_createClassesBox, 1, 0, 1, 3);
    }
    auto *duplicatesLabel = new QLabel(pupils ? QStringLiteral("Ten sam uczeń w tej samej klasie:")
                                              : QStringLiteral("Ten sam pracownik (nazwisko i imię):"),
                                       this);
    m_skipDuplicatesButton = new QRadioButton(QStringLiteral("pomiń"), this);
    m_skipDuplicatesButton->setObjectName(QStringLiteral("skipDuplicatesButton"));
    // The two radio buttons are exclusive as siblings; only the add button is read, and its
    // toggled signal fires on either change.
    m_skipDuplicatesButton->setChecked(true);
    m_addDuplicatesButton = new QRadioButton(QStringLiteral("dodaj mimo to"), this);
    m_addDuplicatesButton->setObjectName(QStringLiteral("addDuplicatesButton"));
    auto *duplicates = new QHBoxLayout;
    duplicates->addWidget(m_skipDuplicatesButton);
    duplicates->addWidget(m_addDuplicatesButton);
    duplicates->addStretch();
    options->addWidget(duplicatesLabel, 2, 0);
    options->addLayout(duplicates, 2, 1, 1, 2);
    options->setColumnStretch(2, 1);
    connect(m_addDuplicatesButton, &QRadioButton::toggled, this, [this] { replan(); });
    connect(m_headerBox, &QCheckBox::toggled, this, [this] { replan(); });

    m_model = new ImportPlanModel(people, this);
    m_preview = new QTableView(this);
    m_preview->setObjectName(QStringLiteral("previewTable"));
    m_preview->setModel(m_model);
    m_preview->verticalHeader()->hide();
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->setWordWrap(false);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setWordWrap(true);

    m_importButton = makeButton(QStringLiteral("importButton"), QStringLiteral("Importuj"), this);
    m_cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Anuluj"), this);
    // The import runs under guard with the headline from failureHeadline().
    connect(m_importButton, &QPushButton::clicked, this,
            [this] { guard(failureHeadline(), [this] { importRows(); }); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_headerBox);
    layout->addWidget(m_columnTable);
    layout->addLayout(options);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(makeButtonBar({m_importButton, m_cancelButton}, this));
    resize(900, 640);

    // Fills the column table, the plan, the preview and the summary for the first time.
    replan();
}

SheetImportWindow::~SheetImportWindow() = default;

void SheetImportWindow::setDefaultClass(const QString &symbol)
{
    // Employees have no class box, so this does nothing for them; for pupils the text change
    // triggers replan.
    if (m_defaultClassBox)
        m_defaultClassBox->setCurrentText(symbol);
}

QComboBox *SheetImportWindow::fieldBox(int column) const
{
    // Gives nullptr for a column past the last box.
    return m_fieldBoxes.value(column);
}

// Cells of one preview row joined by "|", e.g. for pupils "3|…|2a|nowa klasa".
QString SheetImportWindow::previewRow(int row) const
{
    QStringList texts;
    for (int column = 0; column < m_model->columnCount(); ++column)
        texts << m_model->text(row, column);
    return texts.join(QLatin1Char('|'));
}

void SheetImportWindow::fieldChosen(int column)
{
    // A field comes from one column: the one chosen last.
    const QVariant field = m_fieldBoxes.at(column)->currentData();
    // A chosen field other than Skip is taken away from every other box: e.g. picking Email for
    // column 2 while column 5 holds Email moves column 5 back to its first entry.
    if (field.toInt() != int(Field::Skip)) {
        for (QComboBox *other : std::as_const(m_fieldBoxes))
            if (other != m_fieldBoxes.at(column) && other->currentData() == field)
                other->setCurrentIndex(0);
    }
    replan();
}

Mapping SheetImportWindow::mapping() const
{
    Mapping mapping;
    // Built fresh from the widgets on each call, one field per file column in column order; for
    // employees, defaultClass and createClasses keep Mapping's own values.
    for (const QComboBox *box : m_fieldBoxes)
        mapping.columns << Field(box->currentData().toInt());
    mapping.firstRowIsHeader = m_headerBox->isChecked();
    mapping.addDuplicates = m_addDuplicatesButton->isChecked();
    if (m_defaultClassBox)
        mapping.defaultClass = m_defaultClassBox->currentText();
    if (m_createClassesBox)
        mapping.createClasses = m_createClassesBox->isChecked();
    return mapping;
}

void SheetImportWindow::replan()
{
    showColumns();
    // The columns are shown first, so the header choice is reflected there before the plan is
    // built from it.
    m_plan = SheetImport::plan(m_sheet, mapping(), m_existing, m_people);
    m_model->setPlan(&m_plan);
    fitPreviewColumns();

    const bool pupils = m_people == People::Pupils;
    if (m_createClassesBox) {
        // E.g. 8 unknown classes: the first 6 are named, then "…", with 8 as the count.
        QStringList named = m_plan.unknownClasses.mid(0, classesNamed);
        if (m_plan.unknownClasses.size() > classesNamed)
            named << QStringLiteral("…");
        m_createClassesBox->setText(m_plan.unknownClasses.isEmpty()
                                        ? QStringLiteral("Utwórz nieznane klasy (w pliku nie ma nieznanych klas)")
                                        : QStringLiteral("Utwórz nieznane klasy (%1): %2")
                                              .arg(m_plan.unknownClasses.size())
                                              .arg(named.join(QStringLiteral(", "))));
    }
    QString summary = pupils ? QStringLiteral("Do dodania uczniów: %1").arg(m_plan.toAdd)
                             : QStringLiteral("Do dodania pracowników: %1").arg(m_plan.toAdd);
    if (pupils)
        summary += QStringLiteral(" · nowe klasy: %1").arg(m_plan.newClasses.size());
    summary += QStringLiteral(" · pominięte wiersze: %1 · duplikaty: %2").arg(m_plan.skipped).arg(m_plan.duplicates);
    // The hint appears only when some rows lack a class and no default class is given; a class box
    // holding only blanks counts as empty.
    if (pupils && m_plan.withoutClass > 0 && mapping().defaultClass.trimmed().isEmpty())
        summary += QStringLiteral("\nWiersze bez klasy: %1. Do której klasy dopisać tych uczniów? Wybierz ją w polu "
                                  "„Klasa dla wierszy bez klasy”, inaczej zostaną pominięci.")
                       .arg(m_plan.withoutClass);
    m_summaryLabel->setText(summary);
}

void SheetImportWindow::fitPreviewColumns()
{
    // Each column as wide as what it shows (its header too), within reason:
    // a name is read whole, and the remarks take what is left.
    m_preview->resizeColumnsToContents();
    // The last column, the remarks, is not capped; the header stretches it over the space left.
    const int last = m_model->columnCount() - 1;
    for (int column = 0; column < last; ++column)
        m_preview->setColumnWidth(column, std::min(m_preview->columnWidth(column), previewColumnMaxWidth));
}

void SheetImportWindow::showColumns()
{
    // The header row's names, or the columns' numbers, and a sample value
    // from the first rows: a column empty so far has none to show.
    const bool header = m_headerBox->isChecked();
    const int first = m_sheet.firstNonBlank();
    // With the header box checked and a row to read, the first non-blank row gives the names;
    // otherwise the names stay empty and each column is shown by number.
    const QStringList names = header && first < m_sheet.rowCount() ? m_sheet.row(first) : QStringList();
    QStringList samples(m_sheet.columns);
    // samples starts with one empty string per column; missing counts those still empty, and the
    // search ends when it reaches zero.
    qsizetype missing = samples.size();
    // E.g. first = 2: rows before 1003 are looked at, which is 1000 data rows with a header row
    // and 1001 without one.
    const int last = std::min(m_sheet.rowCount(), first + 1 + sampleRows);
    for (int row = header ? first + 1 : first; row < last && missing > 0; ++row) {
        const QStringList fields = m_sheet.row(row);
        for (qsizetype column = 0; column < fields.size(); ++column) {
            if (!samples.at(column).isEmpty())
                continue;
            // Whitespace is collapsed and the sample cut to 80 characters; a blank field leaves
            // the sample empty, so a later row may fill it.
            samples[column] = fields.at(column).simplified().left(80);
            missing -= samples.at(column).isEmpty() ? 0 : 1;
        }
    }
    for (int column = 0; column < m_sheet.columns; ++column) {
        const QString name = names.value(column).simplified();
        m_columnTable->setItem(column, 0,
                               new QTableWidgetItem(name.isEmpty() ? QStringLiteral("Kolumna %1").arg(column + 1) : name));
        m_columnTable->setItem(column, 1, new QTableWidgetItem(samples.at(column)));
    }
}

void SheetImportWindow::importRows()
{
    // What another computer wrote since the window opened counts too.
    m_existing = readExisting(m_db, m_people);
    // Replanning against the fresh records brings the duplicates, unknown classes and preview up
    // to date with the database before anything is written.
    replan();
    const bool pupils = m_people == People::Pupils;
    // Nothing to write: the message is shown and the window stays open for another mapping.
    if (m_plan.toAdd == 0) {
        showMessage(pupils ? QStringLiteral("Żaden uczeń nie zostanie dodany: wszystkie wiersze są pominięte.")
                           : QStringLiteral("Żaden pracownik nie zostanie dodany: wszystkie wiersze są pominięte."));
        return;
    }

    QProgressDialog progress(pupils ? QStringLiteral("Zapisywanie uczniów…") : QStringLiteral("Zapisywanie pracowników…"),
                             QStringLiteral("Przerwij"), 0, m_plan.toAdd, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    // The range is 0 to toAdd. With auto reset and auto close off, reaching the maximum neither
    // hides nor resets the dialog before the write returns.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    Outcome outcome;
    try {
        // Reports the rows done and returns false once "Przerwij" was pressed; setValue on a modal
        // progress dialog processes events, which is how the press is noticed.
        outcome = SheetImport::write(m_db, m_plan, m_existing, m_people, [&progress](qsizetype done, qsizetype) {
            progress.setValue(int(done));
            return !progress.wasCanceled();
        });
    } catch (const Cancelled &) {
        progress.close();
        showMessage(QStringLiteral("Import przerwano. Nic nie zapisano."));
        return;
    }
    progress.close();
    // The outcome is announced and the window accepted before the summary is shown, so the message
    // appears after the import window has closed.
    imported(outcome);
    accept();
    showMessage(pupils ? QStringLiteral("Import zakończony.\n\nDodani uczniowie: %1\nDodane klasy: %2\n"
                                        "Pominięte wiersze: %3")
                             .arg(outcome.added)
                             .arg(outcome.classesAdded)
                             .arg(outcome.skipped)
                       : QStringLiteral("Import zakończony.\n\nDodani pracownicy: %1\nPominięte wiersze: %2")
                             .arg(outcome.added)
                             .arg(outcome.skipped));
}

} // namespace Ferolin
