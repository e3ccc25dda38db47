#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
const char* const separators = "/\\";
#else
constexpr int openFlags = O_WRONLY | O_CLOEXEC;
const char* const separators = "/";
#endif

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(separators);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(separators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file's mode: what the umask leaves of rw-rw-rw-.
void giveNewFileMode(int descriptor)
{
#ifdef _WIN32
    _setmode(descriptor, O_BINARY);
#else
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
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

// Puts `from` in the place of `to`, which may exist.
bool replaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
#else
    return ::rename(from.c_str(), to.c_str()) == 0;
#endif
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
    if (path_.empty() || std::strchr(separators, path_.back()) != nullptr) {
        return fail("not a file name");
    }
    // A device or a pipe (/dev/null, a FIFO) is written into as it is:
    // renaming a file over it would put a plain file in its place.
    struct stat existing{};
    if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        return openDirectly();
    }
    std::string pattern = folderOf(path_) + "/." + nameOf(path_) + ".XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        return fail(std::strerror(errno));
    }
    descriptor_ = descriptor;
    temporaryPath_ = pattern;
    // mkstemp makes the file private; give it the mode a new file gets.
    giveNewFileMode(descriptor_);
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
    if (!replaceFile(temporaryPath_, path_)) {
        return fail(std::strerror(errno));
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
