#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// A second thread that runs one job at a time while its owner works on
// something else, and that the owner then waits for. Started on first use
// and ended by the destructor. Neither side spins: a side with nothing to do
// sleeps until the other wakes it, so jobs are best made long (the renderer
// hands over many rows at once).
class HelperThread {
public:
    HelperThread() = default;
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts job(context) on the helper thread; false when no thread could
    // be started (the caller then does the job's work itself).
    bool start(void (*job)(void*), void* context);
    // Returns once the job started last has finished (never throws, so an
    // owner may wait while it unwinds).
    void wait();
    // After wait(): throws on the owner's thread what the job threw, if it
    // ended by an exception (memory ran out), once.
    void rethrowFailure();

private:
    void loop();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    std::exception_ptr failure_;
    bool busy_ = false;
    bool stopping_ = false;
};
