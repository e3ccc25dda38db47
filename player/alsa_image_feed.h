#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct _snd_pcm;

// Plays 16-bit mono samples at 44100 Hz through ALSA's "default" device
// while they are still being written: a thread hands the device what has
// been written (filledTo), never more, so the sound cannot overtake the
// writer, however fast the device takes data; the device paces the rest.
// Every wait of the thread is bounded, so stop() returns promptly. Built on
// POSIX threads alone, for the size-first players.
class AlsaImageFeed {
public:
    AlsaImageFeed() = default;
    ~AlsaImageFeed() { stop(); }
    AlsaImageFeed(const AlsaImageFeed&) = delete;
    AlsaImageFeed& operator=(const AlsaImageFeed&) = delete;

    // False (and no sound) when the device cannot be opened or set up, or
    // the thread cannot be started.
    bool start(const std::int16_t* samples, std::size_t count);
    // The first `count` samples are written.
    void filledTo(std::size_t count) { filled_.store(count, std::memory_order_release); }
    void stop();

private:
    static void* run(void* feed);
    void feed();
    // Hands the device what it takes now of samples [written, limit);
    // false when the device has failed for good.
    bool writeFrames(std::size_t& written, std::size_t limit);

    _snd_pcm* pcm_ = nullptr;
    const std::int16_t* samples_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> filled_{0};
    std::atomic<bool> stopRequested_{false};
    pthread_t thread_{};
};
