#pragma once

#include <QObject>

class QWidget;

namespace Ferolin {

class DataMemo;
class DataSet;
class Windows;

// Memos typed into in place on a page, with no dialog whose OK stores them:
// what is typed is stored when the user leaves the memo for another control
// of the main window, and when the page is hidden (another tab or page
// chosen). Storing posts the record if anything was changed, from insert
// state too, and drops an untouched one; a refusal is shown and the text
// stays pending in the memo, to be stored on the next leave. The dataset is
// also put on the registry's list that the main window stores before the
// program ends.
//
// Leaving for another window (a message box, a dialog) is not leaving: the
// page's buttons store first themselves (settle()), as a click on them need
// not take the focus.
class InPlaceEditing : public QObject
{
    Q_OBJECT

public:
    InPlaceEditing(Windows &windows, DataSet *dataSet, QWidget *page);

    void watch(DataMemo *memo);

    // Stores what is pending. Throws the data layer's error.
    void settle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void settleGuarded();

    DataSet *m_dataSet;
    QWidget *m_page;
};

} // namespace Ferolin
