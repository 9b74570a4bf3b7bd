#pragma once

#include <functional>

namespace Ferolin {

// SIGTERM, SIGINT and SIGHUP end the program in order: the event loops are
// left and the databases closed as when the main window closes.
//
// The embedded Firebird engine would otherwise take these signals over and
// only shut down its own connections, and a signal landing on one of its
// threads can leave a later detach spinning. So the signals are blocked in
// every thread (call this first in main, before any thread exists, so that
// all threads inherit the mask) and taken by one thread of our own.
void quitOnTerminationSignals();

// What the program does on such a signal, on the user-interface thread; by
// default it leaves the event loops. Set it before the event loop starts.
void setTerminationHandler(std::function<void()> handler);

// Whether such a signal has come: start-up checks it before entering the
// event loop, which a quit before it would not end.
bool terminationRequested();

} // namespace Ferolin
