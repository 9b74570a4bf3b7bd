#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Ferolin {

class ClassDialog;
class DataModule;
class PupilDialog;
class RecordDialog;
class NoteDialog;
class HeadmasterDialog;
class SchoolDialog;
class InstitutionTypeDialog;
class MainWindow;

// The application object: it runs start-up and owns every window of the
// program, each created once and kept until the end. Handlers reach the other
// windows and the data module through its members, which carry the windows'
// instance names.
class Application : public QObject
{
    Q_OBJECT

public:
    // programFolder: the installation to work on, ending with a separator;
    // empty for the folder of the running executable, as in production.
    explicit Application(const QString &programFolder = {});
    ~Application() override;

    // Start-up up to the event loop: the data module, the hidden dialogs in
    // their order, the main window (whose creation runs the databases' start),
    // the class dialog, and the main window shown maximized.
    void start();

    // The folder of the program's files, ending with a separator.
    QString programFolder() const;

    DataModule *ndb = nullptr;

    NoteDialog *Tnotatka = nullptr;
    HeadmasterDialog *dyrek = nullptr;
    SchoolDialog *szkola = nullptr;
    RecordDialog *Dial = nullptr;
    RecordDialog *ksiazka = nullptr;
    RecordDialog *pracow = nullptr;
    PupilDialog *uczn = nullptr;
    RecordDialog *posiedz = nullptr;
    RecordDialog *remont = nullptr;
    QDialog *plan = nullptr;
    RecordDialog *Form16 = nullptr;
    RecordDialog *Form18 = nullptr;
    InstitutionTypeDialog *Form20 = nullptr;
    MainWindow *Form1 = nullptr;
    ClassDialog *Form4 = nullptr;

private:
    QString m_programFolder;
    // Every window, in the order of creation; destroyed in reverse, before
    // the data module their controls are bound to.
    std::vector<std::unique_ptr<QWidget>> m_windows;
    std::unique_ptr<DataModule> m_dataModule;

    template<typename Window>
    Window *keep(Window *window);
};

} // namespace Ferolin
