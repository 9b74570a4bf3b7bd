/*
 * Page for backup settings and jobs: it creates, verifies, restores and compacts the databases.
 * Each long job runs on one background thread (m_worker), one at a time, and the reading of listed
 * backups runs on a second thread (m_checker). A job's result comes back in a shared Outcome,
 * which is read in its done handler on the page's thread. Progress comes back through queued calls
 * guarded by a QPointer. The choices live in m_settings: the folder is kept on this computer and
 * the rest in the database, reread before use and whenever another computer changes the settings
 * table. The *AndWait methods block in a local event loop until workFinished is emitted.
 */
#include "backuppage.h"

#include "backup.h"
#include "backupfiles.h"
#include "buttonbar.h"
#include "datamodule.h"
#include "dateformat.h"
#include "dberror.h"
#include "errorbox.h"
#include "filedialogs.h"
#include "progresswindow.h"
#include "restoredialog.h"
#include "upgrades.h"
#include "windows.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace Ferolin {

namespace {

// The outcome of work done in the background, read on the UI thread.
struct Outcome
{
    // An empty error means the work threw no std::exception; the done handlers test success
    // through this field.
    QString error;
    // The text the work produced, such as the path of a made backup or of the folder the previous
    // data went to.
    QString result;
};

// Turns any std::exception from work into the outcome's message, so nothing of that kind escapes
// the background thread's function.
void capture(Outcome &outcome, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        outcome.error = errorMessage(error);
    }
}

// Keeps a box centred over a window, also when the window takes its final
// (maximized) size from the window manager only after the box came up.
class CentredOver : public QObject
{
public:
    // Parented to the box, so it is deleted with the box; with a null window the box is never
    // moved.
    CentredOver(QWidget *box, QWidget *window)
        : QObject(box)
        , m_box(box)
        , m_window(window)
    {
        box->installEventFilter(this);
        if (window)
            window->installEventFilter(this);
    }

    // The filter on the window is removed when the box goes, since the window may live on; the
    // QPointer skips this if the window went first.
    ~CentredOver() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    // Recentres when the box is shown and on each resize or move of the window; returning false
    // lets every event through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool boxShown = watched == m_box && event->type() == QEvent::Show;
        const bool windowMoved =
            watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
        if (boxShown || windowMoved)
            centre();
        return false;
    }

private:
    void centre()
    {
        if (!m_window)
            return;
        // Example: a window frame centred at (960, 540) and a 400×200 box put the box's top-left
        // corner at (760, 440).
        const QSize size = m_box->frameGeometry().size();
        m_box->move(m_window->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }

    QWidget *m_box;
    // A guarded pointer, cleared if the window is destroyed before the box.
    QPointer<QWidget> m_window;
};

} // namespace

BackupPage::BackupPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("backupPage"));

    auto *intro = new QLabel(QStringLiteral("Kopia zapasowa obejmuje obie bazy danych i plany zajęć. Każda kopia "
                                            "jest sprawdzana przez odczytanie jej z powrotem."),
                             this);
    intro->setWordWrap(true);
    m_lastBackupLabel = new QLabel(this);
    m_lastBackupLabel->setObjectName(QStringLiteral("lastBackupLabel"));

    m_createButton = makeButton(QStringLiteral("createBackupButton"), QStringLiteral("Utwórz kopię teraz"), this);
    m_restoreButton = makeButton(QStringLiteral("restoreBackupButton"), QStringLiteral("Przywróć z kopii…"), this);
    // Not wrapped in a guard here: createBackup guards its own first step and reports a background
    // failure itself.
    connect(m_createButton, &QPushButton::clicked, this, [this] { createBackup(); });
    connectGuarded(m_restoreButton, this, &BackupPage::restoreBackup, QStringLiteral("Nie udało się przywrócić danych z kopii zapasowej."));

    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("backupFolderEdit"));
    m_folderEdit->setReadOnly(true);
    m_folderButton = makeButton(QStringLiteral("backupFolderButton"), QStringLiteral("Zmień…"), this);
    connectGuarded(m_folderButton, this, &BackupPage::chooseFolder, QStringLiteral("Nie udało się zmienić folderu kopii zapasowych."));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderEdit, 1);
    folderRow->addWidget(m_folderButton);

    m_keepSpin = new QSpinBox(this);
    m_keepSpin->setObjectName(QStringLiteral("keepBackupsSpin"));
    // The value goes straight to the pruning of old backups and safety copies after each
    // successful job.
    m_keepSpin->setRange(1, 999);
    m_keepSpin->setMaximumWidth(90);
    m_onCloseCheck = new QCheckBox(QStringLiteral("Twórz kopię przy zamykaniu programu"), this);
    m_onCloseCheck->setObjectName(QStringLiteral("backupOnCloseCheck"));
    m_remindCheck = new QCheckBox(QStringLiteral("Przypominaj, gdy ostatnia kopia jest starsza niż"), this);
    m_remindCheck->setObjectName(QStringLiteral("remindCheck"));
    m_remindDaysSpin = new QSpinBox(this);
    m_remindDaysSpin->setObjectName(QStringLiteral("remindDaysSpin"));
    m_remindDaysSpin->setRange(1, 365);
    m_remindDaysSpin->setSuffix(QStringLiteral(" dni"));
    auto *remindRow = new QHBoxLayout;
    remindRow->addWidget(m_remindCheck);
    remindRow->addWidget(m_remindDaysSpin);
    remindRow->addStretch();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Folder kopii:"), folderRow);
    form->addRow(QStringLiteral("Liczba przechowywanych kopii:"), m_keepSpin);
    form->addRow(QString(), m_onCloseCheck);
    form->addRow(QString(), remindRow);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("backupProgress"));
    m_progressBar->setRange(0, 100);
    m_progressBar->hide();
    m_stepLabel = new QLabel(this);
    m_stepLabel->setObjectName(QStringLiteral("backupStepLabel"));

    auto *content = new QVBoxLayout;
    content->addWidget(intro);
    content->addWidget(m_lastBackupLabel);
    content->addLayout(form);
    content->addWidget(m_progressBar);
    content->addWidget(m_stepLabel);
    content->addStretch();
    auto *contentBox = new QWidget(this);
    contentBox->setMaximumWidth(760);
    contentBox->setLayout(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeButtonBar({m_createButton, m_restoreButton}, this));
    layout->addWidget(contentBox, 1, Qt::AlignLeft);

    // The school's choices come with the databases, opened after the pages
    // are made; the folder is this computer's and is needed before.
    m_settings.loadFolder(programFolder());
    showSettings();
    // Another computer changed the school's choices.
    connect(m_windows.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *, const QString &table) {
                // Only a change to the settings table on a visible page is reread; a hidden page
                // rereads in showEvent when it appears.
                if (table == QLatin1String("USTAWIENIA") && isVisible() && readChoices())
                    showSettings();
            });
    // Any one control stores all four choices at once; showSettings blocks these signals so that
    // filling the controls does not write the values back.
    const auto store = [this] { storeSettings(); };
    connect(m_keepSpin, &QSpinBox::valueChanged, this, store);
    connect(m_remindDaysSpin, &QSpinBox::valueChanged, this, store);
    connect(m_onCloseCheck, &QCheckBox::toggled, this, store);
    connect(m_remindCheck, &QCheckBox::toggled, this, store);
    // Reads the folder as configured so far; the label is refreshed again after each backup,
    // restore or change of folder.
    refreshLastBackup();
}

BackupPage::~BackupPage()
{
    // Stops the checker at its next item and waits for it, then waits for any running job, before
    // the page's members go.
    stopChecking();
    if (m_worker)
        m_worker->wait();
}

QString BackupPage::programFolder() const
{
    return m_windows.programFolder();
}

ServerLogin BackupPage::serverLogin() const
{
    // The login the program's connection was opened with, in memory only.
    if (!m_windows.ndb)
        return {};
    // Passed to the backup run with the rest of its inputs.
    const QSqlDatabase db = m_windows.ndb->ZConnection1->sqlDatabase();
    return {db.userName(), db.password()};
}

QString BackupPage::backupFolder() const
{
    return m_settings.backupFolder(programFolder());
}

// Returns true only when the choices were read; callers show the settings only then, and otherwise
// leave the controls as they were.
bool BackupPage::readChoices()
{
    // Without the databases there are none (start-up has said why).
    if (!m_windows.ndb->ZConnection1->isConnected())
        return false;
    return guard(QStringLiteral("Nie udało się odczytać ustawień kopii zapasowej."),
                 [this] { m_settings.loadChoices(*m_windows.ndb->ZConnection1); });
}

// Rereads the school's choices each time the page appears, then starts checking any backups not
// checked yet.
void BackupPage::showEvent(QShowEvent *event)
{
    if (readChoices())
        showSettings();
    QWidget::showEvent(event);
    checkListedItems();
}

void BackupPage::checkListedItems()
{
    // A call while a check is running does nothing. Items already in m_checked, damaged or not,
    // are not checked again, so only new backups cost a full read.
    if (m_checker)
        return;
    QStringList paths;
    for (const Backup::Item &item : Backup::itemsIn(backupFolder()))
        if (!m_checked.contains(item.path))
            paths << item.path;
    if (paths.isEmpty())
        return;
    // Every byte of each backup is read: off the window's thread, one item
    // after the other, each reported as it is known.
    auto stop = std::make_shared<std::atomic_bool>(false);
    // The flag is shared with the thread so that stopChecking can end it between items; an item
    // already being read is finished first.
    m_stopChecking = stop;
    m_checker = QThread::create([this, paths, stop] {
        for (const QString &path : paths) {
            if (*stop)
                return;
            const QString damage = Backup::damageOf(path);
            // The result reaches m_checked and itemChecked on the page's thread through a queued
            // call, so the map is only touched there.
            QMetaObject::invokeMethod(
                this,
                [this, path, damage] {
                    m_checked.insert(path, damage);
                    emit itemChecked(path, damage);
                },
                Qt::QueuedConnection);
        }
    });
    // Deleted later, on the page's thread, once the thread has ended; clearing m_checker lets the
    // next showing start a new check.
    connect(m_checker, &QThread::finished, this, [this] {
        m_checker->deleteLater();
        m_checker = nullptr;
    });
    m_checker->start();
}

// Only as the page goes: its queued reports of the thread go with it.
void BackupPage::stopChecking()
{
    if (!m_checker)
        return;
    *m_stopChecking = true;
    // Waiting before the delete means the thread has stopped when its QThread is destroyed.
    m_checker->wait();
    delete m_checker;
    m_checker = nullptr;
}

void BackupPage::showSettings()
{
    // The blockers keep the four controls from calling storeSettings while they are filled, until
    // they go out of scope at the end.
    const QSignalBlocker keep(m_keepSpin), days(m_remindDaysSpin), onClose(m_onCloseCheck), remind(m_remindCheck);
    m_folderEdit->setText(QDir::toNativeSeparators(m_settings.backupFolder(programFolder())));
    m_keepSpin->setValue(m_settings.keep);
    m_onCloseCheck->setChecked(m_settings.onClose);
    m_remindCheck->setChecked(m_settings.remind);
    m_remindDaysSpin->setValue(m_settings.remindDays);
    // The number of days can only be edited while reminders are on.
    m_remindDaysSpin->setEnabled(m_settings.remind);
}

void BackupPage::storeSettings()
{
    // All four choices are taken from the controls, whichever one changed.
    m_settings.keep = m_keepSpin->value();
    m_settings.onClose = m_onCloseCheck->isChecked();
    m_settings.remind = m_remindCheck->isChecked();
    m_settings.remindDays = m_remindDaysSpin->value();
    m_remindDaysSpin->setEnabled(m_settings.remind);
    // A choice the database refused is not the one in force.
    if (!guard(QStringLiteral("Nie udało się zapisać ustawień kopii zapasowej."),
               [this] { m_settings.saveChoices(*m_windows.ndb->ZConnection1); })
        && readChoices())
        showSettings();
}

void BackupPage::chooseFolder()
{
    const QString chosen = askExistingFolder(this, QStringLiteral("Folder kopii zapasowych"),
                                             m_settings.backupFolder(programFolder()));
    // An empty result leaves the folder and the settings as they were.
    if (chosen.isEmpty())
        return;
    // The new folder is kept in m_settings even when saving it fails; the label and the checks
    // then follow it.
    m_settings.folder = chosen;
    guard(QStringLiteral("Nie udało się zapisać ustawień kopii zapasowej."), [this] { m_settings.saveFolder(programFolder()); });
    showSettings();
    refreshLastBackup();
    checkListedItems();
}

void BackupPage::refreshLastBackup()
{
    m_lastVerified.reset();
    // The first verified item in the order itemsIn gives counts as the last backup. If none is
    // verified, m_lastVerified stays empty, which remindIfDue reads as no backup yet.
    for (const Backup::Item &item : Backup::itemsIn(m_settings.backupFolder(programFolder()))) {
        if (item.verified) {
            m_lastVerified = item.madeAt;
            m_lastBackupLabel->setText(QStringLiteral("Ostatnia sprawdzona kopia: %1 (%2).")
                                           .arg(dateTimeText(item.madeAt), readableSize(item.size)));
            return;
        }
    }
    m_lastBackupLabel->setText(QStringLiteral("W wybranym folderze nie ma jeszcze żadnej sprawdzonej kopii."));
}

void BackupPage::setBusy(bool busy)
{
    // The three buttons are disabled while a job runs, and the bar restarts at 0 so a new job
    // never shows the previous percentage.
    m_createButton->setEnabled(!busy);
    m_restoreButton->setEnabled(!busy);
    m_folderButton->setEnabled(!busy);
    m_progressBar->setVisible(busy);
    if (busy)
        m_progressBar->setValue(0);
    else if (isVisible())
        m_createButton->setFocus(); // not the folder field, next in line
}

void BackupPage::showProgress(int percent, const QString &step)
{
    // Runs on the page's thread; while the restore's progress window exists it shows the same
    // percentage and step.
    m_progressBar->setValue(percent);
    m_stepLabel->setText(step);
    if (m_restoreProgress) {
        m_restoreProgress->setProgress(percent, step);
    }
}

std::function<void(int, const QString &)> BackupPage::progressReporter()
{
    // The returned function may be called from any thread. It queues the update to the page, and
    // the QPointer drops it if the page is gone by then. Example: a call with 40 and a step sets
    // the bar to 40 and the label to that step at the next turn of the event loop.
    QPointer<BackupPage> page(this);
    return [page](int percent, const QString &step) {
        QMetaObject::invokeMethod(
            page, [page, percent, step] { if (page) page->showProgress(percent, step); }, Qt::QueuedConnection);
    };
}

void BackupPage::runInBackground(std::function<void()> work, std::function<void()> done)
{
    // Callers check m_worker first, so one job runs at a time. done runs on the page's thread
    // after the thread has ended; m_worker is cleared first, so done may itself start new work.
    m_worker = QThread::create(std::move(work));
    connect(m_worker, &QThread::finished, this, [this, done = std::move(done)] {
        m_worker->deleteLater();
        m_worker = nullptr;
        done();
    });
    m_worker->start();
}

void BackupPage::waitForWork()
{
    // With no job running it returns at once; otherwise it blocks in a nested event loop, still
    // handling events, until the job's done handler emits workFinished.
    if (!m_worker)
        return;
    QEventLoop loop;
    connect(this, &BackupPage::workFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

bool BackupPage::createBackup()
{
    // Returns false when a job is running or the first step fails (its error already shown). It
    // returns true once the rest runs in the background; the result comes later through
    // workFinished and m_lastMade.
    if (m_worker)
        return false; // one at a time; the buttons say so too
    // How many to keep, as the school chose it last.
    readChoices();
    const QString folder = m_settings.backupFolder(programFolder());
    std::shared_ptr<Backup::Run> run;
    // The quick first step runs here, on the thread that writes the
    // databases, so that the moment it records is one moment.
    if (!guard(QStringLiteral("Nie udało się utworzyć kopii zapasowej."), [&] { run = std::make_shared<Backup::Run>(programFolder(), folder, QDateTime::currentDateTime(),
                                                         Schema::installationVersion(), serverLogin()); }))
        return false;

    setBusy(true);
    m_stepLabel->setText(QStringLiteral("Tworzenie kopii…"));
    auto outcome = std::make_shared<Outcome>();
    const auto progress = progressReporter();
    runInBackground(
        [run, outcome, progress] { capture(*outcome, [&] { outcome->result = run->finish(progress).path; }); },
        [this, run, outcome, folder]() mutable {
            run.reset(); // an unfinished item goes now
            setBusy(false);
            const bool succeeded = outcome->error.isEmpty();
            // Empty on failure, which is what createBackupAndWait then returns.
            m_lastMade = succeeded ? outcome->result : QString();
            if (succeeded) {
                // Old backups and safety copies are pruned only after a successful backup, so a
                // failed run removes none.
                guard(QStringLiteral("Nie udało się usunąć starych kopii zapasowych."), [&] {
                    Backup::removeOldItems(folder, m_settings.keep);
                    Backup::removeOldSafetyCopies(programFolder(), m_settings.keep);
                });
                m_stepLabel->setText(QStringLiteral("Kopia utworzona i sprawdzona: %1")
                                         .arg(QDir::toNativeSeparators(outcome->result)));
            } else {
                m_stepLabel->setText(QStringLiteral("Kopii nie utworzono."));
            }
            refreshLastBackup();
            emit workFinished(succeeded);
            if (!succeeded)
                reportFailure(QStringLiteral("Nie udało się utworzyć kopii zapasowej."), outcome->error);
        });
    return true;
}

// Waits out any running job, then makes a backup and waits for it; returns its path, or an empty
// string if none was made.
QString BackupPage::createBackupAndWait()
{
    waitForWork();
    m_lastMade.clear();
    if (!createBackup())
        return {};
    waitForWork();
    return m_lastMade;
}

void BackupPage::restoreBackup()
{
    // The order is: refuse a server installation, list the items, let the user choose while
    // unchecked items are still being read, confirm, close the databases, then restore in the
    // background.
    if (m_worker)
        return;
    // Said before the list is shown and anything is closed.
    if (!guard(QStringLiteral("Nie udało się przywrócić danych."),
               [this] { Backup::Files::refuseServerInstallation(programFolder()); }))
        return;
    const QString folder = m_settings.backupFolder(programFolder());
    const QList<Backup::Item> items = Backup::itemsIn(folder);
    if (items.isEmpty()) {
        showMessage(QStringLiteral("W folderze „%1” nie ma żadnej kopii zapasowej.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    checkListedItems();
    RestoreDialog dialog(items, m_checked, m_windows.mainWindow);
    // Results still arriving from the checker are passed to the open dialog as they come.
    connect(this, &BackupPage::itemChecked, &dialog, &RestoreDialog::showCheck);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenItem().isEmpty())
        return;
    const QString item = dialog.chosenItem();
    QDateTime madeAt;
    // The chosen path is looked up among the listed items to get its date for the question and the
    // final message.
    for (const Backup::Item &candidate : items)
        if (candidate.path == item)
            madeAt = candidate.madeAt;
    if (!m_windows.confirm(QStringLiteral("Przywrócić dane z kopii z %1? Bieżące dane zostaną odłożone do folderu "
                                          "z datą.")
                               .arg(dateTimeText(madeAt))))
        return;

    // What can fail comes before the window changes: the databases are
    // closed first (a pending record the engine refuses leaves everything
    // open, as it was, and the error goes to the caller's box).
    m_windows.closeDatabases();
    setBusy(true);
    // Held in m_restoreProgress so that showProgress mirrors each step into it; the done handler
    // deletes it.
    m_restoreProgress = new ProgressWindow(QStringLiteral("Przywracanie z kopii"),
                                           QStringLiteral("Przywracanie danych…"), m_windows.mainWindow);
    m_restoreProgress->setObjectName(QStringLiteral("restoreProgress"));
    m_restoreProgress->show();

    auto outcome = std::make_shared<Outcome>();
    const auto progress = progressReporter();
    // The folder is copied into the thread's function, which captures no member of the page.
    const QString program = programFolder();
    runInBackground(
        [item, program, outcome, progress] {
            capture(*outcome, [&] {
                outcome->result = Backup::restore(item, program, QDateTime::currentDateTime(),
                                                  Schema::installationVersion(), progress);
            });
        },
        [this, outcome, madeAt] {
            delete m_restoreProgress;
            m_restoreProgress = nullptr;
            setBusy(false);
            // Whatever became of the restore, the program works on the files
            // now in place: the backup's, or the previous ones put back.
            const bool reopened = guard(QStringLiteral("Nie udało się ponownie otworzyć baz danych."), [this] { m_windows.reopenDatabases(); });
            // Success needs both the restore and the reopening; a failed reopening has already
            // shown its own box through guard.
            const bool succeeded = outcome->error.isEmpty() && reopened;
            refreshLastBackup();
            m_stepLabel->setText(succeeded ? QStringLiteral("Dane przywrócone z kopii.") : QString());
            emit workFinished(succeeded);
            if (!outcome->error.isEmpty())
                reportFailure(QStringLiteral("Nie udało się przywrócić danych."), outcome->error);
            else
                guard(QStringLiteral("Nie udało się usunąć starych kopii bezpieczeństwa."), [this] { Backup::removeOldSafetyCopies(programFolder(), m_settings.keep); });
            if (outcome->error.isEmpty() && reopened)
                showMessage(QStringLiteral("Przywrócono dane z kopii z %1.\nPoprzednie dane odłożono do folderu "
                                           "„%2”.")
                                .arg(dateTimeText(madeAt), QDir::toNativeSeparators(outcome->result)));
        });
}

bool BackupPage::compactAndWait()
{
    // Unlike createBackup, this waits for its own job before returning: done lives on this stack
    // frame and is set by the handler, so the handler must run before the return.
    waitForWork();
    if (!guard(QStringLiteral("Nie udało się zagęścić bazy danych."),
               [this] { Backup::Files::refuseServerInstallation(programFolder()); m_windows.closeDatabases(); }))
        return false;
    setBusy(true);
    auto *progressWindow = new ProgressWindow(QStringLiteral("Zagęszczanie bazy danych"),
                                              QStringLiteral("Zagęszczanie bazy danych…"), m_windows.mainWindow);
    progressWindow->setObjectName(QStringLiteral("compactProgress"));
    progressWindow->show();
    auto outcome = std::make_shared<Outcome>();
    const auto progress = progressReporter();
    const QString program = programFolder();
    bool done = false;
    runInBackground(
        [program, outcome, progress] {
            capture(*outcome, [&] {
                outcome->result = Backup::compactMainDatabase(program, QDateTime::currentDateTime(), progress);
            });
        },
        [this, outcome, progressWindow, &done] {
            // This window is not kept in m_restoreProgress, so during compaction showProgress
            // updates only the page's bar and label.
            delete progressWindow;
            setBusy(false);
            // The program works on the file in place, compacted or not.
            const bool reopened = guard(QStringLiteral("Nie udało się ponownie otworzyć baz danych."),
                                        [this] { m_windows.reopenDatabases(); });
            done = outcome->error.isEmpty() && reopened;
            emit workFinished(done);
            if (!outcome->error.isEmpty())
                reportFailure(QStringLiteral("Nie udało się zagęścić bazy danych."), outcome->error);
        });
    waitForWork();
    return done;
}

void BackupPage::remindIfDue()
{
    // The folder as the page last read it, at its making or after the last
    // backup, restore or change of folder.
    const std::optional<QDateTime> last = m_lastVerified;
    // Emits reminderHandled(true) only when the reminder was shown, and false when the choices
    // cannot be read or no reminder is due.
    if (!readChoices()) {
        emit reminderHandled(false);
        return;
    }
    // The first run with the databases records the current time as firstSeen and stores it; if
    // storing fails, the value is still used below.
    if (!m_settings.firstSeen.isValid()) {
        m_settings.firstSeen = QDateTime::currentDateTime();
        guard(QStringLiteral("Nie udało się zapisać ustawień kopii zapasowej."),
              [this] { m_settings.saveChoices(*m_windows.ndb->ZConnection1); });
    }
    // Until a first backup, the days count from the first start with backups.
    const std::optional<QDateTime> since = last ? last : std::optional<QDateTime>(m_settings.firstSeen);
    // reminderDue decides from the remind choice, the number of days, since and the current time.
    if (!Backup::reminderDue(m_settings.remind, m_settings.remindDays, since, QDateTime::currentDateTime())) {
        emit reminderHandled(false);
        return;
    }

    QMessageBox box(QMessageBox::NoIcon, applicationTitle,
                    last ? QStringLiteral("Ostatnia kopia zapasowa danych pochodzi z %1. Warto zrobić nową.")
                               .arg(dateTimeText(*last))
                         : QStringLiteral("Nie ma jeszcze żadnej kopii zapasowej danych. Warto ją zrobić."),
                    QMessageBox::NoButton, m_windows.mainWindow);
    box.setObjectName(QStringLiteral("backupReminder"));
    QPushButton *now = box.addButton(QStringLiteral("Utwórz kopię teraz"), QMessageBox::AcceptRole);
    now->setObjectName(QStringLiteral("backupNowButton"));
    QPushButton *later = box.addButton(QStringLiteral("Później"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("backupLaterButton"));
    box.setDefaultButton(now);
    box.setEscapeButton(later);
    // Parented to the box, it is deleted with the box at the end of this method.
    new CentredOver(&box, m_windows.mainWindow);
    box.exec();
    // The backup is started but not awaited; the reminder is reported as handled straight away.
    if (box.clickedButton() == now)
        createBackup();
    emit reminderHandled(true);
}

void BackupPage::backupOnClose()
{
    // Nothing happens unless the choices were read and backup on close is on. Otherwise it waits
    // out any job, then makes a backup and waits for it, so closing goes on only after the backup
    // has ended.
    if (!readChoices() || !m_settings.onClose)
        return;
    waitForWork();
    if (createBackup())
        waitForWork();
}

} // namespace Ferolin
