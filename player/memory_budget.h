#pragma once

// Whether a song fits in the memory the system can give, asked before the
// whole-song buffers are allocated, so that a song too long or with too
// large instruments for this machine is refused in one line instead of
// ending the program.

#include <cstdint>
#include <string>

#include "song/song.h"

// The whole-song buffers' bytes for each sample: the sequencer's float mix
// (4) and 16-bit buffer (2), and the WAV image or the tool's copy of the
// samples (2); rendering the stereo sides besides adds their float mixes
// and 16-bit buffers (12).
constexpr std::uint64_t bytesPerSample(bool stereo) { return stereo ? 20 : 8; }

// Bytes that rendering a song holds at once.
struct RenderMemoryNeed {
    // The whole-song buffers, and the WAV header: sampleMemoryNeed.
    std::uint64_t samples = 0;
    // The copies of its instrument trees that play, and the working memory
    // for rendering them (instrumentRenderMemory).
    std::uint64_t instruments = 0;
    // What `samples` takes for each sample (bytesPerSample).
    std::uint64_t sampleBytes = bytesPerSample(false);
    // Set when the samples are streamed through a window of a few rows
    // (streamMemoryNeed) rather than held for the whole song.
    bool streamed = false;

    std::uint64_t total() const { return samples + instruments; }
};

std::uint64_t sampleMemoryNeed(std::uint64_t sampleCount, bool stereo = false);
RenderMemoryNeed renderMemoryNeed(const Song& song, bool stereo = false);
// The same for a render streamed through a window of at least
// `windowSamples` samples and two rows (Sequencer::windowSamples): its
// buffers, stereo ones included (18 bytes a sample), whatever the song's
// length.
RenderMemoryNeed streamMemoryNeed(const Song& song, std::uint32_t windowSamples);

// What this process can still allocate: the smaller of the physical memory
// available and the room left under its address-space limit; UINT64_MAX
// when neither can be found out.
std::uint64_t systemMemoryAvailable();

// Empty when the need fits in `available` bytes; otherwise one line saying
// how much the song needs and how much there is.
std::string memoryShortage(const RenderMemoryNeed& need, std::uint64_t available);

// A byte count for people: "512 kB", "37.2 MB", "4.05 GB".
std::string byteCountText(std::uint64_t bytes);
