#include "sequencer/helper_thread.h"

#include <chrono>
#include <system_error>

namespace {

// How long a side spins before it sleeps.
constexpr std::chrono::microseconds spinTime{300};

}  // namespace

HelperThread::~HelperThread()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool HelperThread::spinWhile(bool value)
{
    const auto until = std::chrono::steady_clock::now() + spinTime;
    while (busy_.load(std::memory_order_acquire) == value) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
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
        busy_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    return true;
}

void HelperThread::wait()
{
    if (spinWhile(true)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
}

void HelperThread::loop()
{
    for (;;) {
        // A new job usually comes soon after the last one ended.
        spinWhile(false);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) || stopping_; });
        if (stopping_) {
            return;
        }
        void (*job)(void*) = job_;
        void* context = context_;
        lock.unlock();
        job(context);
        lock.lock();
        busy_.store(false, std::memory_order_release);
        changed_.notify_all();
    }
}
