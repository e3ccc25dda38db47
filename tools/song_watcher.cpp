#include "tools/song_watcher.h"

#include <sys/stat.h>

SongFileWatcher::SongFileWatcher(std::string path, Loader load)
    : path_(std::move(path)), load_(std::move(load)), loaded_(look())
{
}

std::optional<SongFileWatcher::Stamp> SongFileWatcher::look() const
{
    struct stat info{};
    if (stat(path_.c_str(), &info) != 0) {
        return std::nullopt;
    }
#ifdef _WIN32
    // Whole seconds only: an edit within the second of the last one is
    // still seen by its new size, or at the next second's edit.
    return Stamp{static_cast<long long>(info.st_mtime), 0, static_cast<long long>(info.st_size),
                 static_cast<unsigned long long>(info.st_ino)};
#else
    return Stamp{static_cast<long long>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec),
                 static_cast<long long>(info.st_size), static_cast<unsigned long long>(info.st_ino)};
#endif
}

bool SongFileWatcher::changed()
{
    const std::optional<Stamp> now = look();
    if (!now || now == loaded_) {
        seen_.reset();
        return false;
    }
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
