#pragma once

// "Today" fixed for the length of a test's scope, so that due dates, overdue
// loans and the school year come out the same on any day the tests run.

#include "loans.h"

#include <QDate>

struct FixedToday
{
    explicit FixedToday(const QDate &day) { Ferolin::Loans::setToday(day); }
    ~FixedToday() { Ferolin::Loans::setToday({}); }

    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;
};
