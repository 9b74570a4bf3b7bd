#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Ferolin {

// The yes/no question asked before every deletion (`AdvSmoothMessageDialog1`,
// owned by the main window). The caller sets the question before each use;
// "Ok" gives ResultYes, "Anuluj" and any other way of closing ResultCancel.
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConfirmDialog(QWidget *parent);

    QString caption() const;
    void setCaption(const QString &question);

    // Shows the dialog modally and returns the result of the button pressed.
    int execute();

    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_caption;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

} // namespace Ferolin
