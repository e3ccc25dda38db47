/*
 * Sets up and runs the interactive player. The range options are resolved against the song and
 * turned into PlaySettings, with a file watcher for --watch. A sound stream is opened, falling
 * back to mono or to silence, and a terminal or line display is picked. All of it is then handed
 * to a PlaySession that runs until the end or until quit.
 */
#include "tools/play_interactive.h"

#include <iostream>

#include "player/silent_stream.h"
#include "player/system_platform.h"
#include "tools/play_session.h"
#include "tools/status_line.h"

std::unique_ptr<SoundStream> openPlayStream(Platform& platform, const InteractivePlay& play, PlaySettings& settings,
                                            std::ostream& errors)
{
    const unsigned channels = play.stereo ? 2 : 1;
    std::unique_ptr<SoundStream> stream = platform.openStream(channels);
    // Only a stereo request falls back to one channel; a failed mono request goes straight to
    // silence.
    if (!stream && channels == 2) {
        stream = platform.openStream(1);
        settings.monoFallback = stream != nullptr;
        if (settings.monoFallback && !play.terminal) {
            // A terminal shows it in the status line.
            errors << "the sound device plays no stereo; playing the mono output" << std::endl;
        }
    }
    // If even mono fails, the silent stream keeps the requested count, so a stereo play stays two
    // channels without sound.
    if (!stream) {
        errors << "no sound device could be opened; going on without sound" << std::endl;
        stream = std::make_unique<SilentStream>(platform, channels);
    }
    return stream;
}

int playInteractive(const InteractivePlay& play, std::unique_ptr<Song> song, const std::string& name,
                    const SongFileWatcher::Loader& load)
{
    SongRange range;
    std::string error;
    // Options that do not fit the song end the play before any device is opened.
    if (!resolveRange(play.range, *song, range, error)) {
        std::cerr << name << ": " << error << '\n';
        return 1;
    }
    PlaySettings settings;
    settings.start = range.start;
    settings.mix = range.mix;
    settings.loop = play.loop;
    // Jumps render the song from its start: two threads make them quicker.
    settings.renderThreads = Sequencer::machineRenderThreads();
    std::unique_ptr<SongFileWatcher> watcher;
    if (play.watch) {
        // Owned here for the whole session, since the settings hold only its raw pointer.
        watcher = std::make_unique<SongFileWatcher>(play.path, load);
        settings.watched = watcher.get();
    }

    const auto platform = createSystemPlatform();
    // Kept until run() returns, because the session holds a reference to it.
    const std::unique_ptr<SoundStream> stream = openPlayStream(*platform, play, settings, std::cerr);
    std::unique_ptr<PlayDisplay> display;
    if (play.terminal) {
        display = std::make_unique<TerminalDisplay>(std::cout, terminalWidth);
    } else {
        display = std::make_unique<LineDisplay>(std::cout, std::cerr);
    }
    PlaySession session(*platform, *stream, *display, std::move(song), settings);
    return session.run();
}
