#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A second thread that runs one job at a time while its owner works on
// something else, and that the owner then waits for. Started on first use
// and ended by the destructor. Jobs come often and are short (a row of a
// song), so both sides spin a little before they sleep: waking a sleeping
// thread takes longer than the wait usually lasts.
class HelperThread {
public:
    HelperThread() = default;
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts job(context) on the helper thread; false when no thread could
    // be started (the caller then runs the job itself).
    bool start(void (*job)(void*), void* context);
    // Returns once the job started last has finished.
    void wait();

private:
    void loop();
    // Spins while `busy_` is `value`, for a short while; true when it
    // changed meanwhile.
    bool spinWhile(bool value);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> busy_{false};
    bool stopping_ = false;
};
