#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "song/song.h"
#include "sequencer/channel_mix.h"
#include "song/song_position.h"

// The options that choose a part of a song and its channels, shared by
// render and play: --start ORDER[:ROW], --mute LIST, --solo LIST (and
// render's --end ORDER[:ROW]).
struct RangeOptions {
    std::string start;
    std::string end;
    std::string mute;
    std::string solo;
};

// Adds --start, --mute and --solo to `command`, and --end when `withEnd`.
// Their form is checked while parsing (wrong usage); whether the places
// exist in the song is checked by resolveRange.
void addRangeOptions(CLI::App& command, RangeOptions& options, bool withEnd);

// Where a render or playback begins and ends, in samples of the song, and
// which channels are heard.
struct SongRange {
    SongPosition start;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    ChannelMix mix;
};

// Resolves the options against a song that meets the song limits. On
// failure returns false and sets `error` to one line naming the option.
bool resolveRange(const RangeOptions& options, const Song& song, SongRange& range, std::string& error);
