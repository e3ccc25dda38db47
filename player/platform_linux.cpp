#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <thread>

#include "player/alsa_image_feed.h"
#include "player/alsa_stream.h"
#include "player/memory_budget.h"
#include "player/posix_clock.h"
#include "player/system_platform.h"
#include "player/terminal_keys.h"

namespace {

// Sound through ALSA, keys from the terminal, and a clean way out on
// Ctrl-C (and on the other signals that end a program from its terminal):
// the sound is stopped, the terminal restored, and the program exits with
// 128 + the signal number, 130 for Ctrl-C.
class LinuxPlatform final : public Platform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    bool startPlayback(const std::uint8_t* image, std::size_t size,
                       const std::atomic<std::uint32_t>& rendered) override;
    void stopPlayback() override;
    std::uint32_t milliseconds() override { return monotonicMilliseconds(); }
    void pause(std::uint32_t ms) override { sleepMilliseconds(ms); }
    bool escapePressed() override { return keys_.escapePressed(); }
    std::unique_ptr<SoundStream> openStream(unsigned channels) override { return AlsaStream::open(channels); }
    KeyPress nextKey() override { return keys_.nextKey(); }
    std::uint64_t memoryAvailable() override { return systemMemoryAvailable(); }

private:
    void watchSignals();

    sigset_t watched_{};
    std::mutex soundLock_;
    AlsaImageFeed sound_;
    TerminalKeys keys_;
    std::thread signalWatcher_;
};

// Tells the signal watcher to finish; it is never an interruption.
constexpr int watcherQuit = SIGUSR1;

TerminalKeys* restoreOnTerminate = nullptr;

LinuxPlatform::LinuxPlatform()
{
    // Signals are taken by one thread with sigwait, where stopping the
    // sound and exiting are safe. They are blocked here, before any other
    // thread starts, so that every later thread inherits the block.
    sigemptyset(&watched_);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, watcherQuit}) {
        sigaddset(&watched_, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
    signalWatcher_ = std::thread(&LinuxPlatform::watchSignals, this);

    restoreOnTerminate = &keys_;
    std::set_terminate([] {
        if (restoreOnTerminate != nullptr) {
            restoreOnTerminate->restore();
        }
        std::abort();
    });
}

LinuxPlatform::~LinuxPlatform()
{
    pthread_kill(signalWatcher_.native_handle(), watcherQuit);
    signalWatcher_.join();
    stopPlayback();
    restoreOnTerminate = nullptr;
    keys_.restore();
    pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
}

void LinuxPlatform::watchSignals()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&watched_, &signal) != 0) {
            continue;
        }
        if (signal == watcherQuit) {
            return;
        }
        // The lock is kept to the end, so the main thread cannot start the
        // sound again meanwhile.
        soundLock_.lock();
        sound_.stop();
        keys_.restore();
        _exit(128 + signal);
    }
}

bool LinuxPlatform::startPlayback(const std::uint8_t* image, std::size_t size,
                                  const std::atomic<std::uint32_t>& rendered)
{
    // The samples follow the 44-byte header; the image is laid out as
    // 16-bit values by the player.
    constexpr std::size_t headerSize = 44;
    if (size < headerSize) {
        return false;
    }
    const std::lock_guard<std::mutex> guard(soundLock_);
    return sound_.start(reinterpret_cast<const std::int16_t*>(image + headerSize), (size - headerSize) / 2, rendered);
}

void LinuxPlatform::stopPlayback()
{
    const std::lock_guard<std::mutex> guard(soundLock_);
    sound_.stop();
}

}  // namespace

std::unique_ptr<Platform> createSystemPlatform() { return std::make_unique<LinuxPlatform>(); }
