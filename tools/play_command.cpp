/*
 * Implements `play`. It loads a song block or song text ready to render, prints the song's
 * warnings, and then picks a player. A terminal, or any option that changes the play, goes to the
 * interactive player, which gets a reload function for --watch. Otherwise the song block is handed
 * to the same player as vornel_player. The options live in a static PlayArguments read by the
 * callback after parsing.
 */
#include <unistd.h>

#include <iostream>

#include "player/player.h"
#include "player/system_platform.h"
#include "song/song_loader.h"
#include "tools/commands.h"
#include "tools/play_interactive.h"
#include "tools/renderable_song.h"
#include "tools/warning_lines.h"

namespace {

struct PlayArguments {
    std::string song;
    RangeOptions range;
    bool loop = false;
    bool watch = false;
    bool mono = false;

    // Plays otherwise than vornel_player, which plays the mono output of
    // the whole song.
    bool changesThePlay() const
    {
        // Stereo is the default, so without --mono this is always true. Only a bare `--mono` with
        // standard output not a terminal reaches the plain player.
        return !range.start.empty() || !range.mute.empty() || !range.solo.empty() || loop || watch || !mono;
    }
};

// The song loaded again for --watch, refused as the first would be (in
// stereo, or not); the message tells of its first warning, if any.
std::unique_ptr<Song> reload(const std::string& path, std::string& message, bool stereo)
{
    LoadedSong input;
    // Uses the same loader and the same stereo choice as the first load, so an edit is accepted or
    // refused under the same rules.
    if (!loadRenderableSongFile(path, input, message, stereo)) {
        return nullptr;
    }
    // On success the message is replaced by the warning summary (possibly empty); on failure it
    // keeps the load error, and null is returned.
    message = songWarningSummary(input.name, *input.song);
    return std::move(input.song);
}

int play(const PlayArguments& arguments)
{
    // Checked before loading: standard input has no file to look at for changes.
    if (arguments.watch && arguments.song == "-") {
        std::cerr << "--watch needs a song file, not standard input\n";
        return 1;
    }
    LoadedSong input;
    std::string error;
    const bool stereo = !arguments.mono;
    if (!loadRenderableSongFile(arguments.song, input, error, stereo)) {
        std::cerr << error << '\n';
        return 1;
    }
    // Warnings go to standard error before any sound, whichever player follows.
    printSongWarnings(std::cerr, input.name, *input.song);

    // Only standard output is tested; the status line and keys need it to be a terminal.
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    if (terminal || arguments.changesThePlay()) {
        InteractivePlay interactive{arguments.song, arguments.range, arguments.loop, arguments.watch, stereo, terminal};
        return playInteractive(interactive, std::move(input.song), input.name,
                               [stereo](const std::string& path, std::string& message) {
                                   return reload(path, message, stereo);
                               });
    }

    // The parsed song is freed; only the raw block bytes are handed on.
    input.song.reset();  // the player reads the block itself
    // As vornel_player plays, but saying when there is no sound to hear.
    PlayerSettings settings = verbosePlayerSettings();
    // The block size is narrowed to 32 bits for the player.
    settings.reportSilentPlayback = true;
    const auto platform = createSystemPlatform();
    return playSongBlock(input.block.data(), static_cast<std::uint32_t>(input.block.size()), *platform, settings);
}

}  // namespace

void addPlayCommand(CLI::App& app, int& status)
{
    // Static so the fields still exist when the callback runs after parsing.
    static PlayArguments arguments;
    auto* command = app.add_subcommand("play", "Play a song, with a status line and keys on a terminal");
    command->add_option("SONG", arguments.song, "Song block or song text to play; - for standard input")->required();
    addRangeOptions(*command, arguments.range, false);
    command->add_flag("--loop", arguments.loop, "At the end, go on from the start (or from --start)");
    command->add_flag("--watch", arguments.watch,
                      "Play the song again from the same place whenever its file changes");
    command->add_flag("--mono", arguments.mono,
                      "Play the mono output (what vornel render writes without --stereo), not the two stereo "
                      "sides");
    command->footer(
        "On a terminal it shows one status line (order entry, pattern, row, time, channels, level) and "
        "takes keys: space pauses and resumes, <- and -> jump to the previous and next order entry, 1-8 "
        "mute and unmute a channel, s and 1-8 solo one (several may be), 0 ends every solo, q or Escape "
        "quits. Mutes set with --mute and --solo are exact: the other channels sound as in the full mix; "
        "a change while playing fades in a few milliseconds.\n"
        "Warnings about the song (see vornel info) come first, on standard error; with --watch, the "
        "first warning about an edited song shows above the status line.\n"
        "It plays in stereo (the sides of vornel render --stereo) where the sound device has two channels, "
        "and the mono output with --mono or where the device has one; the status line says which.\n"
        "When standard output is not a terminal it prints what vornel_player prints. Says so on standard "
        "error when no sound device could be opened, and plays on in silence; also when the device plays "
        "no stereo.");
    // `status` is written through the captured reference, so the caller's int must outlive the
    // parse.
    command->callback([&status] { status = play(arguments); });
}
