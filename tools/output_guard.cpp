/*
 * Decides whether a command may write its output where asked. It refuses when the output is the
 * very file being read, and it refuses to put anything but a song text over an existing file that
 * holds text. Files are compared by identity (device and inode, or volume and file index), so two
 * names for one file still match. Only plain disk files get an identity, so terminals and pipes
 * never match. holdsText looks at the first 64 KiB through looksLikeSongText.
 */
#include "tools/output_guard.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "song/song_loader.h"

namespace {

// The file itself, whatever name reaches it: device and inode, or on
// Windows the volume and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    // Defaulted equality: two identities match only when both the volume and the index are equal.
    bool operator==(const FileIdentity&) const = default;
};

#ifdef _WIN32
std::optional<FileIdentity> identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // Console and pipe handles give no identity, so a terminal on both standard streams never
    // counts as the same file.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// `standard` is the handle that "-" stands for.
std::optional<FileIdentity> identityOf(const std::string& path, DWORD standard)
{
    if (path == "-") {
        return identityOfHandle(GetStdHandle(standard));
    }
    // Access 0 with backup semantics opens the file, or a folder, for its information only; the
    // share flags keep a file that is open elsewhere from blocking it.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::optional<FileIdentity> identity = identityOfHandle(file);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return identity;
}

std::optional<FileIdentity> inputIdentity(const std::string& path) { return identityOf(path, STD_INPUT_HANDLE); }
std::optional<FileIdentity> outputIdentity(const std::string& path) { return identityOf(path, STD_OUTPUT_HANDLE); }
#else
std::optional<FileIdentity> identityOf(const std::string& path, int standard)
{
    struct stat info{};
    // For "-" the descriptor passed in is examined: standard input for the input and standard
    // output for the output. So `< song.txt` with `> song.txt` is seen as the same file.
    const int result = path == "-" ? fstat(standard, &info) : stat(path.c_str(), &info);
    // Anything but a plain file has no identity and is never treated as the input.
    if (result != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> inputIdentity(const std::string& path) { return identityOf(path, STDIN_FILENO); }
std::optional<FileIdentity> outputIdentity(const std::string& path) { return identityOf(path, STDOUT_FILENO); }
#endif

// An existing plain file whose first bytes are text (a block or a sound
// has control bytes at once).
bool holdsText(const std::string& path)
{
    struct stat info{};
    // Standard output and empty files are never taken to hold text, so writing to them is not
    // refused.
    if (path == "-" || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // Only the start of the file is judged; a longer file is judged by its first 64 KiB.
    char start[65536];
    const std::size_t count = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    return count > 0 && looksLikeSongText(std::string_view(start, count));
}

const char* nameOf(Written written)
{
    switch (written) {
    case Written::songText:
        return "a song text";
    case Written::songBlock:
        return "a song block";
    case Written::songBlockAsC:
        return "a song block as C";
    case Written::wavFile:
        return "a WAV file";
    case Written::rawSamples:
        return "raw samples";
    case Written::midiFile:
        return "a MIDI file";
    }
    // Reached only by a value outside the listed enumerators.
    return "";
}

}  // namespace

bool mayWriteOutput(const std::string& out, const std::string& input, Written written, bool force,
                    std::string& error)
{
    // --force skips both checks, including the file lookups.
    if (force) {
        return true;
    }
    const std::string shown = out == "-" ? "standard output" : out;
    const std::optional<FileIdentity> target = outputIdentity(out);
    // `target` is checked first, so two missing identities (both pipes, say) never count as a
    // match.
    if (target && target == inputIdentity(input)) {
        error = shown + ": is the song being read; not writing " + nameOf(written) +
                " over it (--force writes it all the same)";
        return false;
    }
    // Writing a song block to `notes.txt` that already holds text is refused; writing a song text
    // there is allowed.
    if (written != Written::songText && holdsText(out)) {
        error = shown + ": holds text (a song text?); not writing " + nameOf(written) +
                " over it (--force writes it all the same)";
        return false;
    }
    return true;
}
