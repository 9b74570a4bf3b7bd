/*
 * Writes failure reports to a log file that is rotated by size. start sets the target file and
 * installs a Qt message handler once. The handler appends only failureLog messages, stamped with
 * date and time, then passes every message on to the handler it replaced. logFailure turns an
 * exception into one line and emits it on failureLog, so the line reaches the file through the
 * handler. The mutex guards the file name shared by start, stop and the handler.
 */
#include "errorlog.h"

#include "dberror.h"
#include "firebirdenv.h"
#include "privatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <new>

namespace Ferolin {

Q_LOGGING_CATEGORY(failureLog, "ferolin.failures")

namespace ErrorLog {

namespace {

QMutex lock;
QString logFile;
QtMessageHandler previousHandler = nullptr;
// Stops a second install, which would make the handler chain to itself as previousHandler.
bool installed = false;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, failureLog().categoryName()) == 0) {
        QMutexLocker locked(&lock);
        // Empty before start() or after stop(): the message is kept out of the file but still
        // forwarded.
        if (!logFile.isEmpty())
            append(logFile, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

QString oneLine(QString text)
{
    // Keeps a multi-line message or statement on one log line: "a\nb" becomes "a / b".
    return text.replace(QLatin1Char('\n'), QStringLiteral(" / ")).trimmed();
}

QString part(const QString &file, int number)
{
    return QStringLiteral("%1.%2").arg(file).arg(number);
}

} // namespace

void start(const QString &folder)
{
    QMutexLocker locked(&lock);
    logFile = QDir(folder).filePath(fileName);
    if (!installed) {
        previousHandler = qInstallMessageHandler(handleMessage);
        installed = true;
    }
}

void stop()
{
    QMutexLocker locked(&lock);
    logFile.clear();
}

void logFailure(const QString &headline, const std::exception &error)
{
    QString line = headline;
    // A DbError is checked first so that its statement and engine status are logged as well.
    if (const auto *dbError = dynamic_cast<const DbError *>(&error)) {
        line += QStringLiteral(" | ") + oneLine(dbError->message());
        if (!dbError->statement().isEmpty())
            line += QStringLiteral(" | statement: ") + oneLine(dbError->statement());
        if (!dbError->status().isEmpty())
            line += QStringLiteral(" | ") + dbError->status().describe();
    } else if (dynamic_cast<const std::bad_alloc *>(&error)) {
        line += QStringLiteral(" | out of memory");
    } else {
        line += QStringLiteral(" | ") + oneLine(QString::fromUtf8(error.what()));
    }
    qCWarning(failureLog, "%s", qUtf8Printable(line));
}

void append(const QString &file, const QString &line, qint64 limit)
{
    QString text = line;
    // The engine password is masked before the line reaches the disk.
    text.replace(QString::fromUtf16(Firebird::password), QStringLiteral("***"));
    const QByteArray bytes = text.toUtf8() + '\n';

    const qint64 size = QFileInfo(file).size();
    // With keptParts 3, part .3 is removed, .2 becomes .3, .1 becomes .2 and the current file
    // becomes .1; a fresh file is then opened. A missing or empty file is never rotated, so one
    // oversized line is still written.
    if (size > 0 && size + bytes.size() > limit) {
        QFile::remove(part(file, keptParts));
        for (int number = keptParts - 1; number >= 1; --number)
            QFile::rename(part(file, number), part(file, number + 1));
        QFile::rename(file, part(file, 1));
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a log that cannot be written must not stop the program
    PrivateFiles::makePrivate(file);
    out.write(bytes);
}

} // namespace ErrorLog

} // namespace Ferolin
