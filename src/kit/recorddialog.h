#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

class QLabel;
class QPushButton;

namespace Ferolin {

class DataSet;

// The results a dialog returns: "yes" for the confirming button, "cancel" for
// "Anuluj" or a window closed in any other way.
enum ModalResult : int {
    ResultCancel = 2,
    ResultYes = 6,
};

// The frame every record dialog shares: a borderless window centred on the
// screen (modal through exec(), or left open beside the main window through
// show()), a caption bar with the dialog's title in bold, the body on which the
// dialog lays out its bound controls, and along the bottom the confirming
// button with "Anuluj" to its right. Enter confirms and Esc is "Anuluj".
//
// While it is shown, the record it shows stays as it was read whatever
// another computer does meanwhile (DataSet::holdRecord): the lists around it
// follow, the dialog does not, and a save of what was typed over someone
// else's change meets the question of conflictbox.h.
//
// The confirming button and "Anuluj" end the edit of the dialog's dataset in
// one of the ways below; an error on the way (a post the database refuses) is
// shown in the error box and leaves the dialog open with the values typed.
class RecordDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Confirming {
        Post,          // the dialog's own steps, post, its refresh steps, close
        ApplyUpdates,  // apply updates, the dialog's further steps, close
        ModalResult,   // close with "yes"; the caller posts
    };
    enum class Cancelling {
        Cancel,         // cancel, close
        CancelUpdates,  // cancel updates, close
        ModalResult,    // close with "cancel"; the caller cancels
        None,           // the dialog has no "Anuluj"
    };

    RecordDialog(const QString &name, const QString &title, DataSet *dataSet, Confirming confirming,
                 Cancelling cancelling, const QString &confirmCaption = QStringLiteral("OK"),
                 QWidget *parent = nullptr);
    ~RecordDialog() override;

    QString title() const;
    // An empty title hides the caption bar.
    void setTitle(const QString &title);

    // The headline of the error box when the confirming button's work fails
    // ("Nie udało się zapisać ucznia.").
    void setSaveFailure(const QString &headline) { m_saveFailure = headline; }

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    // Where the dialog lays out its labels and bound controls.
    QWidget *body() const { return m_body; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    // "Anuluj", Esc and closing the window all end here.
    void reject() override;

protected:
    // The dialog's own steps before its dataset is posted.
    virtual void stepsBeforeConfirming() {}
    // The steps between posting and closing: refreshing what shows the record,
    // or further records to write.
    virtual void stepsAfterConfirming() {}
    // The confirming button.
    virtual void confirm();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cancel();

    DataSet *m_dataSet;
    // The record shown, held against the other computers' changes while the
    // dialog is open (DataSet::holdRecord).
    QPointer<DataSet> m_heldRecord;
    QMetaObject::Connection m_followHeld;
    Confirming m_confirming;
    Cancelling m_cancelling;
    QLabel *m_captionBar;
    QWidget *m_body;
    QPushButton *m_confirmButton;
    QPushButton *m_cancelButton;
    QPoint m_dragOffset;
    bool m_dragging = false;
    QString m_saveFailure = QStringLiteral("Nie udało się zapisać zmian.");
};

} // namespace Ferolin
