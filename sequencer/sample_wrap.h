#pragma once

#include <cstdint>

// Whether a mix value lies beyond the 16-bit range at `masterVolume`, so
// that its sample wraps around (heard as distortion; see convertMixSample).
bool mixSampleWraps(float mix, std::uint8_t masterVolume);
