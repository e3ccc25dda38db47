/*
 * The two threads share these counters under one mutex. Each change goes through tell, which wakes
 * every waiter, and each wait rechecks its condition under the lock.
 */
#include "sequencer/run_progress.h"

void RunProgress::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    planned_ = 0;
    rendered_ = 0;
    failed_ = false;
    planningDone_ = false;
}

void RunProgress::planned(std::uint32_t rows)
{
    tell([&] { planned_ = rows; });
}

void RunProgress::planningDone()
{
    tell([&] { planningDone_ = true; });
}

bool RunProgress::waitRendered(std::uint32_t row)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Rows count from 0, so row r is rendered once rendered_ > r; it still returns true if that
    // holds alongside a failure.
    changed_.wait(lock, [&] { return rendered_ > row || failed_; });
    return rendered_ > row;
}

bool RunProgress::waitPlanned(std::uint32_t row)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Row r is planned once planned_ > r; planningDone only ends the wait.
    changed_.wait(lock, [&] { return planned_ > row || planningDone_; });
    return planned_ > row;
}

void RunProgress::rendered(std::uint32_t rows)
{
    tell([&] { rendered_ = rows; });
}

void RunProgress::failed()
{
    tell([&] { failed_ = true; });
}
