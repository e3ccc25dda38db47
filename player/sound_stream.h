#pragma once

#include <cstddef>
#include <cstdint>

// Sound fed piece by piece while it plays: 16-bit mono samples at 44100 Hz,
// played in the order written. Positions count the samples of the stream
// from its opening: the n-th sample written plays at stream position n.
// Destroying the stream stops the sound.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    // Queues the samples behind those written before; copies them and
    // returns at once.
    virtual void write(const std::int16_t* samples, std::size_t count) = 0;

    // How many samples of the stream have been heard so far. It grows at the
    // pace of the sound, and stops where the written samples run out.
    virtual std::uint64_t played() = 0;

    // Drops the samples written but not yet handed to the sound device; the
    // little the device already holds still plays. Returns the stream
    // position at which the next sample written will play: every sample
    // before it has been played or is about to be.
    virtual std::uint64_t dropQueued() = 0;
};
