#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct _snd_pcm;

// Plays 16-bit mono samples at 44100 Hz through ALSA's "default" device
// while they are still being written: a thread hands the device the
// samples the writer has published as rendered, never more, so the sound
// cannot overtake the writer, however fast the device takes data; the
// device paces the rest.
// Every wait of the thread is bounded, so stop() returns promptly. Built on
// POSIX threads alone, for the size-first players.
class AlsaImageFeed {
public:
    AlsaImageFeed() = default;
    ~AlsaImageFeed() { stop(); }
    AlsaImageFeed(const AlsaImageFeed&) = delete;
    AlsaImageFeed& operator=(const AlsaImageFeed&) = delete;

    // False (and no sound) when the device cannot be opened or set up, or
    // the thread cannot be started. `rendered` counts the samples written
    // so far (stored with release order once they are); it must outlive the
    // playback.
    bool start(const std::int16_t* samples, std::size_t count, const std::atomic<std::uint32_t>& rendered);
    void stop();

private:
    static void* run(void* feed);
    void feed();

    _snd_pcm* pcm_ = nullptr;
    const std::int16_t* samples_ = nullptr;
    std::size_t count_ = 0;
    const std::atomic<std::uint32_t>* rendered_ = nullptr;
    std::atomic<bool> stopRequested_{false};
    pthread_t thread_{};
};
