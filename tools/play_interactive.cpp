#include "tools/play_interactive.h"

#include <iostream>

#include "player/render_threads.h"
#include "player/silent_stream.h"
#include "player/system_platform.h"
#include "tools/play_session.h"
#include "tools/status_line.h"

int playInteractive(const InteractivePlay& play, std::unique_ptr<Song> song, const std::string& name,
                    const SongFileWatcher::Loader& load)
{
    SongRange range;
    std::string error;
    if (!resolveRange(play.range, *song, range, error)) {
        std::cerr << name << ": " << error << '\n';
        return 1;
    }
    PlaySettings settings;
    settings.start = range.start;
    settings.mix = range.mix;
    settings.loop = play.loop;
    // Jumps render the song from its start: two threads make them quicker.
    settings.renderThreads = renderThreadsForThisMachine();
    std::unique_ptr<SongFileWatcher> watcher;
    if (play.watch) {
        watcher = std::make_unique<SongFileWatcher>(play.path, load);
        settings.watched = watcher.get();
    }

    const auto platform = createSystemPlatform();
    std::unique_ptr<SoundStream> stream = platform->openStream();
    if (!stream) {
        std::cerr << "no sound device could be opened; going on without sound" << std::endl;
        stream = std::make_unique<SilentStream>(*platform);
    }
    std::unique_ptr<PlayDisplay> display;
    if (play.terminal) {
        display = std::make_unique<TerminalDisplay>(std::cout, terminalWidth);
    } else {
        display = std::make_unique<LineDisplay>(std::cout, std::cerr);
    }
    PlaySession session(*platform, *stream, *display, std::move(song), settings);
    return session.run();
}
