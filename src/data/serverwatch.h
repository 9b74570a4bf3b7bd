#pragma once

#include <QString>

namespace Ferolin {

// The watch over the calls to a database server that the window's thread
// makes where it stands (opening a list, reading it again, subscribing to
// another computer's changes, detaching at the end): a server whose process
// is stopped, or whose cable is pulled, sends no reset, and such a call
// would wait for as long as the system keeps the connection, the window
// frozen. No call site has to take part: a thread of the watch notices that
// the window's thread has not come back to its event loop for a while
// (stalledAfter) while the program has server attachments, and asks each of
// their servers for a reply on its own (ServerProbe::askHere, a connection
// of its own). Only a server that does not answer within answerWait has the
// client's end of its attachments closed (as "Przerwij" closes a call's), so
// that the call waiting on it returns at once with a network error, which
// the lost-connection path handles (the foot line, connecting again later,
// what was typed kept). A server that answers, however long its query
// takes, is never cut.
//
// Thread safety: one lock guards the attachments, the count of calls under
// way and the cuts. An attachment is closed only under that lock, after the
// window's thread was found still away once the servers had been asked, and
// never while a ServerCall is under way (the window's thread then goes on
// with its events, and the call has its own way out, the user's): callBegins()
// takes the same lock, so a call that starts after the servers were asked
// holds the cut off. Closing the client's end is the client library's own
// way of cutting a call from another thread (fb_cancel_operation, which it
// makes safe against the call it interrupts). An attachment is forgotten
// (detached()) only after its close has returned; until then a cut reaches a
// handle the library still knows, or one it has just let go of, which it
// refuses as unknown (its handles are numbered afresh, never reused).
class ServerWatch
{
public:
    // Starts the watch in a program with windows, on the window's thread;
    // again, nothing. Before it, attachments are only counted.
    static void start();
    // For tests: how long the window's thread may stay away, and how long a
    // server has to answer, in milliseconds.
    static void setTimes(int stalledAfter, int answerWait);
    static int stalledAfter();
    static int answerWait();

    // A connection's attachment to the server at host:port, made on any
    // thread; and its end, told once the attachment is closed.
    static void attached(quint64 attachment, const QString &host, int port);
    static void detached(quint64 attachment);
    // Closes the client's end of every attachment to host:port, as the watch
    // does, for a server found silent by other means (an idle computer's
    // question that was never answered); not while a ServerCall is under way.
    static void cutServer(const QString &host, int port);
    // Whether the watch closed the attachment because its server stopped
    // answering.
    static bool wasCut(quint64 attachment);
    // How many times a server was asked and answered while the window's
    // thread was away: for tests that a slow call was looked at and left.
    static int answersSeen();

    // A ServerCall under way on the window's thread (see above).
    static void callBegins();
    static void callEnds();
};

} // namespace Ferolin
