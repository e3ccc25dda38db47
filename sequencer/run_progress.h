#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the two threads of a run of planned rows tell each other: the owner,
// how many rows it has planned (the helper may render those) and that no
// more come; the helper, how many it has rendered, or that one of its rows
// failed. Each side waits for the other only where it needs the other's row.
class RunProgress {
public:
    // A new run: nothing planned or rendered.
    void start();

    // The owner's side.
    void planned(std::uint32_t rows);
    void planningDone();
    // Waits until the helper has rendered row `row` (from 0); false when one
    // of the helper's rows failed first.
    bool waitRendered(std::uint32_t row);

    // The helper's side.
    // Waits until row `row` is planned; false when planning has ended
    // without it.
    bool waitPlanned(std::uint32_t row);
    void rendered(std::uint32_t rows);
    void failed();

private:
    // Makes the change under the lock, then wakes the other side.
    template <class Change>
    void tell(Change change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t planned_ = 0;
    std::uint32_t rendered_ = 0;
    bool failed_ = false;
    bool planningDone_ = false;
};
