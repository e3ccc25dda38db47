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
    return Stamp{static_cast<long long>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec),
                 static_cast<long long>(info.st_size), static_cast<unsigned long long>(info.st_ino)};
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
