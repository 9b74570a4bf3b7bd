#pragma once

#include "connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>

// Another program that has a database file open: the test program started
// again as "TEST --hold FILE" (its main() calls holdDatabase), holding the
// file until its standard input closes.

inline int holdDatabase(const QString &file)
{
    Ferolin::Connection connection(QStringLiteral("holder"));
    connection.setDatabase(file);
    connection.connect();
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write("ready\n");
    out.flush();
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readAll();
    return 0;
}

// Starts the holder of file; returns whether it holds it.
inline bool startHolder(QProcess &holder, const QString &file)
{
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), file});
    return holder.waitForReadyRead(30000) && holder.readLine().trimmed() == "ready";
}
