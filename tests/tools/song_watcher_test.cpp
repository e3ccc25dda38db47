// Seeing a song file change on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "tools/song_watcher.h"

namespace {

// Each test gets a file in the test temp directory, named with the process id and already holding
// "first" before any watcher exists, so a watcher's first look sees it as it was at the start;
// TearDown deletes it again.
class SongWatcher : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = testing::TempDir() + "/watched-" + std::to_string(::getpid()) + ".txt";
        write("first");
    }
    void TearDown() override { std::remove(path_.c_str()); }

    void write(const std::string& text)
    {
        // The stream is a temporary, so it is closed and its text flushed before the next
        // statement asks the watcher; trunc keeps no old bytes past the new text.
        std::ofstream(path_, std::ios::trunc) << text;
    }

    SongFileWatcher watcher()
    {
        // The loader counts its calls, keeps the path it was given and always fails with "not a
        // song" and no song, so the tests see that load hands the error back and that a failed
        // load still counts the change as seen.
        return SongFileWatcher(path_, [this](const std::string& path, std::string& error) {
            loads += 1;
            loadedPath = path;
            error = "not a song";
            return std::unique_ptr<Song>();
        });
    }

    std::string path_;
    int loads = 0;
    std::string loadedPath;
};

TEST_F(SongWatcher, ReportsAChangeOnceTheFileHasSettledAndNotAgainAfterLoading)
{
    SongFileWatcher watched = watcher();
    EXPECT_FALSE(watched.changed()) << "the file as it was at the start";
    write("second, longer");
    EXPECT_FALSE(watched.changed()) << "first look at a change: it may still be being written";
    EXPECT_TRUE(watched.changed());
    std::string error;
    EXPECT_EQ(watched.load(error), nullptr);
    EXPECT_EQ(error, "not a song");
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loadedPath, path_);
    // Once loaded, even though the load failed, the same change is not reported again.
    EXPECT_FALSE(watched.changed());
    EXPECT_FALSE(watched.changed());
}

TEST_F(SongWatcher, WaitsWhileTheFileIsMissingAndSeesItReplaced)
{
    SongFileWatcher watched = watcher();
    std::remove(path_.c_str());
    // A missing file is not a change, however often it is asked about.
    EXPECT_FALSE(watched.changed());
    EXPECT_FALSE(watched.changed());
    // Saved by renaming a new file over it.
    const std::string other = path_ + ".new";
    std::ofstream(other) << "fresh!";
    std::rename(other.c_str(), path_.c_str());
    // A file renamed over the watched one counts like a rewrite: the first look waits, the second
    // reports it.
    EXPECT_FALSE(watched.changed());
    EXPECT_TRUE(watched.changed());
}

}  // namespace
