#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace Ferolin::StartProbe {

// For the start-up benchmark, which starts the program as a user would and
// cannot see inside it: with FEROLIN_START_PROBE set in the environment,
// the event loop is pinged from a thread of its own every 2 ms from now on.
// The first answer is the moment the window became usable; each milestone is
// timed when its test first holds (checked at every answer), and the
// longest wait for an answer from then until the last milestone is kept.
// Then one line goes to standard output, every moment on CLOCK_MONOTONIC in
// nanoseconds (comparable with the starting process's clock):
//   start-probe usable=NS [NAME=NS]... stall-ms=MS rss-kb=KB peak-kb=KB
// and the event loop ends. Without the variable nothing happens.
bool requested();

using Milestone = std::pair<QString, std::function<bool()>>;
void watch(QObject *receiver, const QList<Milestone> &milestones = {});

// CLOCK_MONOTONIC now, in nanoseconds.
qint64 monotonicNs();

} // namespace Ferolin::StartProbe
