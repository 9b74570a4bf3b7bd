#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace Ferolin {

// One fetched row, its values packed one after another into a single shared
// byte array: a tag byte per value, then the value (a number, a day, a
// length-prefixed UTF-16 text). Tens of thousands of rows then cost about
// their text and a few bytes a value, instead of a QVariant and a separate
// string allocation for each value.
class PackedRow
{
public:
    PackedRow() = default;
    explicit PackedRow(const QList<QVariant> &values);

    int count() const;
    QVariant value(int column) const;
    QList<QVariant> values() const;

    // The bytes the row holds, for measuring.
    qsizetype byteSize() const { return m_data.size(); }

    // Builds a row value by value, for fetching without a list in between.
    class Builder
    {
    public:
        explicit Builder(qsizetype reserve = 128) { m_data.reserve(reserve); }
        void add(const QVariant &value);
        PackedRow take();

    private:
        QByteArray m_data;
    };

private:
    explicit PackedRow(QByteArray data)
        : m_data(std::move(data))
    {}

    QByteArray m_data;
};

} // namespace Ferolin
