#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "player/sound_stream.h"

struct _snd_pcm;

// A SoundStream through ALSA's "default" device. The frames written wait
// in a queue, and a thread of the stream hands them to the device as it
// takes them. A device that tells how much it still holds (a sound card, a
// sound server) paces the stream itself; one that tells nothing (a file, a
// null device) is fed in real time by the clock, never more than a short
// margin ahead. Every wait of the thread is bounded.
class AlsaStream final : public SoundStream {
public:
    // Null when the device cannot be opened or set up for `channels`
    // channels.
    static std::unique_ptr<AlsaStream> open(unsigned channels);
    ~AlsaStream() override;
    AlsaStream(const AlsaStream&) = delete;
    AlsaStream& operator=(const AlsaStream&) = delete;

    void write(const std::int16_t* samples, std::size_t frames) override;
    std::uint64_t played() override { return played_; }
    std::uint64_t dropQueued() override;

private:
    AlsaStream(_snd_pcm* pcm, unsigned channels);
    void run();
    // Takes the waiting frames, up to stream position `limit`, into
    // `chunk`, marked as in flight; `heldBack` tells that more wait beyond
    // the limit. False when the stream is to stop.
    bool takeChunk(std::vector<std::int16_t>& chunk, std::uint64_t limit, bool& heldBack);
    // Hands `chunk` to the device, as much as it takes now; returns how
    // many frames it took.
    std::size_t handToDevice(const std::vector<std::int16_t>& chunk);
    void finishChunk(std::size_t taken);
    // A device waiting for its buffer to fill starts at once when nothing
    // more is coming for now: a short stretch, the end, a pause.
    void startIfStarved();

    _snd_pcm* pcm_;
    std::mutex lock_;
    std::condition_variable wake_;
    // The frames waiting, from frame head_ of the queue on (queue_ holds
    // their samples); the first inFlight_ of them are being handed to the
    // device.
    std::vector<std::int16_t> queue_;
    std::size_t head_ = 0;
    // Frames in the queue.
    std::size_t queued() const { return queue_.size() / channels(); }
    std::size_t inFlight_ = 0;
    std::uint64_t handed_ = 0;
    bool stop_ = false;
    std::atomic<std::uint64_t> played_{0};
    // Touched by the thread alone.
    bool deviceTellsDelay_ = false;
    std::thread thread_;
};
