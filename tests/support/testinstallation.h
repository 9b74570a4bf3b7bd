#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// A fresh installation folder of its own for one test: both databases, just
// made from the schema, and the data folders. The databases are copied from a
// template made once per test process, which is much faster than creating
// them anew (a file copy against a whole CREATE DATABASE). Removed when the
// object goes.
class TestInstallation
{
public:
    TestInstallation();
    ~TestInstallation();

    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    // The installation folder, ending with a separator as the program's own is.
    QString folder() const;
    QString filePath(const QString &name) const;

    // A plain QIBASE connection to one of the installation's files, for tests
    // that look at the database behind the program's back. Closed and removed
    // with the installation.
    QSqlDatabase connect(const QString &databaseFile);

private:
    QTemporaryDir m_dir;
    QStringList m_connections;
};

// One of the schema scripts the installation creator runs, by file name.
QString schemaScript(const QString &name);

// Both databases in folder (ending with a separator) as the first installation
// creator made them: the schema scripts alone, none of the later upgrades.
void createFirstVersionInstallation(const QString &folder);
