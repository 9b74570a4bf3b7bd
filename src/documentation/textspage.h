#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Ferolin {

class DataMemo;
class InPlaceEditing;
class Windows;

// A page of the institution's organisational texts, typed in place into
// memos over the single row of `tbhp`: each memo under its caption, stored
// when the user leaves it (InPlaceEditing). The three pages are made by the
// functions below.
class TextsPage : public QWidget
{
    Q_OBJECT

public:
    struct Text
    {
        QString caption;
        QString column;
        QString memoName;
        int height; // 0: the height the others leave
    };

    TextsPage(Windows &windows, const QString &name, const QList<Text> &texts, QWidget *parent = nullptr);

    // Stores what is pending in the texts. Throws the data layer's error.
    void settle();

private:
    InPlaceEditing *m_editing;
};

// "Statut szkoły": the statute, suggested changes and notes on it.
TextsPage *makeStatutePage(Windows &windows, QWidget *parent);
// "BHP": the health-and-safety rules.
TextsPage *makeSafetyPage(Windows &windows, QWidget *parent);
// "Regulamin Rady": the rules of the teachers' council.
TextsPage *makeCouncilRulesPage(Windows &windows, QWidget *parent);

} // namespace Ferolin
