#include "player/alsa_image_feed.h"

#include <alsa/asoundlib.h>

#include "player/alsa_device.h"
#include "player/posix_clock.h"
#include "synth/sample_rate.h"

namespace {

// The longest single wait of the thread.
constexpr int waitMilliseconds = 20;
// How far a guarded feed may run ahead of the time since start. A sound
// card paces the feed itself; this bound keeps devices that take data
// faster than real time at the pace of the sound.
constexpr std::uint64_t aheadMilliseconds = 50;

}  // namespace

bool AlsaImageFeed::start(const std::int16_t* samples, std::size_t count, const std::atomic<std::uint32_t>& rendered)
{
    stop();
    snd_pcm_t* pcm = openAlsaDevice(1);
    if (pcm == nullptr) {
        return false;
    }
    pcm_ = pcm;
    samples_ = samples;
    count_ = count;
    rendered_ = &rendered;
    startTime_ = monotonicMilliseconds();
    stopRequested_ = false;
    if (pthread_create(&thread_, nullptr, &AlsaImageFeed::run, this) != 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return false;
    }
    return true;
}

void AlsaImageFeed::stop()
{
    if (pcm_ == nullptr) {
        return;
    }
    stopRequested_ = true;
    pthread_join(thread_, nullptr);
#if VORNEL_ALSA_GUARDED_FEED
    closeAlsaDevice(pcm_);
#else
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
#endif
    pcm_ = nullptr;
}

void* AlsaImageFeed::run(void* feed)
{
    static_cast<AlsaImageFeed*>(feed)->feed();
    return nullptr;
}

std::size_t AlsaImageFeed::framesAllowedNow() const
{
    // Acquire: the samples below the count are in the image before they
    // are read.
    std::size_t limit = rendered_->load(std::memory_order_acquire);
#if VORNEL_ALSA_GUARDED_FEED
    // The unsigned difference survives the clock's wrap.
    const std::uint32_t elapsed = monotonicMilliseconds() - startTime_;
    const std::uint64_t paced = (elapsed + aheadMilliseconds) * sampleRate / 1000;
    limit = paced < limit ? static_cast<std::size_t>(paced) : limit;
#endif
    return limit < count_ ? limit : count_;
}

void AlsaImageFeed::feed()
{
    std::size_t written = 0;
    while (!stopRequested_ && written < count_) {
        const std::size_t limit = framesAllowedNow();
        if (written >= limit) {
            sleepMilliseconds(waitMilliseconds / 4);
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
