#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "player/platform.h"
#include "song/song.h"
#include "tools/play_session.h"
#include "tools/range_options.h"
#include "tools/song_watcher.h"

struct InteractivePlay {
    std::string path;  // the song file, for --watch
    RangeOptions range;  // --start, --mute, --solo
    bool loop = false;
    bool watch = false;
    // The stereo sides, where the device plays two channels; otherwise (or
    // when it plays one) the mono output.
    bool stereo = true;
    // A status line on a terminal; otherwise vornel_player's lines.
    bool terminal = true;
};

// The stream `play` asks for: two channels for stereo, else one. Where
// the device plays no stereo, one channel (settings.monoFallback, and a
// line on `errors` when there is no status line to show it); where there is
// no device, a silent stream (and a line on `errors`).
std::unique_ptr<SoundStream> openPlayStream(Platform& platform, const InteractivePlay& play, PlaySettings& settings,
                                            std::ostream& errors);

// Plays `song` with the interactive player (see PlaySession) on the
// system's sound and keyboard. Returns the exit status: 0, or 1 when the
// options do not fit the song.
int playInteractive(const InteractivePlay& play, std::unique_ptr<Song> song, const std::string& name,
                    const SongFileWatcher::Loader& load);
