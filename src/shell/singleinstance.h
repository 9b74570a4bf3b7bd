#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace Ferolin {

// One running program per installation. The embedded engine lets only one
// process use a database file, so a second start on the same installation
// hands over to the first, which comes to the front, instead of failing on
// the lock. Installations in other folders run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Start { First, HandedOver };

    explicit SingleInstance(const QString &programFolder, QObject *parent = nullptr);

    // Either hands over to the program already running on this installation
    // (this one should then end) or becomes that program, listening for later
    // starts. When it cannot listen it still says First: the database lock
    // keeps two programs apart anyway.
    Start claim();

    // Where the running program listens: a socket in the user's runtime
    // folder, named after the installation.
    static QString serverName(const QString &programFolder);

Q_SIGNALS:
    // A later start asked this program to come to the front.
    void activationRequested();

private:
    bool askRunningProgram();
    void answer();

    QString m_name;
    QLocalServer m_server;
};

} // namespace Ferolin
