#include "player/memory_budget.h"

#include <cstdio>

#include "player/wav_header.h"

std::uint64_t renderMemoryNeed(std::uint64_t sampleCount)
{
    return 8 * sampleCount + wavHeaderSize;
}

std::string memoryShortage(std::uint64_t need, std::uint64_t available)
{
    if (need <= available) {
        return {};
    }
    return "the song needs " + byteCountText(need) + " of memory to render (8 bytes per sample), but only " +
           byteCountText(available) + " can be had";
}

std::string byteCountText(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1000 * 1000) {
        std::snprintf(text, sizeof text, "%llu kB", static_cast<unsigned long long>((bytes + 999) / 1000));
    } else if (bytes < 1000 * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    }
    return text;
}
