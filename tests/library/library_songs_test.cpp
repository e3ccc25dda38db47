// Every example song: a heading line and the header comment a song needs
// (key, form, what each channel does, channels counted 1 to 8), between 30
// seconds and 3 minutes long, never wrapping, with an integrated loudness
// within 1 LU of -16 LUFS. Together the songs show every effect.

#include <gtest/gtest.h>

#include <set>

#include "library_files.h"
#include "library_render.h"
#include "song/song_limits.h"
#include "tools/loudness.h"

namespace {

class LibrarySong : public ::testing::TestWithParam<std::string> {};

// The first line must read "# NAME (song): ...", and three header lines must appear after it, each
// matched from the newline before it, so a heading on the file's first line does not count.
TEST_P(LibrarySong, HasTheHeaderASongNeeds)
{
    const std::string name = GetParam();
    const std::string text = library_files::text("songs", name);
    EXPECT_EQ(library_files::headingKind(text, name), "song")
        << name << ": the first line is not '# " << name << " (song): what it is'";
    for (const char* part : {"\n# Key: ", "\n# Form (order list):", "\n# Channels: 1 "}) {
        // part + 1 skips the leading newline, so the message shows the header line as written.
        EXPECT_NE(text.find(part), std::string::npos) << name << ": no '" << part + 1 << "' in the header";
    }
    // The channel list runs from "# Channels:" to the first bare "#" line; a " 0 " anywhere in it,
    // as in "# Channels: 0 drums", fails the test.
    const std::string channels = text.substr(text.find("\n# Channels:"));
    EXPECT_EQ(channels.substr(0, channels.find("\n#\n")).find(" 0 "), std::string::npos)
        << name << ": channels are counted from 1";
}

TEST_P(LibrarySong, IsCleanAndAsLoudAsTheOthers)
{
    const std::string name = GetParam();
    LoadedSong loaded;
    std::string error;
    ASSERT_TRUE(library_files::load("songs", name, loaded, error)) << error;
    ASSERT_TRUE(checkPlayable(loaded, error)) << error;
    // Length in seconds at 44100 samples a second; 1323000 samples is exactly the 30-second
    // minimum.
    const double seconds = static_cast<double>(songSampleCount(*loaded.song)) / 44100.0;
    EXPECT_GE(seconds, 30.0) << name;
    EXPECT_LE(seconds, 180.0) << name;

    const library_render::Rendered rendered = library_render::render(*loaded.song);
    // wrapped counts mix values that fall outside the 16-bit range once the master volume is
    // applied.
    EXPECT_EQ(rendered.wrapped, 0u) << name;
    const double loudness = integratedLoudness(rendered.pcm.data(), rendered.pcm.size(), 44100.0);
    // Within 1 LU means anything from -17 to -15 LUFS passes.
    EXPECT_NEAR(loudness, -16.0, 1.0) << name << ": integrated loudness in LUFS";
    // Loudness and peak go into the test report as properties.
    RecordProperty("loudness_lufs", std::to_string(loudness));
    RecordProperty("peak", std::to_string(rendered.peak));
}

// Hyphens in file names become underscores so each name is a valid test name.
INSTANTIATE_TEST_SUITE_P(Library, LibrarySong, ::testing::ValuesIn(library_files::names("songs")),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every effect command of every cell of every song is gathered, and each of the seven letters must
// turn up at least once across the whole library.
TEST(LibrarySongs, ShowEveryEffect)
{
    std::set<char> shown;
    for (const std::string& name : library_files::names("songs")) {
        LoadedSong loaded;
        std::string error;
        ASSERT_TRUE(library_files::load("songs", name, loaded, error)) << error;
        for (const auto& pattern : loaded.song->patterns) {
            for (const auto& track : pattern->tracks) {
                for (const PatternCell& cell : track) {
                    for (const EffectCommand& effect : cell.effects) {
                        shown.insert(static_cast<char>(effect.command));
                    }
                }
            }
        }
    }
    for (char letter : std::string("VHPQJSF")) {
        EXPECT_EQ(shown.count(letter), 1u) << "no example song uses " << letter;
    }
}

// The templates start songs: each compiles with the library and plays.
TEST(LibraryTemplates, CompileAndPlay)
{
    // An empty templates folder would otherwise let the loop below pass without checking anything.
    ASSERT_FALSE(library_files::names("templates").empty());
    for (const std::string& name : library_files::names("templates")) {
        LoadedSong loaded;
        std::string error;
        ASSERT_TRUE(library_files::load("templates", name, loaded, error)) << error;
        EXPECT_TRUE(checkPlayable(loaded, error)) << error;
    }
}

}  // namespace
