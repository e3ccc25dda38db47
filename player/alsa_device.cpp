#include "player/alsa_device.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <future>
#include <memory>
#include <thread>

#include "synth/sample_rate.h"

namespace {

constexpr unsigned deviceLatencyMicroseconds = 100000;

// ALSA prints its own complaints on standard error; the programs print
// nothing of the kind.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

snd_pcm_t* openAlsaDevice(unsigned channels)
{
    snd_lib_error_set_handler(ignoreAlsaError);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, sampleRate, 1,
                           deviceLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Dropping and closing wait for the sound server's answer, which a stalled
// server never gives. They run on a thread of their own that is given a
// moment and then left to finish by itself: nothing it does reads the
// samples, which ALSA copied at each write.
void closeAlsaDevice(snd_pcm_t* pcm, std::chrono::milliseconds limit)
{
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([pcm, closed] {
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
        closed->set_value();
    }).detach();
    done.wait_for(limit);
}

bool writeAlsaFrames(snd_pcm_t* pcm, const std::int16_t* samples, std::size_t& written, std::size_t limit,
                     int waitMilliseconds)
{
    const int ready = snd_pcm_wait(pcm, waitMilliseconds);
    if (ready < 0) {
        // An underrun or a suspend; recover puts the device back in order.
        return snd_pcm_recover(pcm, ready, 1) >= 0;
    }
    const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm);
    if (room < 0) {
        return snd_pcm_recover(pcm, static_cast<int>(room), 1) >= 0;
    }
    const std::size_t frames = static_cast<std::size_t>(room) < limit - written ? static_cast<std::size_t>(room)
                                                                                 : limit - written;
    if (frames == 0) {
        return true;
    }
    const snd_pcm_sframes_t done = snd_pcm_writei(pcm, samples + written, frames);
    if (done == -EAGAIN) {
        return true;
    }
    if (done < 0) {
        return snd_pcm_recover(pcm, static_cast<int>(done), 1) >= 0;
    }
    written += static_cast<std::size_t>(done);
    return true;
}
