/*
 * Detects edits to a song file by comparing modification time, size and (off Windows) inode with
 * the stamp taken at the last load. changed reports a difference only when two looks in a row
 * agree. load takes the stamp again before calling the loader.
 */
#include "tools/song_watcher.h"

#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

SongFileWatcher::SongFileWatcher(std::string path, Loader load)
    : path_(std::move(path)), load_(std::move(load)), loaded_(look())
{
}

std::optional<SongFileWatcher::Stamp> SongFileWatcher::look() const
{
    std::error_code error;
    Stamp stamp;
    stamp.modified = std::filesystem::last_write_time(path_, error);
    if (!error) {
        stamp.size = std::filesystem::file_size(path_, error);
    }
    if (error) {
        return std::nullopt;
    }
#ifndef _WIN32
    struct stat info{};
    if (stat(path_.c_str(), &info) == 0) {
        stamp.inode = static_cast<unsigned long long>(info.st_ino);
    }
#endif
    return stamp;
}

bool SongFileWatcher::changed()
{
    const std::optional<Stamp> now = look();
    // A missing file, or one back at the loaded stamp, clears the pending look, so settling starts
    // over.
    if (!now || now == loaded_) {
        seen_.reset();
        return false;
    }
    // For example, the first differing look finds seen_ different and returns false; an identical
    // second look returns true.
    const bool settled = seen_ == now;
    seen_ = now;
    return settled;
}

std::unique_ptr<Song> SongFileWatcher::load(std::string& error)
{
    // Taken before reading: an edit made while reading is seen next time.
    loaded_ = look();
    seen_.reset();
    return load_(path_, error);
}
