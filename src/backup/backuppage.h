#pragma once

#include "backupsettings.h"
#include "databaselocation.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

namespace Ferolin {

class ProgressWindow;
class Windows;

// "Kopia zapasowa" on the options tab: making a backup now (in the
// background, the program staying usable), restoring one, the backup
// folder, how many backups are kept, a backup when the program closes and
// the reminder.
class BackupPage : public QWidget
{
    Q_OBJECT

public:
    BackupPage(Windows &windows, QWidget *parent);
    ~BackupPage() override; // waits for work still running

    // Starts a backup in the background. False when one is running already
    // or it could not start (the reason is shown).
    bool createBackup();
    // A backup made now and waited for, before work that changes much at
    // once: the verified backup's folder, or empty when none was made (the
    // reason has been shown).
    QString createBackupAndWait();
    // Chooses a backup and puts it in place of the current data.
    void restoreBackup();
    // The main database written anew (Backup::compactMainDatabase) with the
    // databases closed, waited for; the pages show the data again after.
    // Whether it was done (a failure has been shown).
    bool compactAndWait();

    // Start-up: a plain reminder, with a button to make a backup now, when
    // the newest verified backup is older than the days chosen.
    void remindIfDue();
    // Closing: the backup the user asked for at closing, waited for.
    void backupOnClose();

    bool isBusy() const { return m_worker != nullptr; }
    // Returns when the work running now has ended and been reported.
    void waitForWork();

    // The folder backups go to, as chosen on the page.
    QString backupFolder() const;

    // What the background check of the listed backups found so far: for
    // each item checked, empty when sound, else why it is damaged.
    const QHash<QString, QString> &checkedItems() const { return m_checked; }
    bool isChecking() const { return m_checker != nullptr; }

signals:
    void workFinished(bool succeeded);
    // One backup of the list checked in the background: damage is empty
    // when its files are as they were written.
    void itemChecked(const QString &path, const QString &damage);
    // The start-up reminder was looked at: shown or not due.
    void reminderHandled(bool shown);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Windows &m_windows;
    BackupSettings m_settings;

    QLabel *m_lastBackupLabel;
    QPushButton *m_createButton; // "Utwórz kopię teraz"
    QPushButton *m_restoreButton; // "Przywróć z kopii…"
    QLineEdit *m_folderEdit;
    QPushButton *m_folderButton;
    QSpinBox *m_keepSpin;
    QCheckBox *m_onCloseCheck;
    QCheckBox *m_remindCheck;
    QSpinBox *m_remindDaysSpin;
    QProgressBar *m_progressBar;
    QLabel *m_stepLabel;
    ProgressWindow *m_restoreProgress = nullptr;

    QThread *m_worker = nullptr;
    // Checks the listed backups' files while the page is shown.
    QThread *m_checker = nullptr;
    std::shared_ptr<std::atomic_bool> m_stopChecking;
    QHash<QString, QString> m_checked;
    // When the newest verified backup of the chosen folder was made, as
    // refreshLastBackup last found it; empty when there is none.
    std::optional<QDateTime> m_lastVerified;
    // The folder of the backup made last, verified; empty after a failure.
    QString m_lastMade;

    void chooseFolder();
    void checkListedItems();
    void stopChecking(); // the page is going
    void storeSettings();
    void showSettings();
    // The school's choices from the database; false when they could not be
    // read (the databases are not open, or the error was shown).
    bool readChoices();
    void refreshLastBackup();
    void setBusy(bool busy);
    void showProgress(int percent, const QString &step);
    // Runs work off the user-interface thread, then done on it.
    void runInBackground(std::function<void()> work, std::function<void()> done);
    std::function<void(int, const QString &)> progressReporter();
    QString programFolder() const;
    // The login of a server installation's backups; empty for an embedded one.
    ServerLogin serverLogin() const;
};

} // namespace Ferolin
