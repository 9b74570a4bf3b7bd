#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace Ferolin {

class DataSet;
class DataSource;

// The link between one control and one column of a data source, composed into
// every data-aware edit. It shows the current record's value and writes what
// the user changes.
//
// Values loaded from the data must never come back as edits: the control's
// change signals fire for programmatic changes too, so every load runs under a
// guard during which write() does nothing. The opposite echo is guarded as
// well: while the control writes, the notifications its own write causes
// (the dataset entering edit or insert state, the value changing) do not load
// the value back into it, which would overwrite what the user is typing.
class DataBinding : public QObject
{
    Q_OBJECT

public:
    // Shows a value in the control; null means empty.
    using Loader = std::function<void(const QVariant &value)>;

    DataBinding(QObject *control, Loader loader);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    DataSet *dataSet() const;

    // Matched without regard to case.
    void setColumn(const QString &column);
    QString column() const { return m_column; }

    // The source has an open dataset with the column.
    bool isAvailable() const;
    // The current record's value; null when there is none or the binding is
    // not available.
    QVariant value() const;

    // Shows the current value in the control again.
    void reload();
    bool isLoading() const { return m_loading; }

    // The control's contents changed to value. Ignored while loading;
    // otherwise starts the edit of the record (insert on an empty dataset)
    // and writes the value. When the binding is not available, or the data
    // layer refuses (reported through ControlErrors), the control is put back
    // to the data's value.
    void write(const QVariant &value);

private:
    int columnIndex() const;
    void rebind();
    void reloadUnlessWriting();
    void revertLater();

    Loader m_loader;
    QPointer<DataSource> m_source;
    QString m_column;
    QList<QMetaObject::Connection> m_connections;
    bool m_loading = false;
    bool m_writing = false;
    bool m_revertPending = false;
};

} // namespace Ferolin
