#pragma once

#include <QString>
#include <QVariant>

namespace Ferolin {

// A stored value as text: a null is no text (QVariant's own text of a null
// is empty too, but of a null date or number it is not always).
inline QString storedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace Ferolin
