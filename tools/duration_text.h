#pragma once

#include <cstdint>
#include <string>

// A stretch of samples at 44100 per second as "m:ss.hh", rounded to the
// nearest hundredth: the one form every command states a time in.
std::string durationText(std::uint64_t samples);
