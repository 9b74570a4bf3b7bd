/*
 * Packs a row of QVariants into one byte array, each value a one-byte tag followed by its payload.
 * Integers, days and reals take eight bytes; date-times take a day, milliseconds and a time spec;
 * texts take a length and UTF-16 units; any other type goes through QDataStream. Builder appends
 * values and hands the bytes out while reusing its buffer. Reading walks the buffer with skip() up
 * to the wanted column, so value() and integer() cost time in proportion to the column's position,
 * and values() reads the whole row in one pass.
 */
#include "packedrow.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>

#include <cstring>

namespace Ferolin {

namespace {

// Each value starts with one of these tags; add, skip and read must agree on the payload that
// follows each one.
enum Tag : char { Null, Integer, Text, Day, DayTime, Real, Other };

template<typename T>
void put(QByteArray &data, T value)
{
    // The value's bytes are copied in host order; get reads them back with memcpy, which needs no
    // alignment of the cursor.
    data.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template<typename T>
T get(const char *&cursor)
{
    T value;
    std::memcpy(&value, cursor, sizeof value);
    cursor += sizeof value;
    return value;
}

// Moves the cursor past one value.
void skip(const char *&cursor)
{
    // The tag is consumed first, and the payload sizes mirror what Builder::add writes. Example: a
    // three-unit text takes 1 + 4 + 6 bytes.
    switch (*cursor++) {
    case Null:
        break;
    case Integer:
    case Day:
    case Real:
        cursor += sizeof(qint64);
        break;
    case DayTime:
        cursor += sizeof(qint64) + sizeof(qint32) + sizeof(char);
        break;
    case Text:
        cursor += get<qint32>(cursor) * qsizetype(sizeof(char16_t));
        break;
    case Other:
        cursor += get<qint32>(cursor);
        break;
    }
}

QVariant read(const char *cursor)
{
    switch (*cursor++) {
    case Integer:
        return get<qint64>(cursor);
    case Day:
        return QDate::fromJulianDay(get<qint64>(cursor));
    case Real:
        return get<double>(cursor);
    case DayTime: {
        const QDate day = QDate::fromJulianDay(get<qint64>(cursor));
        const QTime time = QTime::fromMSecsSinceStartOfDay(get<qint32>(cursor));
        const auto timeSpec = Qt::TimeSpec(get<char>(cursor));
        return QDateTime(day, time, timeSpec);
    }
    case Text: {
        const qint32 length = get<qint32>(cursor);
        // The characters are copied out of the buffer into the new QString.
        return QString(reinterpret_cast<const QChar *>(cursor), length);
    }
    case Other: {
        const qint32 length = get<qint32>(cursor);
        // fromRawData does not copy, and the stream reads only within this value's stored length.
        QDataStream stream(QByteArray::fromRawData(cursor, length));
        QVariant value;
        stream >> value;
        return value;
    }
    default:
        return {};
    }
}

} // namespace

PackedRow::PackedRow(const QList<QVariant> &values)
{
    Builder builder;
    for (const QVariant &value : values)
        builder.add(value);
    *this = builder.take();
}

void PackedRow::Builder::add(const QVariant &value)
{
    if (value.isNull()) {
        m_data.append(char(Null));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers come back as the type they went in as when it is int.
        m_data.append(char(Integer));
        put<qint64>(m_data, value.toLongLong());
        break;
    case QMetaType::QString: {
        const QString text = value.toString();
        m_data.append(char(Text));
        // The length counts UTF-16 units, not bytes; the byte count is that length times two.
        put<qint32>(m_data, qint32(text.size()));
        m_data.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        break;
    }
    case QMetaType::QDate:
        m_data.append(char(Day));
        put<qint64>(m_data, value.toDate().toJulianDay());
        break;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        m_data.append(char(DayTime));
        put<qint64>(m_data, dateTime.date().toJulianDay());
        put<qint32>(m_data, dateTime.time().msecsSinceStartOfDay());
        // Only the time spec is stored, so a date-time's offset or time zone is not carried.
        put<char>(m_data, char(dateTime.timeSpec()));
        break;
    }
    case QMetaType::Double:
        m_data.append(char(Real));
        put<double>(m_data, value.toDouble());
        break;
    default: {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The byte count goes in front so that skip can step over the value without reading it.
        stream << value;
        m_data.append(char(Other));
        put<qint32>(m_data, qint32(bytes.size()));
        m_data.append(bytes);
        break;
    }
    }
}

PackedRow PackedRow::Builder::take()
{
    // An exact copy: the builder keeps its capacity for the next row.
    PackedRow row(QByteArray(m_data.constData(), m_data.size()));
    m_data.resize(0);
    return row;
}

int PackedRow::count() const
{
    // The number of values is not stored, so it is counted by skipping each one.
    int count = 0;
    const char *cursor = m_data.constData();
    const char *end = cursor + m_data.size();
    while (cursor < end) {
        skip(cursor);
        ++count;
    }
    return count;
}

QVariant PackedRow::value(int column) const
{
    const char *cursor = m_data.constData();
    const char *end = cursor + m_data.size();
    for (int i = 0; i < column && cursor < end; ++i)
        skip(cursor);
    // A column past the end gives a null QVariant, just as a stored null does.
    return cursor < end ? read(cursor) : QVariant();
}

std::optional<qint64> PackedRow::integer(int column) const
{
    const char *cursor = m_data.constData();
    const char *end = cursor + m_data.size();
    for (int i = 0; i < column && cursor < end; ++i)
        skip(cursor);
    // Only a value stored with the Integer tag answers; null, text or a double give none, and
    // Match then falls back to value().
    if (cursor >= end || *cursor != Integer)
        return std::nullopt;
    ++cursor;
    return get<qint64>(cursor);
}

QList<QVariant> PackedRow::values() const
{
    QList<QVariant> values;
    const char *cursor = m_data.constData();
    const char *end = cursor + m_data.size();
    while (cursor < end) {
        // read takes the cursor by value, so skip then moves past that same value.
        values.append(read(cursor));
        skip(cursor);
    }
    return values;
}

} // namespace Ferolin
