/*
 * Formats levels for display to one decimal place, with -inf for silence: a 16-bit peak magnitude
 * as dBFS relative to 32768, and a loudness as LUFS. For example, peak 16384 gives 20·log10(0.5),
 * which prints as -6.0 dBFS.
 */
#include "tools/level_text.h"

#include <cmath>
#include <cstdio>

std::string levelText(int peak)
{
    if (peak == 0) {
        return "-inf dBFS";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(peak / 32768.0));
    return text;
}

std::string loudnessText(double lufs)
{
    if (!std::isfinite(lufs)) {
        return "-inf LUFS";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f LUFS", lufs);
    return text;
}
