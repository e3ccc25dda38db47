#include "player/alsa_image_feed.h"

#include <alsa/asoundlib.h>

#include <cerrno>

#include "player/alsa_device.h"
#include "player/posix_clock.h"

namespace {

// The longest single wait of the thread.
constexpr int waitMilliseconds = 20;

}  // namespace

bool AlsaImageFeed::start(const std::int16_t* samples, std::size_t count)
{
    stop();
    snd_pcm_t* pcm = openAlsaDevice();
    if (pcm == nullptr) {
        return false;
    }
    pcm_ = pcm;
    samples_ = samples;
    count_ = count;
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
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void* AlsaImageFeed::run(void* feed)
{
    static_cast<AlsaImageFeed*>(feed)->feed();
    return nullptr;
}

bool AlsaImageFeed::writeFrames(std::size_t& written, std::size_t limit)
{
    const int ready = snd_pcm_wait(pcm_, waitMilliseconds);
    if (ready < 0) {
        // An underrun or a suspend; recover puts the device back in order.
        return snd_pcm_recover(pcm_, ready, 1) >= 0;
    }
    const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
    if (room < 0) {
        return snd_pcm_recover(pcm_, static_cast<int>(room), 1) >= 0;
    }
    const std::size_t frames = static_cast<std::size_t>(room) < limit - written ? static_cast<std::size_t>(room)
                                                                                 : limit - written;
    if (frames == 0) {
        return true;
    }
    const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples_ + written, frames);
    if (done == -EAGAIN) {
        return true;
    }
    if (done < 0) {
        return snd_pcm_recover(pcm_, static_cast<int>(done), 1) >= 0;
    }
    written += static_cast<std::size_t>(done);
    return true;
}

void AlsaImageFeed::feed()
{
    std::size_t written = 0;
    while (!stopRequested_ && written < count_) {
        std::size_t limit = filled_.load(std::memory_order_acquire);
        limit = limit < count_ ? limit : count_;
        if (written >= limit) {
            sleepMilliseconds(waitMilliseconds / 4);
            continue;
        }
        if (!writeFrames(written, limit)) {
            return;
        }
    }
    // A device starts once its buffer is full; a short or last stretch that
    // does not fill it must be started by hand.
    if (!stopRequested_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
        snd_pcm_start(pcm_);
    }
}
