// The size-first players' Linux: the image played through ALSA by a feed
// that waits for the rendering, the monotonic clock, Escape from the
// terminal, and on Ctrl-C (and the other signals that end a program from
// its terminal) the terminal put back and an exit with 128 + the signal
// number, 130 for Ctrl-C.
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "player/alsa_image_feed.h"
#include "player/posix_clock.h"
#include "player/system_platform.h"
#include "player/terminal_keys.h"
#include "player/tiny_runtime.h"
#include "player/wav_header.h"

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

TerminalKeys* restoreOnSignal = nullptr;

// Putting the terminal back and _exit are safe in a signal handler; the
// system ends the sound with the process.
void endOnSignal(int signal)
{
    if (restoreOnSignal != nullptr) {
        restoreOnSignal->restore();
    }
    _exit(128 + signal);
}

class TinyLinuxPlatform final : public PlaybackPlatform {
public:
    TinyLinuxPlatform()
    {
        restoreOnSignal = &keys_;
        struct sigaction action {};
        action.sa_handler = endOnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : endingSignals) {
            sigaction(signal, &action, nullptr);
        }
    }

    ~TinyLinuxPlatform() override
    {
        for (int signal : endingSignals) {
            ::signal(signal, SIG_DFL);
        }
        feed_.stop();
        restoreOnSignal = nullptr;
    }

    // The samples follow the header; the player lays the image out as
    // 16-bit values.
    bool startPlayback(const std::uint8_t* image, std::size_t size,
                       const std::atomic<std::uint32_t>& rendered) override
    {
        return size >= wavHeaderSize && feed_.start(reinterpret_cast<const std::int16_t*>(image + wavHeaderSize),
                                                    (size - wavHeaderSize) / 2, rendered);
    }

    void stopPlayback() override { feed_.stop(); }
    std::uint32_t milliseconds() override { return monotonicMilliseconds(); }
    void pause(std::uint32_t ms) override { sleepMilliseconds(ms); }
    bool escapePressed() override { return keys_.escapePressed(); }

private:
    TerminalKeys keys_;
    AlsaImageFeed feed_;
};

}  // namespace

std::unique_ptr<PlaybackPlatform> createPlaybackPlatform() { return std::make_unique<TinyLinuxPlatform>(); }

int main() { return playEmbeddedSong(); }
