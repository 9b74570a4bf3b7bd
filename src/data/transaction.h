#pragma once

namespace Ferolin {

class Connection;

// A scoped transaction on one connection: every statement of the connection
// inside the scope (Connection::run, execute, insertReturning, nextValue and
// every dataset's open, post and delete) joins it, and its changes reach the
// file together at commit() or not at all.
//
//     Transaction transaction(ndb.ZConnection1);
//     ndb.tklasy->applyUpdates();
//     ndb.ZConnection1->execute(QStringLiteral("delete from planl where idp = ?"), {id});
//     transaction.commit();
//
// - Leaving the scope without commit() (an exception, an early return) rolls
//   the transaction back. A failed commit rolls back too, and throws DbError.
// - After a rollback every dataset of the connection that was opened, edited,
//   inserted into, posted or deleted from inside the transaction is put back
//   as it was when the transaction first touched it: its statement, rows,
//   current record, and a record it was editing with the values typed. A
//   dialog whose OK failed so stays open on exactly what the user typed, and
//   memory agrees with the file.
// - Generator values drawn inside are not given back: the engine never
//   rolls a generator back, and a gap in the keys harms nothing.
// - A Transaction opened while another is open on the same connection joins
//   it: only the outermost one commits. If an inner one ends without commit()
//   the whole transaction is rolled back at once, the outer commit() then
//   throws, and any statement in between is refused.
// - One connection, one file. An operation over both files opens one
//   Transaction per connection, commits the one whose leftovers would hurt
//   more first, and says at the call what remains if the second commit fails.
//
// The guard belongs to the stack; it is not copied or kept.
class Transaction
{
public:
    explicit Transaction(Connection *connection);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits (the outermost guard) or hands over to the enclosing one.
    // Throws DbError when the engine refuses the commit or the transaction was
    // already rolled back; nothing is in the file then.
    void commit();

private:
    Connection *m_connection;
    bool m_outermost;
    bool m_finished = false;
};

} // namespace Ferolin
