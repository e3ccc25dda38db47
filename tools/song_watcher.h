#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/play_session.h"

// A song file watched for edits: a change is reported once the file has
// stayed the same across two looks (an editor may write it in pieces),
// and a file that is missing for a moment (saved by renaming a new one
// over it) is waited for.
class SongFileWatcher final : public SongSource {
public:
    // `load` reads the song from the path: the song and a warning to show
    // (or nothing), or null and a one-line reason.
    using Loader = std::function<std::unique_ptr<Song>(const std::string& path, std::string& error)>;

    SongFileWatcher(std::string path, Loader load);

    bool changed() override;
    std::unique_ptr<Song> load(std::string& error) override;

    // What tells one version of the file from another.
    struct Stamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        // Where the system tells it (not on Windows): a file renamed over
        // the old one in the same moment, with the same size.
        unsigned long long inode = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    std::optional<Stamp> look() const;

    std::string path_;
    Loader load_;
    std::optional<Stamp> loaded_;
    std::optional<Stamp> seen_;
};
