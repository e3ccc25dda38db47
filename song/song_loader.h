#pragma once

// The one way songs come in: a song block or a song text, from a file, from
// standard input or from bytes in memory, read into its records and a Song,
// and checked against the song limits. The vornel tool, the players'
// embedding step, the players and the fuzz targets all load through here.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "song/instrument_library.h"
#include "song/song.h"
#include "song/song_records.h"

enum class SongForm {
    block,
    text,
    // Told by name and content: a name ending in .txt is a text, one ending
    // in .bin a block; otherwise content that looks like text (no control
    // bytes other than tabs and line ends) is a text.
    guess,
};

struct LoadedSong {
    std::string name;  // as messages show it: the path, or "<stdin>"
    bool fromText = false;  // read as song text (else as a block)
    std::vector<std::uint8_t> block;  // the block: as read, or compiled from the text
    SongRecords records;  // the block's records
    BlockOffsets offsets;  // where each record starts in `block`
    std::unique_ptr<Song> song;  // the block as readSong gives it
};

// Loads a song from bytes in memory; `name` is what messages show. On
// failure returns false and sets `error` to one line: "name: reason", or
// "name:line:column: message" for a text. The song limits are not checked
// here.
// A text's `library "NAME"` instruments come from `library` (an error
// without one).
bool loadSongBytes(std::string name, std::vector<std::uint8_t> bytes, SongForm form, LoadedSong& loaded,
                   std::string& error, const InstrumentLibrary* library = nullptr);

// Loads a song file: a path, or "-" for standard input, in the form told by
// its name and content. Errors as loadSongBytes, and "file: reason" when
// the file cannot be read.
bool loadSongFile(const std::string& path, LoadedSong& loaded, std::string& error,
                  const InstrumentLibrary* library = nullptr);

// The song limits for a loaded song: true when it meets them; otherwise
// false with `error` "name: the song cannot be played: <the limit>".
bool checkPlayable(const LoadedSong& loaded, std::string& error);

// loadSongFile, then checkPlayable.
bool loadPlayableSongFile(const std::string& path, LoadedSong& loaded, std::string& error,
                          const InstrumentLibrary* library = nullptr);

// The players' path: reads a song block into a Song, without its records,
// and checks the limits. Null when the block is refused, with `problem`
// saying why in a few words.
std::unique_ptr<Song> readPlayableBlock(const std::uint8_t* block, std::uint32_t length, std::string& problem);

// Whether bytes look like a song text rather than a block.
bool looksLikeSongText(std::string_view bytes);
