/*
 * Runs one job at a time on a worker thread started on first use. A single mutex and condition
 * variable carry both directions: start() sets the job and busy_, loop() runs the job and clears
 * busy_, and wait() sleeps until busy_ is false. A thrown exception is stored for
 * rethrowFailure().
 */
#include "sequencer/helper_thread.h"

#include <system_error>
#include <utility>

HelperThread::~HelperThread()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting stopping_ under the lock means the loop cannot miss the wake-up between checking
        // its predicate and sleeping.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool HelperThread::start(void (*job)(void*), void* context)
{
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        context_ = context;
        // A failure that was never rethrown is dropped here.
        failure_ = nullptr;
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

void HelperThread::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void HelperThread::rethrowFailure()
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void HelperThread::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (stopping_) {
            return;
        }
        // The lock is released while the job runs, so the owner can block in wait() meanwhile.
        lock.unlock();
        // A job that throws ends; what it threw waits for the owner.
        std::exception_ptr failure;
        try {
            job_(context_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        busy_ = false;
        changed_.notify_all();
    }
}
