#pragma once

// Small helpers for the tests of the data layer and what stands on it.

#include "dberror.h"

#include <QString>

#include <functional>

// The message of the DbError that action throws; empty when it throws none.
inline QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Ferolin::DbError &error) {
        return error.message();
    }
    return {};
}
