// The page's instrument library: the texts the page hands over are what
// `library "NAME"` takes, in the editor's reader and in the player alike,
// and what it cannot take is one clear error at the name.

#include "web/page_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/song_text.h"
#include "song/song_writer.h"
#include "web/song_text_json.h"
#include "web/web_player.h"

namespace {

// Shared tail of every song here: one pattern whose single note plays instrument 1.
const std::string songEnd = "pattern 0 rows=4\n00 | A-4 01\norder 0\ntempo 120\nvolume 100\n";
const std::string beepTree = "amplify gain=0.5 { 0: osc sine freq=440 h1=1 { 1: pitch } }";
const std::string written = "instrument 1 = " + beepTree + "\n" + songEnd;
// The same song as written, but with instrument 1 taken from the library by name.
const std::string named = "instrument 1 = library \"beep\"\n" + songEnd;

PageLibrary withBeep()
{
    PageLibrary library;
    // The text handed over is a whole song with a comment line first, whose instrument 1 is
    // beepTree.
    EXPECT_TRUE(library.add("beep", "# beep: a sine\ninstrument 1 = " + beepTree + "\n" + songEnd));
    return library;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> blockOf(const std::string& text, const InstrumentLibrary* library)
{
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(text, records, error, library)) << error.message;
    return encodeBlock(records);
}

}  // namespace

TEST(PageLibrary, ANamedInstrumentReadsAsItsTreeWrittenOut)
{
    const PageLibrary library = withBeep();
    // Equal blocks show that the name expands to exactly the records of the written tree.
    EXPECT_EQ(blockOf(named, &library), blockOf(written, nullptr));

    SongRecords records;
    const std::string json = songTextJson(named, records, &library);
    // rfind with position 0 only matches at the start, so this checks the prefix.
    EXPECT_EQ(json.rfind("{\"ok\":true", 0), 0u) << json;
    EXPECT_EQ(encodeBlock(records), blockOf(written, nullptr));
}

TEST(PageLibrary, ThePlayerPlaysANamedInstrumentAsTheWrittenOne)
{
    const PageLibrary library = withBeep();
    WebPlayer fromName(&library);
    WebPlayer fromTree;
    const auto nameBytes = bytesOf(named);
    const auto treeBytes = bytesOf(written);
    ASSERT_TRUE(fromName.load(nameBytes.data(), nameBytes.size(), SongForm::text)) << fromName.error();
    ASSERT_TRUE(fromTree.load(treeBytes.data(), treeBytes.size(), SongForm::text)) << fromTree.error();
    while (fromName.step()) {
    }
    while (fromTree.step()) {
    }
    ASSERT_EQ(fromName.totalSamples(), fromTree.totalSamples());
    EXPECT_TRUE(std::equal(fromName.samples(), fromName.samples() + fromName.totalSamples(), fromTree.samples()));
}

TEST(PageLibrary, WhatCannotBeTakenIsAnErrorAtTheName)
{
    // An empty library and one without the name must both fail at the same place.
    const struct {
        const char* what;
        PageLibrary library;
        const char* message;
    } cases[] = {
        {"nothing handed over yet", PageLibrary(), "the page's instrument library has not been loaded"},
        {"another name", withBeep(), "no such instrument in the page's library"},
    };
    const std::string song = "instrument 1 = library \"bass-sub\"\n" + songEnd;
    for (const auto& c : cases) {
        SongRecords records;
        TextError error;
        EXPECT_FALSE(parseSongText(song, records, error, &c.library)) << c.what;
        EXPECT_EQ(error.line, 1u) << c.what;
        // "instrument 1 = library " is 23 characters, so column 24 is the quote opening the name.
        EXPECT_EQ(error.column, 24u) << c.what;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    }
    PageLibrary library;
    // A name made of dots and slashes is refused, and nothing is added.
    EXPECT_FALSE(library.add("../secret", "instrument 1 = pitch\n"));
    EXPECT_EQ(library.size(), 0u);
}
