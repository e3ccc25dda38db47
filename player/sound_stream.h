#pragma once

#include <cstddef>
#include <cstdint>

// Sound fed piece by piece while it plays: frames of 16-bit samples at
// 44100 Hz, one sample for each of the stream's channels (mono, or left
// then right in stereo), played in the order written. Positions count the
// frames of the stream from its opening: the n-th frame written plays at
// stream position n. Destroying the stream stops the sound.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    // 1 (mono) or 2 (stereo), as the stream was opened.
    unsigned channels() const { return channels_; }

    // Queues `frames` frames (frames x channels() samples) behind those
    // written before; copies them and returns at once.
    virtual void write(const std::int16_t* samples, std::size_t frames) = 0;

    // How many frames of the stream have been heard so far. It grows at the
    // pace of the sound, and stops where the written frames run out.
    virtual std::uint64_t played() = 0;

    // Drops the frames written but not yet handed to the sound device; the
    // little the device already holds still plays. Returns the stream
    // position at which the next frame written will play: every frame
    // before it has been played or is about to be.
    virtual std::uint64_t dropQueued() = 0;

protected:
    explicit SoundStream(unsigned channels) : channels_(channels) {}

private:
    unsigned channels_;
};
