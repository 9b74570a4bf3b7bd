/*
 * Classifies, compares and cleans dataset values. isInteger picks out the integer metatypes so
 * that sameValue can compare integers of any width as numbers. normalized folds every null form
 * into one invalid QVariant.
 */
#include "datasetvalues.h"

#include <QDate>
#include <QDateTime>

namespace Ferolin {

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return false;
    // For example, an Int 5 and a LongLong 5 compare as 5 == 5, while an Int 5 and a QString "5"
    // fall through to text and also match.
    if (isInteger(a) && isInteger(b))
        return a.toLongLong() == b.toLongLong();
    return a.toString() == b.toString();
}

QVariant normalized(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull() ? QVariant() : value;
    case QMetaType::QByteArray:
        return value.toByteArray().isNull() ? QVariant() : value;
    case QMetaType::QDate:
        // An invalid date, date-time or time becomes null, as the driver writes it.
        return value.toDate().isValid() ? value : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? value : QVariant();
    case QMetaType::QTime:
        return value.toTime().isValid() ? value : QVariant();
    default:
        return value;
    }
}

} // namespace Ferolin
