#pragma once

#include "application.h"
#include "datamodule.h"
#include "modalanswers.h"
#include "privatefiles.h"
#include "testinstallation.h"
#include "typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QVariant>

#include <memory>

// A fresh installation and the program started on it, with the modal windows
// of start-up answered by the test.
struct StartedProgram
{
    // What the program and the test make is private, as the program's main()
    // has it.
    StartedProgram() { Ferolin::PrivateFiles::restrictNewFiles(); }

    TestInstallation installation;
    ModalAnswers answers;
    std::unique_ptr<Ferolin::Application> app;

    // A connection of the test's own to dyrdb.gdb, to look behind the
    // program's back.
    QSqlDatabase db()
    {
        if (!m_db.isOpen())
            m_db = installation.connect(QStringLiteral("dyrdb.gdb"));
        return m_db;
    }

    void closeDb() { m_db.close(); }

    // The institution type as start-up finds it: a value of typ2 (an invalid
    // QVariant for null) in the single row of ver.
    void setType(const QVariant &typ2)
    {
        QSqlQuery query(db());
        if (!typ2.isValid()) {
            query.exec(QStringLiteral("update ver set typ2 = null"));
            return;
        }
        query.prepare(QStringLiteral("update ver set typ2 = ?"));
        query.addBindValue(typ2);
        query.exec();
    }

    // Starts the program and waits until the catalogue and the pupils, read
    // in the background, are in (or their reads have failed): what the
    // tests do next is what a user does once the lists are shown.
    void start()
    {
        startWithoutWaiting();
        waitForCatalogue();
        waitForDialogs();
    }

    // Starts the program; the catalogue may still be being read.
    void startWithoutWaiting()
    {
        app = std::make_unique<Ferolin::Application>(installation.folder());
        app->start();
    }

    void waitForCatalogue()
    {
        const Ferolin::DataModule *ndb = app->ndb;
        QVERIFY(QTest::qWaitFor([ndb] { return !ndb->isReadingInBackground(); }, 120000));
    }

    // The dialogs and the pages of the inner tabs are made in the idle
    // moments after the window shows; a test that looks one up by its name
    // finds it then.
    void waitForDialogs()
    {
        const Ferolin::Application *started = app.get();
        QVERIFY(QTest::qWaitFor([started] { return started->everyDialogMade() && started->everyPageMade(); }, 120000));
    }

    // Starts a school (the type chosen before), so that no chooser comes up.
    void startSchool()
    {
        setType(2);
        start();
    }

    // A widget of the program by its objectName, in the main window or any
    // other window; null when there is none.
    template<typename Widget = QWidget>
    Widget *named(const QString &name) const
    {
        // A test may keep a second program running beside this one: what is
        // in this program's main window comes first, so that a click never
        // lands on the other program's button of the same name.
        if (app && app->mainWindow) {
            if (app->mainWindow->objectName() == name)
                if (auto *found = qobject_cast<Widget *>(app->mainWindow))
                    return found;
            if (auto *found = app->mainWindow->template findChild<Widget *>(name))
                return found;
        }
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name)
                if (auto *found = qobject_cast<Widget *>(window))
                    return found;
            if (auto *found = window->findChild<Widget *>(name))
                return found;
        }
        return nullptr;
    }

    QVariant scalar(const QString &sql)
    {
        QSqlQuery query(db());
        query.exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }

private:
    QSqlDatabase m_db;
};

