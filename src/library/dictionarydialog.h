#pragma once

#include "recorddialog.h"

class QLabel;

namespace Ferolin {

class DataLineEdit;
class DataModule;
class DataSource;

// One of the library's two dictionaries of names, and how the one-field
// dialog presents it.
struct Dictionary
{
    DataSet *dataSet;
    DataSource *source;
    QString column;
    QString addCaption;
    QString editCaption;
    QString label;
};

Dictionary publishers(const DataModule &ndb);
Dictionary authors(const DataModule &ndb);

// The one-field dialog `Dial`, shared by both dictionaries and set up afresh
// for each use: its caption, its label and the column its edit is bound to.
// "Ok" posts the entry (a refused post is shown and leaves the dialog open
// with the name typed); "Anuluj" or closing the window drops it.
class DictionaryDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit DictionaryDialog(const DataModule &ndb);

    // Each returns whether the entry was posted; the entry is then the
    // dictionary's current row.
    bool addEntry(const Dictionary &dictionary);
    bool editEntry(const Dictionary &dictionary);

    QString label() const;

private:
    bool run(const Dictionary &dictionary, bool inserting);

    QLabel *m_label;
    DataLineEdit *m_nameEdit;
};

} // namespace Ferolin
