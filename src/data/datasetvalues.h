#pragma once

#include <QVariant>

namespace Ferolin {

// What a value is to the dataset layer: null (an invalid QVariant), an
// integer, a text, a day or a day and time.

// An integer of any width.
bool isInteger(const QVariant &value);

// Equal values for a search or a link: integers compare as numbers whatever
// their width, everything else as text. Null equals nothing, not even null.
bool sameValue(const QVariant &a, const QVariant &b);

// Null in any form becomes the one null value of the dataset layer, so that
// memory holds what the driver writes: it sends a null QString (which a Qt 6
// QVariant does not call null) and an invalid date as NULL. An empty text
// stays an empty text.
QVariant normalized(const QVariant &value);

} // namespace Ferolin
