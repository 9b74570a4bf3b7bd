#pragma once

// Typing into widgets as the user does, for the tests of controls and windows.

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

// Types text into a widget key by key. QTest::keyClicks takes Latin-1 only:
// ASCII goes as real key clicks, Polish letters (and any other) as key events
// carrying their text.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Types text over the whole of what the edit holds.
inline void replaceText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    typeText(edit, text);
}
