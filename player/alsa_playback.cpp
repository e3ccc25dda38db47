#include "player/alsa_playback.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "player/alsa_device.h"
#include "synth/sample_rate.h"

namespace {

// How far the stream may run ahead of the time since start. A sound card
// paces the stream itself; this bound keeps devices that take data faster
// than real time (a file, a null device) at the pace of the sound. Either
// way the stream waits for samples not rendered yet.
constexpr std::int64_t aheadMilliseconds = 50;
// The longest single wait of the streaming thread.
constexpr int waitMilliseconds = 20;

}  // namespace

AlsaPlayback::~AlsaPlayback() { stop(); }

bool AlsaPlayback::start(const std::int16_t* samples, std::size_t count, const std::atomic<std::uint32_t>& rendered)
{
    stop();
    snd_pcm_t* pcm = openAlsaDevice();
    if (pcm == nullptr) {
        return false;
    }
    pcm_ = pcm;
    samples_ = samples;
    count_ = count;
    rendered_ = &rendered;
    startTime_ = std::chrono::steady_clock::now();
    stopRequested_ = false;
    thread_ = std::thread(&AlsaPlayback::stream, this);
    return true;
}

void AlsaPlayback::stop()
{
    if (pcm_ == nullptr) {
        return;
    }
    stopRequested_ = true;
    thread_.join();
    closeAlsaDevice(pcm_);
    pcm_ = nullptr;
}

std::size_t AlsaPlayback::framesAllowedNow() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - startTime_).count();
    const auto allowed = static_cast<std::uint64_t>(elapsed + aheadMilliseconds) * sampleRate / 1000;
    // Acquire: the samples below the count are in the image before they
    // are read.
    const std::uint64_t rendered = rendered_->load(std::memory_order_acquire);
    return static_cast<std::size_t>(std::min<std::uint64_t>({allowed, rendered, count_}));
}

void AlsaPlayback::stream()
{
    std::size_t written = 0;
    while (!stopRequested_ && written < count_) {
        const std::size_t limit = framesAllowedNow();
        if (written >= limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMilliseconds / 2));
            continue;
        }
        if (!writeAlsaFrames(pcm_, samples_, written, limit, waitMilliseconds)) {
            return;
        }
    }
    // A device starts once its buffer is full; a short or last stretch that
    // does not fill it must be started by hand.
    if (!stopRequested_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
        snd_pcm_start(pcm_);
    }
}
