#pragma once

#include <memory>
#include <string>

#include "song/song.h"
#include "tools/range_options.h"
#include "tools/song_watcher.h"

struct InteractivePlay {
    std::string path;  // the song file, for --watch
    RangeOptions range;  // --start, --mute, --solo
    bool loop = false;
    bool watch = false;
    // A status line on a terminal; otherwise vornel_player's lines.
    bool terminal = true;
};

// Plays `song` with the interactive player (see PlaySession) on the
// system's sound and keyboard. Returns the exit status: 0, or 1 when the
// options do not fit the song.
int playInteractive(const InteractivePlay& play, std::unique_ptr<Song> song, const std::string& name,
                    const SongFileWatcher::Loader& load);
