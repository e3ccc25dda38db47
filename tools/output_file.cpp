#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Files are bytes: no line-end translation.
constexpr int openFlags = O_WRONLY | O_BINARY;
#else
constexpr int openFlags = O_WRONLY | O_CLOEXEC;
#endif

// The file a path names: a symbolic link is followed (through a chain of
// them) to the path it points at, so that the link stays and its target
// gets the content. A link that points nowhere names the file it would
// point at.
std::filesystem::path linkTarget(std::filesystem::path path, std::error_code& error)
{
    constexpr int mostLinks = 40;
    for (int links = 0; links < mostLinks; ++links) {
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            error.clear();  // a new file
            return path;
        }
        if (error || !std::filesystem::is_symlink(status)) {
            return error ? std::filesystem::path() : path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            return {};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

// The mode the written file gets: the permissions of the plain file it
// replaces (not its set-user or set-group bits), or for a new file what
// the umask leaves of rw-rw-rw-.
std::filesystem::perms modeFor(const std::filesystem::path& target)
{
    std::error_code error;
    const std::filesystem::file_status existing = std::filesystem::status(target, error);
    if (!error && std::filesystem::is_regular_file(existing)) {
        return existing.permissions() & std::filesystem::perms::all;
    }
#ifdef _WIN32
    return std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
#else
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::filesystem::perms>(0666 & ~mask);
#endif
}

void giveMode(int descriptor, std::filesystem::perms mode)
{
#ifdef _WIN32
    (void)mode;
    _setmode(descriptor, O_BINARY);
#else
    ::fchmod(descriptor, static_cast<mode_t>(mode));
#endif
}

bool flushToDisk(int descriptor)
{
#ifdef _WIN32
    return ::_commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}

// A device or a pipe (/dev/null, a FIFO): something that is there and is
// neither a plain file nor a folder.
bool isSpecialFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    return !error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory &&
           type != std::filesystem::file_type::not_found;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), toStandardOutput_(path_ == "-") {}

bool OutputFile::openDirectly()
{
    const int descriptor = ::open(path_.c_str(), openFlags);
    if (descriptor < 0) {
        return fail(std::strerror(errno));
    }
    descriptor_ = descriptor;
    direct_ = true;
    return true;
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(const std::string& reason)
{
    error_ = (toStandardOutput_ ? std::string("standard output") : path_) + ": " + reason;
    discard();
    return false;
}

void OutputFile::discard()
{
    if (descriptor_ >= 0 && !toStandardOutput_) {
        ::close(descriptor_);
    }
    direct_ = false;
    descriptor_ = -1;
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

bool OutputFile::open()
{
    if (toStandardOutput_) {
        descriptor_ = STDOUT_FILENO;
#ifdef _WIN32
        _setmode(descriptor_, O_BINARY);
#endif
        return true;
    }
    if (!std::filesystem::path(path_).has_filename()) {
        return fail("not a file name");
    }
    // A device or a pipe is written into as it is: renaming a file over it
    // would put a plain file in its place.
    if (isSpecialFile(path_)) {
        return openDirectly();
    }
    // Through a link, the temporary file goes beside the link's target and
    // replaces it there.
    std::error_code error;
    const std::filesystem::path target = linkTarget(path_, error);
    if (error) {
        return fail(error.message());
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        return fail(std::strerror(errno));
    }
    descriptor_ = descriptor;
    temporaryPath_ = pattern;
    targetPath_ = target.string();
    // mkstemp makes the file private.
    giveMode(descriptor_, modeFor(target));
    return true;
}

bool OutputFile::write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) {
        return fail("not open");
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::strerror(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::commit()
{
    if (descriptor_ < 0) {
        return fail("not open");
    }
    if (toStandardOutput_) {
        descriptor_ = -1;
        return true;
    }
    if (direct_) {
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        direct_ = false;
        return closed == 0 || fail(std::strerror(errno));
    }
    if (!flushToDisk(descriptor_)) {
        return fail(std::strerror(errno));
    }
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        return fail(std::strerror(errno));
    }
    // Puts the written file in the place of the target, which may exist.
    std::error_code renamed;
    std::filesystem::rename(temporaryPath_, targetPath_, renamed);
    if (renamed) {
        return fail(renamed.message());
    }
    temporaryPath_.clear();
    return true;
}

bool writeOutputFile(const std::string& path, std::string_view data, std::string& error)
{
    OutputFile file(path);
    if (!file.open() || !file.write(data.data(), data.size()) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}
