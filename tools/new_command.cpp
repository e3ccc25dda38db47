/*
 * Creates a new song text from a library example song, a library template or a song text file, and
 * never writes over an existing file. addNewCommand binds the options to a static NewArguments,
 * and its callback runs newSong after parsing. newSong first gets the starting text through
 * startingText, which finds, reads and compiles it. Then createNewFile claims the name exclusively
 * and writes the text through writeOutputFile. The path "-" sends the text to standard output
 * instead.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "song/song_loader.h"
#include "tools/commands.h"
#include "tools/library_listing.h"
#include "tools/library_location.h"
#include "tools/output_file.h"

namespace {

struct NewArguments {
    std::string song;
    // The library template used when --from is not given.
    std::string from = "start";
};

// The text to start from: an example song or a template of the library,
// or a song text file named by its path. False with `error` set.
bool startingText(const std::string& from, std::string& text, std::string& source, std::string& error)
{
    const std::vector<std::string> folders = libraryFolders();
    // Example songs are searched before templates, so an example song wins when both have the same
    // name.
    source = findLibraryFile(folders, "songs", from);
    if (source.empty()) {
        source = findLibraryFile(folders, "templates", from);
    }
    // A name becomes a path only when no library file matched and it holds a slash, backslash or
    // dot: "my.song" is read as a file, while an unknown "verse" is an error.
    if (source.empty() && from.find_first_of("/\\.") != std::string::npos) {
        source = from;  // a path
    }
    if (source.empty()) {
        error = from + ": no example song or template of that name (vornel library lists them)";
        return false;
    }
    std::ifstream file(source, std::ios::binary);
    // Reads the file whole as bytes; when the open fails the text stays empty and the check below
    // reports errno.
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        error = source + ": " + std::strerror(errno);
        return false;
    }
    // Only what compiles is worth starting from.
    LoadedSong loaded;
    // The text must load as a song text against the tool library and be playable; `text` still
    // holds the exact bytes that get copied.
    return loadSongBytes(source, std::vector<std::uint8_t>(text.begin(), text.end()), SongForm::text, loaded,
                         error, &toolLibrary()) &&
           checkPlayable(loaded, error);
}

// Creates the file, refusing one that exists: the name is claimed first
// (atomically), then the text is written whole over the claim.
bool createNewFile(const std::string& path, const std::string& text, std::string& error)
{
    if (path == "-") {
        return writeOutputFile(path, text, error);
    }
#ifdef _WIN32
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
#else
    // With O_CREAT and O_EXCL the open fails with EEXIST when the name exists, even as a symbolic
    // link, so no existing file is touched.
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (claim < 0) {
        error = path + ": " + (errno == EEXIST ? "already exists; vornel new writes no file over another"
                                                : std::strerror(errno));
        return false;
    }
    ::close(claim);
    if (!writeOutputFile(path, text, error)) {
        // Removes the claim so a failed write leaves no empty file behind.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

int newSong(const NewArguments& arguments)
{
    std::string text;
    std::string source;
    std::string error;
    // Short-circuits, so no file is claimed when the starting text does not load.
    if (!startingText(arguments.from, text, source, error) || !createNewFile(arguments.song, text, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // With "-" the hint is left out, so standard output carries nothing but the song text.
    if (arguments.song != "-") {
        std::cout << arguments.song << ": a new song from " << source << "; hear it as you edit it with\n"
                  << "    vornel play --watch --loop " << arguments.song << '\n';
    }
    return 0;
}

}  // namespace

void addNewCommand(CLI::App& app, int& status)
{
    // Static because the parser writes into these fields and the callback reads them after this
    // function has returned.
    static NewArguments arguments;
    auto* command = app.add_subcommand("new", "Start a song text from a template or an example song");
    command->add_option("SONG", arguments.song, "Song text to create; - for standard output")->required();
    command->add_option("--from", arguments.from,
                        "Example song or template of the library to start from (default: start), or the path "
                        "of a song text")
        ->type_name("NAME");
    command->footer("Never writes over an existing file. `vornel library` lists the example songs and "
                    "templates; the template 'start' is a short song of library instruments to build on.");
    // `status` is captured by reference, so the caller's int must outlive the parse.
    command->callback([&status] { status = newSong(arguments); });
}
