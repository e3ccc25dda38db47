#pragma once

#include <cstdint>

// The system's monotonic clock in milliseconds, wrapping around in 32 bits.
std::uint32_t monotonicMilliseconds();

// Sleeps for `ms` milliseconds; a signal does not cut the sleep short.
void sleepMilliseconds(std::uint32_t ms);
