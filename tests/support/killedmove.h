#pragma once

#include "databaselocation.h"
#include "privateserver.h"

#include <QProcess>
#include <QString>

// Moves the embedded installation in folder onto target by the process
// cutter (tests/data/processcutter.cpp), which is killed once both databases
// are on the server, before they are compared and the settings written: what
// a move the program's end cut short leaves. False when it ended otherwise.
inline bool killMoveHalfWay(const QString &cutter, const QString &folder, const PrivateServer &server,
                            const Ferolin::DatabaseLocation &target, const Ferolin::ServerLogin &login)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(cutter, {QStringLiteral("move"), folder, server.host(), QString::number(server.port()), login.user,
                           login.password, target.mainDatabase(), target.planDatabase()});
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::CrashExit;
}
