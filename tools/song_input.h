#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/song.h"
#include "song/song_records.h"

// A song loaded from a SONG argument of the vornel tool.
struct SongInput {
    std::string name;  // as messages show it: the path, or "<stdin>"
    bool fromText = false;  // read as song text (else as a block)
    std::vector<std::uint8_t> block;  // the block: as read, or compiled from the text
    SongRecords records;  // the block's records, for dump and info
    BlockOffsets offsets;  // where each record starts in `block`
    std::unique_ptr<Song> song;  // the block as readSong gives it
};

// Loads SONG: a path, or "-" for standard input; a song block or a song
// text. A name ending in .txt is a text and one ending in .bin a block;
// otherwise content that looks like text (no control bytes other than
// tabs and line ends) is a text. On failure returns false and sets `error`
// to one line: "file: reason", or "file:line:column: message" for a text.
// The song limits are not checked here.
bool loadSong(const std::string& path, SongInput& input, std::string& error);

// loadSong, and then the song limits: a song that breaks one is refused
// with "file: the song cannot be played: <the limit>".
bool loadPlayableSong(const std::string& path, SongInput& input, std::string& error);
