/*
 * Formats a sample count as m:ss.hh. Adding half the rate before dividing rounds to the nearest
 * hundredth: 66150 samples at 44100 give 150, "0:01.50".
 */
#include "tools/duration_text.h"

#include <cstdio>

#include "synth/sample_rate.h"

std::string durationText(std::uint64_t samples)
{
    const std::uint64_t hundredths = (samples * 100 + sampleRate / 2) / sampleRate;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                  static_cast<unsigned long long>(hundredths / 100 % 60),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}
