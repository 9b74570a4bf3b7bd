#include "firebirdenv.h"

#include <QDir>

#include <unistd.h>

namespace Ferolin::Firebird {

void prepareEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString lockDir = QDir::tempPath() + QStringLiteral("/ferolin-firebird-%1").arg(::getuid());
    QDir().mkpath(lockDir);
    QFile::setPermissions(lockDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
}

} // namespace Ferolin::Firebird
