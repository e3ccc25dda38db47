#pragma once

#include <cstdint>

// xorshift32: the same numbers from the same state on every run and every
// machine, for tests and generators that must repeat themselves.
class Xorshift32 {
public:
    explicit Xorshift32(std::uint32_t state) : state_(state) {}

    std::uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint32_t state_;
};
