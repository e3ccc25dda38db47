#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

struct _snd_pcm;

// Plays 16-bit mono samples at 44100 Hz through ALSA's "default" device
// while they are still being written: a thread streams them from memory,
// never further ahead of the time since start than a short margin, so that
// a device that takes data faster than it plays cannot overtake the writer.
// Every wait is bounded, so stop() returns promptly even when the sound
// server stalls.
class AlsaPlayback {
public:
    AlsaPlayback() = default;
    ~AlsaPlayback();
    AlsaPlayback(const AlsaPlayback&) = delete;
    AlsaPlayback& operator=(const AlsaPlayback&) = delete;

    // False (and no sound) when the device cannot be opened or set up.
    bool start(const std::int16_t* samples, std::size_t count);
    void stop();

private:
    void stream();
    std::size_t framesAllowedNow() const;
    bool writeFrames(std::size_t& written, std::size_t limit);

    _snd_pcm* pcm_ = nullptr;
    const std::int16_t* samples_ = nullptr;
    std::size_t count_ = 0;
    std::chrono::steady_clock::time_point startTime_;
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};
