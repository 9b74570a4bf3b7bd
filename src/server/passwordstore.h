#pragma once

#include "databaselocation.h"

#include <QObject>
#include <QString>

namespace Ferolin {

// "Zapamiętaj hasło": a user's password for one installation's server, kept
// in the desktop's key store (the Secret Service of GNOME Keyring, KWallet)
// and nowhere else: never in a file, not even as a fallback when the desktop
// has no key store. Every call answers later, by a signal, as the key store
// does.
class PasswordStore : public QObject
{
    Q_OBJECT

public:
    explicit PasswordStore(const DatabaseLocation &location, QObject *parent = nullptr);

    // Answers with found (the password is kept), notFound or unavailable.
    void read(const QString &user);
    // Answers with stored or unavailable.
    void store(const QString &user, const QString &password);
    // Answers with stored (nothing kept any more) or unavailable.
    void forget(const QString &user);

    // What the user is told when the desktop has no key store to keep the
    // password in.
    static QString unavailableMessage();

Q_SIGNALS:
    void found(const QString &user, const QString &password);
    void notFound(const QString &user);
    void stored();
    void unavailable(const QString &why);

private:
    QString key(const QString &user) const;

    DatabaseLocation m_location;
};

} // namespace Ferolin
