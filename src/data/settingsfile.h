#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace Ferolin {

// Writes values into an INI settings file and makes sure they reached the
// disk: a folder or a file the user may not write to would otherwise lose
// them without a word. Throws std::runtime_error with a Polish message naming
// the file when they were not written. A group named in replacedGroup loses
// every key it held before the values are written.
void writeSettings(const QString &file, const QList<std::pair<QString, QVariant>> &values,
                   const QString &replacedGroup = QString());

} // namespace Ferolin
