#include <iostream>

#include "player/memory_budget.h"
#include "player/player.h"
#include "player/system_platform.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "tools/commands.h"

namespace {

int play(const std::string& path)
{
    LoadedSong input;
    std::string error;
    if (!loadPlayableSongFile(path, input, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // Said here with the song's name; the player would refuse it too.
    const std::string shortage =
        memoryShortage(renderMemoryNeed(songSampleCount(*input.song)), systemMemoryAvailable());
    if (!shortage.empty()) {
        std::cerr << input.name << ": " << shortage << '\n';
        return 1;
    }
    input.song.reset();  // the player reads the block itself

    // As vornel_player plays, but saying when there is no sound to hear.
    PlayerSettings settings = verbosePlayerSettings();
    settings.reportSilentPlayback = true;
    const auto platform = createSystemPlatform();
    return playSongBlock(input.block.data(), static_cast<std::uint32_t>(input.block.size()), *platform, settings);
}

}  // namespace

void addPlayCommand(CLI::App& app, int& status)
{
    static std::string song;
    auto* command = app.add_subcommand("play", "Play a song as vornel_player does");
    command->add_option("SONG", song, "Song block or song text to play; - for standard input")->required();
    command->footer("Shows the progress as vornel_player does; Escape stops the playback. Says so on "
                    "standard error when no sound device could be opened, and plays on in silence.");
    command->callback([&status] { status = play(song); });
}
