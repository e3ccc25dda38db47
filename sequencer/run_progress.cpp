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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        planned_ = rows;
    }
    changed_.notify_all();
}

void RunProgress::planningDone()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        planningDone_ = true;
    }
    changed_.notify_all();
}

bool RunProgress::waitRendered(std::uint32_t row)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return rendered_ > row || failed_; });
    return rendered_ > row;
}

bool RunProgress::waitPlanned(std::uint32_t row)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return planned_ > row || planningDone_; });
    return planned_ > row;
}

void RunProgress::rendered(std::uint32_t rows)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rendered_ = rows;
    }
    changed_.notify_all();
}

void RunProgress::failed()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    changed_.notify_all();
}
