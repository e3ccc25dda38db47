#include <iostream>

#include "player/player.h"
#include "player/system_platform.h"
#include "tools/commands.h"
#include "tools/song_input.h"

namespace {

int play(const std::string& path)
{
    SongInput input;
    std::string error;
    if (!loadPlayableSong(path, input, error)) {
        std::cerr << error << '\n';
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
