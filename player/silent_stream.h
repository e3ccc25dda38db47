#pragma once

#include <cstdint>

#include "player/platform.h"
#include "player/real_time_pace.h"

// A SoundStream that sounds nothing and plays in real time by the
// platform's clock: for playing on when no sound device could be opened.
class SilentStream final : public SoundStream {
public:
    SilentStream(Platform& platform, unsigned channels);

    void write(const std::int16_t* samples, std::size_t frames) override;
    std::uint64_t played() override;
    std::uint64_t dropQueued() override;

private:
    // The clock in microseconds, unwrapped from the platform's 32-bit
    // milliseconds.
    std::uint64_t now();

    Platform& platform_;
    std::uint32_t lastReading_;
    std::uint64_t elapsedMilliseconds_ = 0;
    RealTimePace pace_;
    std::uint64_t written_ = 0;
};
