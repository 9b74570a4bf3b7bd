#pragma once

#include "backup.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace Ferolin {

// "Przywróć z kopii": the backups of a folder, newest first, with their date,
// size and whether they were verified; returns the chosen one.
class RestoreDialog : public QDialog
{
    Q_OBJECT

public:
    RestoreDialog(const QList<Backup::Item> &items, QWidget *parent);

    // The chosen backup's folder; empty when none is chosen.
    QString chosenItem() const;

private:
    QList<Backup::Item> m_items;
    QTableWidget *m_list; // `backupList`
    QPushButton *m_restoreButton;
};

// A size for people: "12,4 MB".
QString readableSize(qint64 bytes);

} // namespace Ferolin
