#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Ferolin {

// The named parameters of an SQL text (":nazwa"), found outside quoted
// strings and comments, and the text rewritten with positional "?" in their
// place. Qt's own rewrite matches names case-sensitively, breaks on names with
// Polish letters and silently binds an unknown name as NULL; this one matches
// names without regard to case, as the program spells them.
struct ParsedSql
{
    QString positional;  // the statement with ? for every parameter
    QStringList names;   // each occurrence's name, upper case, in order
};

ParsedSql parseParameters(const QString &sql);

// The table a "select ... from TABLE ..." statement reads, as written.
QString tableOfSelect(const QString &sql);

} // namespace Ferolin
