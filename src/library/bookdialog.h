#pragma once

#include "recorddialog.h"

#include <optional>

class QComboBox;
class QPushButton;

namespace Ferolin {

class Windows;
struct Dictionary;

// The book dialog `ksiazka`: the current book of `qksiazki` in bound edits,
// with its author and publisher chosen from the dictionaries' lists. "Ok"
// stores the names chosen and applies the update (a refused one is shown and
// leaves the dialog open with everything typed); "Anuluj" drops the change.
// The lists' own buttons add a dictionary entry and choose it at once.
// Where a book came from, offered as the source is typed.
inline QStringList bookSources()
{
    return {QStringLiteral("zakup"), QStringLiteral("dar"), QStringLiteral("wymiana"), QStringLiteral("inne")};
}

class BookDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit BookDialog(Windows &windows);

    // A new book before the first row, the publisher on the empty item.
    void newBook();
    // The current book, its author and publisher chosen in the lists.
    void editBook();

    // Refills the author and publisher lists from the dictionaries.
    void fillBookDialogLists();

    QComboBox *authorList() const { return m_authorList; }
    QComboBox *publisherList() const { return m_publisherList; }

protected:
    void stepsBeforeConfirming() override;
    void stepsAfterConfirming() override;

private:
    void addAuthor();
    void addPublisher();
    void addEntry(const Dictionary &dictionary, QComboBox *list);
    // Chooses name in the list; a name the dictionary lacks is added to the
    // list, so that the book keeps it. Null chooses nothing.
    static void choose(QComboBox *list, const QVariant &name);
    // The list's chosen text; none without a choice.
    static std::optional<QString> chosen(const QComboBox *list);
    void storeChosen(const QComboBox *list, const std::optional<QString> &chosenAtStart, const QString &column);

    Windows &m_windows;
    QComboBox *m_authorList;
    QComboBox *m_publisherList;
    QPushButton *m_addAuthorButton;
    QPushButton *m_addPublisherButton;
    // What the lists showed when the dialog opened: only a choice the user
    // changed is written to an existing book.
    std::optional<QString> m_authorAtStart;
    std::optional<QString> m_publisherAtStart;
    bool m_newBook = false;
    QString m_numberGiven;
};

} // namespace Ferolin
