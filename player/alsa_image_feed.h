#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct _snd_pcm;

// VORNEL_ALSA_GUARDED_FEED: 1 (the default) keeps the feed no further ahead
// of the time since start than a short margin, so that a device that takes
// data faster than it plays (a file, a null device) keeps the pace of the
// sound, and stop() waits at most a second for a sound server that has
// stalled. The size-first players build with 0: the device alone paces the
// feed, and stop() waits for the device to close.
#ifndef VORNEL_ALSA_GUARDED_FEED
#define VORNEL_ALSA_GUARDED_FEED 1
#endif

// Plays 16-bit mono samples at 44100 Hz through ALSA's "default" device
// while they are still being written: a thread hands the device the
// samples the writer has published as rendered, never more, so the sound
// cannot overtake the writer, however fast the device takes data. Every
// wait of the thread is bounded, so stop() returns promptly. Built on POSIX
// threads alone, so that the size-first players can have it too.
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
    // How far the feed may go now: the samples rendered (and, guarded, no
    // further ahead of the time since start than the margin).
    std::size_t framesAllowedNow() const;

    _snd_pcm* pcm_ = nullptr;
    const std::int16_t* samples_ = nullptr;
    std::size_t count_ = 0;
    const std::atomic<std::uint32_t>* rendered_ = nullptr;
    std::uint32_t startTime_ = 0;  // monotonicMilliseconds at start
    std::atomic<bool> stopRequested_{false};
    pthread_t thread_{};
};
