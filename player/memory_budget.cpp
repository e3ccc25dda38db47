/*
 * Estimates the bytes a song needs to render and words a refusal when that exceeds what the system
 * offers. renderMemoryNeed sizes whole-song buffers from the song's sample count, streamMemoryNeed
 * sizes a window of rows instead, and memoryShortage compares either with an available byte count,
 * writing the numbers with byteCountText.
 */
#include "player/memory_budget.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "player/wav_header.h"
#include "sequencer/render_memory.h"
#include "song/song_limits.h"

std::uint64_t sampleMemoryNeed(std::uint64_t sampleCount, bool stereo)
{
    return bytesPerSample(stereo) * sampleCount + wavHeaderSize;
}

RenderMemoryNeed renderMemoryNeed(const Song& song, bool stereo)
{
    return RenderMemoryNeed{sampleMemoryNeed(songSampleCount(song), stereo), instrumentRenderMemory(song),
                            bytesPerSample(stereo)};
}

RenderMemoryNeed streamMemoryNeed(const Song& song, std::uint32_t windowSamples)
{
    // One row's samples at the song's tempo.
    const std::uint64_t rowSamples = std::uint64_t{ticksPerRow} * samplesPerTickAt(song.tempo);
    // The window is the larger of two rows and the asked window plus one row, but never more than
    // the whole song; rows of 5000 samples and windowSamples 4000 give max(10000, 9000) = 10000.
    const std::uint64_t window =
        std::min<std::uint64_t>(songSampleCount(song), std::max(2 * rowSamples, std::uint64_t{windowSamples} + rowSamples));
    RenderMemoryNeed need{18 * window, instrumentRenderMemory(song)};
    need.streamed = true;
    return need;
}

std::string memoryShortage(const RenderMemoryNeed& need, std::uint64_t available)
{
    if (need.total() <= available) {
        return {};
    }
    // A streamed need reports its window's bytes; a whole-song need reports the rate per sample
    // instead.
    const std::string samples = need.streamed ? byteCountText(need.samples) + " for the samples in hand"
                                              : std::to_string(need.sampleBytes) + " bytes per sample";
    const std::string parts =
        need.instruments == 0 ? samples : samples + " and " + byteCountText(need.instruments) + " for its instruments";
    return "the song needs " + byteCountText(need.total()) + " of memory to render (" + parts + "), but only " +
           byteCountText(available) + " can be had";
}

std::string byteCountText(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1000 * 1000) {
        // Below a megabyte, decimal kilobytes rounded up, so 1 byte reads as 1 kB and 1500 as 2
        // kB.
        std::snprintf(text, sizeof text, "%llu kB", static_cast<unsigned long long>((bytes + 999) / 1000));
    } else if (bytes < 1000 * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    }
    return text;
}
