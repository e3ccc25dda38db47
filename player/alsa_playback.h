#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

struct _snd_pcm;

// Plays 16-bit mono samples at 44100 Hz through ALSA's "default" device
// while they are still being written: a thread streams them from memory,
// never past the samples the writer has published as rendered, and never
// further ahead of the time since start than a short margin, so that a
// device that takes data faster than it plays keeps the pace of the sound.
// Every wait is bounded, so stop() returns promptly even when the sound
// server stalls.
class AlsaPlayback {
public:
    AlsaPlayback() = default;
    ~AlsaPlayback();
    AlsaPlayback(const AlsaPlayback&) = delete;
    AlsaPlayback& operator=(const AlsaPlayback&) = delete;

    // False (and no sound) when the device cannot be opened or set up.
    // `rendered` counts the samples written so far (stored with release
    // order once they are); it must outlive the playback.
    bool start(const std::int16_t* samples, std::size_t count, const std::atomic<std::uint32_t>& rendered);
    void stop();

private:
    void stream();
    // How far the stream may go now: the samples rendered, and no further
    // ahead of the time since start than the margin.
    std::size_t framesAllowedNow() const;
    bool writeFrames(std::size_t& written, std::size_t limit);

    _snd_pcm* pcm_ = nullptr;
    const std::int16_t* samples_ = nullptr;
    std::size_t count_ = 0;
    const std::atomic<std::uint32_t>* rendered_ = nullptr;
    std::chrono::steady_clock::time_point startTime_;
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};
