/*
 * Wraps QtKeychain read, write and delete jobs, keyed by server, port, main database and
 * upper-cased user. Each call starts one job owned by the store and returns at once. The job's
 * finished signal is turned into found, notFound, stored or unavailable. Any error other than a
 * missing entry counts as having no key store.
 */
#include "passwordstore.h"

#include <qt6keychain/keychain.h>

namespace Ferolin {

namespace {

// Service name under which every entry is kept in the key store.
const QString service = QStringLiteral("Ferolin");

// A job that deletes itself once it has answered, and never falls back to
// a file of its own.
template<typename Job>
Job *makeJob(const QString &key, QObject *parent)
{
    auto *job = new Job(service, parent);
    job->setAutoDelete(true);
    // Without a key store the job fails instead of keeping the password elsewhere, and noKeyStore
    // reports that as unavailable.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

bool noKeyStore(const QKeychain::Job *job)
{
    // A missing entry is an ordinary answer, not a sign that the store is absent.
    return job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound;
}

} // namespace

PasswordStore::PasswordStore(const DatabaseLocation &location, QObject *parent)
    : QObject(parent)
    , m_location(location)
{
}

// Example: host "serwer", port 3050, main database "ferolin_glowna" and user "anna" give
// "serwer:3050/ferolin_glowna ANNA".
QString PasswordStore::key(const QString &user) const
{
    // One password per user and school: two schools on one server are two
    // entries.
    return QStringLiteral("%1:%2/%3 %4")
        .arg(m_location.host())
        .arg(m_location.port())
        .arg(m_location.mainDatabase(), user.toUpper());
}

QString PasswordStore::unavailableMessage()
{
    return QStringLiteral("Hasła nie można zapamiętać: na tym komputerze nie działa magazyn haseł pulpitu (na "
                          "przykład GNOME Keyring albo KWallet). Hasło trzeba będzie podawać przy każdym "
                          "logowaniu; w żadnym pliku program go nie zapisuje.");
}

void PasswordStore::read(const QString &user)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(key(user), this);
    connect(job, &QKeychain::Job::finished, this, [this, job, user] {
        // An entry that exists but holds empty text is answered as notFound.
        if (noKeyStore(job))
            Q_EMIT unavailable(job->errorString());
        else if (job->error() == QKeychain::EntryNotFound || job->textData().isEmpty())
            Q_EMIT notFound(user);
        else
            Q_EMIT found(user, job->textData());
    });
    job->start();
}

void PasswordStore::store(const QString &user, const QString &password)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(key(user), this);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (noKeyStore(job))
            Q_EMIT unavailable(job->errorString());
        else
            Q_EMIT stored();
    });
    job->start();
}

void PasswordStore::forget(const QString &user)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(key(user), this);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        // A CouldNotDeleteEntry error is answered with stored, like a success, rather than as a
        // missing key store.
        if (noKeyStore(job) && job->error() != QKeychain::CouldNotDeleteEntry)
            Q_EMIT unavailable(job->errorString());
        else
            Q_EMIT stored();
    });
    job->start();
}

} // namespace Ferolin
