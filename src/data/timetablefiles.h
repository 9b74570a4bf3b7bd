#pragma once

#include <QString>
#include <QVariant>

namespace Ferolin {

// Each class's timetable is a file of its own in this folder of the
// installation, named by the class's key.
inline const QString timetableFolder = QStringLiteral("plany");

// The timetable file of a class; programFolder ends with a separator.
inline QString timetableFile(const QString &programFolder, const QVariant &classId)
{
    return programFolder + timetableFolder + QLatin1Char('/') + QString::number(classId.toLongLong());
}

} // namespace Ferolin
