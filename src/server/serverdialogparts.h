#pragma once

#include "databaselocation.h"

#include <QString>

class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace Ferolin::ServerDialog {

// The red line under the form where a refusal is said; hidden until then.
QLabel *problemLine(QWidget *parent);

// Heading (if any), form, problem line and the two buttons (the rejecting
// one, "Anuluj" unless named otherwise, beside the given default one), laid
// out as every server dialog is.
void layOut(QDialog *dialog, QWidget *heading, QFormLayout *form, QLabel *problem, const QString &okText,
            const QString &okName, int minimumWidth, const QString &cancelText = QStringLiteral("Anuluj"),
            const QString &cancelName = QStringLiteral("anuluj"));

// Says a problem on the dialog's problem line.
void showProblem(QDialog *dialog, QLabel *problem, const QString &text);

// A line of text shown while the dialog is up wraps to the dialog's width;
// the dialog grows to hold it instead of squeezing the form.
void fitHeight(QDialog *dialog);

// The engine stores user names in capitals; the user types as they like.
ServerLogin typedLogin(const QLineEdit *user, const QLineEdit *password);

} // namespace Ferolin::ServerDialog
