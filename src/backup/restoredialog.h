#pragma once

#include "backup.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class QTableWidget;

namespace Ferolin {

// "Przywróć z kopii": the backups of a folder, newest first, with their date,
// size and whether they were verified; returns the chosen one. A backup whose
// files the background check found damaged reads "uszkodzona", says why, and
// cannot be chosen; one not checked yet reads "sprawdzanie…".
class RestoreDialog : public QDialog
{
    Q_OBJECT

public:
    // checked: the items checked so far, each with its damage (empty: sound).
    RestoreDialog(const QList<Backup::Item> &items, const QHash<QString, QString> &checked, QWidget *parent);

    // The chosen backup's folder; empty when none is chosen.
    QString chosenItem() const;

    // What the background check found of one item.
    void showCheck(const QString &path, const QString &damage);

private:
    QList<Backup::Item> m_items;
    QHash<QString, QString> m_damage; // of the items checked and found damaged
    QTableWidget *m_list = nullptr; // `backupList`
    QLabel *m_damageLabel = nullptr; // why the chosen backup is damaged
    QPushButton *m_restoreButton = nullptr;

    void updateChoice();
};

// A size for people: "12,4 MB".
QString readableSize(qint64 bytes);

} // namespace Ferolin
