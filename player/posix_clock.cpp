/*
 * Monotonic milliseconds cut to their low 32 bits, and a sleep that resumes after signals.
 */
#include "player/posix_clock.h"

#include <time.h>

#include <cerrno>

std::uint32_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void sleepMilliseconds(std::uint32_t ms)
{
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // Each EINTR retry sleeps only the remainder nanosleep wrote back into left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
