#pragma once

// What both C libraries do alike (libvornel.a over the song cursor,
// libvornel_tiny.a over the size-first engine): library_calls.cpp defines
// the calls that only name or pass on (vornel_version,
// vornel_version_string, vornel_status_text; vornel_render,
// vornel_render_float and vornel_render_stereo through each library's
// vornel_render_frames), and here are the checks and reports of the calls
// each library defines. Nothing here throws or needs the C++ library.

#include <cstddef>
#include <cstdint>

#include "vornel/vornel.h"

// Sets *status and writes `text` as the message, each when given.
void report(vornel_status* status, vornel_status value, char* message, std::size_t size, const char* text);

// Why vornel_open refuses `size` bytes at `block` before reading them;
// null when it does not.
const char* blockArgumentProblem(const void* block, std::size_t size);

// vornel_open's warning for `extra` bytes after the song block's last one,
// written into `line` (`size` bytes).
void writeTrailingBytesWarning(std::uint64_t extra, char* line, std::size_t size);

// Whether vornel_render_frames names a song, a buffer and a form of output
// (1 or 2 channels, a format of the header's).
bool framesArgumentsValid(const void* song, const void* frames, vornel_format format, int channels);

// Whether `channel` is one of 1 to VORNEL_CHANNELS.
bool channelInRange(int channel);
