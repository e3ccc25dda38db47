#pragma once

// Whether a song fits in the memory the system can give, asked before the
// whole-song buffers are allocated, so that a song too long for this
// machine is refused in one line instead of ending the program.

#include <cstdint>
#include <string>

// Bytes that rendering a song of `sampleCount` samples holds at once: the
// sequencer's whole-song float mix (4 per sample) and 16-bit buffer (2),
// and the WAV image or the tool's copy of the samples (2, and the header).
std::uint64_t renderMemoryNeed(std::uint64_t sampleCount);

// What this process can still allocate: the smaller of the physical memory
// available and the room left under its address-space limit; UINT64_MAX
// when neither can be found out.
std::uint64_t systemMemoryAvailable();

// Empty when `need` bytes fit in `available`; otherwise one line saying
// how much the song needs and how much there is.
std::string memoryShortage(std::uint64_t need, std::uint64_t available);

// A byte count for people: "512 kB", "37.2 MB", "4.05 GB".
std::string byteCountText(std::uint64_t bytes);
