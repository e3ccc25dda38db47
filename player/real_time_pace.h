#pragma once

#include <cstdint>

#include "synth/sample_rate.h"

// How many samples a device that plays in real time would have played of
// those handed to it so far: one every 1/44100 s while it has any left, and
// none while it waits for more (it does not catch up afterwards). It stands
// in for a device where there is none to ask: a file, a null device, no
// device at all.
class RealTimePace {
public:
    // Moves the count on to time `nowMicroseconds`, `handed` samples having
    // been handed over by then; returns the samples played.
    std::uint64_t update(std::uint64_t handed, std::uint64_t nowMicroseconds)
    {
        if (!running_) {
            if (handed > played_) {
                running_ = true;
                base_ = played_;
                baseTime_ = nowMicroseconds;
            }
            return played_;
        }
        const std::uint64_t reached = base_ + (nowMicroseconds - baseTime_) * sampleRate / 1000000u;
        if (reached >= handed) {
            // Ran dry: it waits from here until more arrives.
            played_ = handed;
            running_ = false;
        } else {
            played_ = reached;
        }
        return played_;
    }

    std::uint64_t played() const { return played_; }

    // Forgets samples handed over but not played: `handed` drops back to
    // played().
    void dropUnplayed() { running_ = false; }

private:
    bool running_ = false;
    std::uint64_t base_ = 0;  // played at baseTime_
    std::uint64_t baseTime_ = 0;
    std::uint64_t played_ = 0;
};
