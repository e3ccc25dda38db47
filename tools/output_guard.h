#pragma once

#include <string>

// What a command writes.
enum class Written {
    songText,
    songBlock,
    songBlockAsC,
    wavFile,
    rawSamples,
    midiFile,
};

// Whether a command that reads the song `input` may write `out` ("-" is
// standard input or output): not when `out` is the input itself (the same
// file, under whatever name), and, unless it writes a song text, not over
// an existing file that holds text, for a song text is the musician's work
// and a block or a sound in its place is a mistyped command line. `force`
// allows both. On refusal `error` is one line that names --force.
bool mayWriteOutput(const std::string& out, const std::string& input, Written written, bool force,
                    std::string& error);
