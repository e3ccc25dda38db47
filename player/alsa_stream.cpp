#include "player/alsa_stream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "player/alsa_device.h"
#include "player/real_time_pace.h"
#include "synth/sample_rate.h"

namespace {

// How far a device that tells nothing may be fed ahead of the clock.
constexpr std::uint64_t aheadSamples = std::uint64_t{sampleRate} * 50 / 1000;
// The most frames handed over at once, and the longest single wait.
constexpr std::size_t chunkFrames = 1024;
constexpr int waitMilliseconds = 10;

std::uint64_t microsecondsNow()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

std::unique_ptr<AlsaStream> AlsaStream::open(unsigned channels)
{
    snd_pcm_t* pcm = openAlsaDevice(channels);
    if (pcm == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<AlsaStream>(new AlsaStream(pcm, channels));
}

AlsaStream::AlsaStream(snd_pcm_t* pcm, unsigned channels) : SoundStream(channels), pcm_(pcm)
{
    thread_ = std::thread(&AlsaStream::run, this);
}

AlsaStream::~AlsaStream()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    closeAlsaDevice(pcm_);
}

void AlsaStream::write(const std::int16_t* samples, std::size_t frames)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        queue_.insert(queue_.end(), samples, samples + frames * channels());
    }
    wake_.notify_all();
}

std::uint64_t AlsaStream::dropQueued()
{
    const std::lock_guard<std::mutex> guard(lock_);
    // What is in flight goes to the device all the same.
    queue_.resize((head_ + inFlight_) * channels());
    return handed_ + inFlight_;
}

bool AlsaStream::takeChunk(std::vector<std::int16_t>& chunk, std::uint64_t limit, bool& heldBack)
{
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait_for(guard, std::chrono::milliseconds(waitMilliseconds),
                   [this] { return stop_ || queued() > head_; });
    if (stop_) {
        return false;
    }
    const std::uint64_t allowed = limit > handed_ ? limit - handed_ : 0;
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>({queued() - head_, chunkFrames, allowed}));
    chunk.assign(queue_.begin() + static_cast<std::ptrdiff_t>(head_ * channels()),
                 queue_.begin() + static_cast<std::ptrdiff_t>((head_ + count) * channels()));
    inFlight_ = count;
    heldBack = count == 0 && queued() > head_;
    return true;
}

std::size_t AlsaStream::handToDevice(const std::vector<std::int16_t>& chunk)
{
    const int ready = snd_pcm_wait(pcm_, waitMilliseconds);
    if (ready < 0) {
        // An underrun or a suspend; recovering puts the device back in order.
        snd_pcm_recover(pcm_, ready, 1);
        return 0;
    }
    const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
    if (room < 0) {
        snd_pcm_recover(pcm_, static_cast<int>(room), 1);
        return 0;
    }
    const std::size_t frames = std::min(static_cast<std::size_t>(room), chunk.size() / channels());
    if (frames == 0) {
        return 0;
    }
    const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, chunk.data(), frames);
    if (done < 0) {
        if (done != -EAGAIN) {
            snd_pcm_recover(pcm_, static_cast<int>(done), 1);
        }
        return 0;
    }
    return static_cast<std::size_t>(done);
}

void AlsaStream::finishChunk(std::size_t taken)
{
    const std::lock_guard<std::mutex> guard(lock_);
    head_ += taken;
    handed_ += taken;
    inFlight_ = 0;
    // Frames before head_ are done with; move the rest to the front now
    // and then, not on every chunk.
    if (head_ > 1u << 16 && head_ * 2 > queued()) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_ * channels()));
        head_ = 0;
    }
}

void AlsaStream::run()
{
    RealTimePace pace;
    std::vector<std::int16_t> chunk;
    chunk.reserve(chunkFrames * channels());
    for (;;) {
        // A device that tells its delay takes what it has room for; one
        // that tells nothing gets the clock's share and a margin.
        const std::uint64_t limit = deviceTellsDelay_ ? UINT64_MAX : pace.played() + aheadSamples;
        bool heldBack = false;
        if (!takeChunk(chunk, limit, heldBack)) {
            return;
        }
        const std::size_t taken = chunk.empty() ? 0 : handToDevice(chunk);
        finishChunk(taken);
        std::uint64_t handed = 0;
        bool starved = false;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            handed = handed_;
            starved = queued() == head_;
        }
        if (starved) {
            startIfStarved();
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) == 0 && delay > 0) {
            deviceTellsDelay_ = true;
        }
        std::uint64_t played = 0;
        if (deviceTellsDelay_) {
            const auto held = static_cast<std::uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0));
            played = handed > held ? handed - held : 0;
        } else {
            played = pace.update(handed, microsecondsNow());
        }
        // Never backwards: a device's report can jitter.
        played_ = std::max(played_.load(), std::min(played, handed));
        if (heldBack) {
            // Held back by the clock: nothing to do for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

void AlsaStream::startIfStarved()
{
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) == 0 && delay > 0) {
            snd_pcm_start(pcm_);
        }
    }
}
