// The song loader: the form told by name and content, one-line errors that
// name the song, the limits, and the players' path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/song_loader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/test_names.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks how loadSongBytes decides between the text and block forms of a song (by the name's
// ending, by the bytes, or by an explicit SongForm) and how it reports each failure as one line
// that starts with the song's name. goodText is the reference song for every successful load. A
// successful load is checked against its own text run through parseSongText and encodeBlock, and
// the block is decoded again and compared with the records the loader kept. checkPlayable and
// readPlayableBlock are checked to refuse a tempo-0 song with the limit's message. The last test
// shows that SongRecords equality compares instrument trees by what they hold.
const std::string goodText =
    "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n"
    "pattern 0 rows=2\n00 | A-4 01\n"
    "tempo 125\nvolume 80\norder 0\n";

// Copies each character as one byte, so the loader sees the text exactly as written, with no
// terminator added.
Bytes bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A failed parse is reported through EXPECT_TRUE but does not stop the test: the records parsed so
// far are still encoded and returned.
Bytes blockOf(const std::string& text)
{
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(text, records, error)) << error.message;
    return encodeBlock(records);
}

// name is both the name the loader is given and the prefix of every expected error;
// SongForm::guess leaves the choice of form to the loader; fromText is the form the loader is
// expected to report on success.
struct LoadCase {
    const char* what;
    std::string name;
    Bytes bytes;
    SongForm form;
    std::string error;  // empty: loads; else the whole one-line message
    bool fromText = false;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.what;
}

class SongLoader : public testing::TestWithParam<LoadCase> {};

// The name is checked before the outcome, so the loader must record it even when loading fails.
// Every successful case must produce the very block that goodText encodes to, whichever form it
// was read from.
TEST_P(SongLoader, TellsTheFormAndSaysWhatIsWrongInOneLine)
{
    const LoadCase& c = GetParam();
    LoadedSong loaded;
    std::string error;
    const bool ok = loadSongBytes(c.name, c.bytes, c.form, loaded, error);
    EXPECT_EQ(loaded.name, c.name);
    if (c.error.empty()) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(loaded.fromText, c.fromText);
        ASSERT_NE(loaded.song, nullptr);
        EXPECT_EQ(loaded.block, blockOf(goodText));
        // The offsets must span the whole block, no more and no less.
        EXPECT_EQ(loaded.offsets.size, loaded.block.size());
        SongRecords records;
        // Decoding the loader's block again must give records equal to the ones it returned, so
        // the block and the records describe the same song.
        ASSERT_TRUE(decodeBlock(loaded.block.data(), static_cast<std::uint32_t>(loaded.block.size()), records));
        EXPECT_TRUE(records == loaded.records);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(loaded.song, nullptr);
    }
}

// Takes the bytes by value and resize keeps the first length bytes; a length past the end would
// pad with zeros instead.
Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// With guess, a ".txt" or ".bin" ending wins over what the bytes look like, and only a name
// without either ending, such as "<stdin>", lets the content decide; an explicit form overrides
// the ending. Text errors add line:column after the name and show unprintable bytes as \x escapes,
// while block errors give a byte position or the block's length.
INSTANTIATE_TEST_SUITE_P(
    Forms, SongLoader,
    testing::Values(
        LoadCase{"text by its ending", "a.txt", bytesOf(goodText), SongForm::guess, "", true},
        LoadCase{"text by its content", "a", bytesOf(goodText), SongForm::guess, "", true},
        LoadCase{"block by its content", "<stdin>", blockOf(goodText), SongForm::guess, "", false},
        LoadCase{"block by its ending even when it reads as text", "a.bin", bytesOf(goodText), SongForm::guess,
                 "a.bin: unknown node type code 110 at byte 1"},
        LoadCase{"text by its ending even when it is a block", "a.txt", blockOf(goodText), SongForm::guess,
                 "a.txt:1:1: expected 'instrument', 'pattern', 'order', 'tempo' or 'volume', got "
                 "'\\x01\\x07\\x00\\x02\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\xdcC\\x02\\x00\\x00\\x00"
                 "\\x80?\\x01\\x02\\x01\\x01\\x039\\x01\\x01\\x00'"},
        LoadCase{"form given overrides the ending", "a.txt", blockOf(goodText), SongForm::block, "", false},
        LoadCase{"empty", "e", {}, SongForm::guess, "e: empty; not a song"},
        LoadCase{"block cut short", "c", cut(blockOf(goodText), 20), SongForm::block,
                 "c: the song block ends early (20 bytes)"},
        LoadCase{"text with an error", "t", bytesOf("tempo 125\nvolume x\n"), SongForm::text,
                 "t:2:8: expected a master volume in 255ths, got 'x'"}),
    [](const auto& info) { return testNameOf(info.param.what); });

// Loading alone does not refuse a tempo-0 song; only checkPlayable does, and it puts the name and
// "the song cannot be played:" in front of the limit's own message.
TEST(SongLoaderLimits, PlayableSongsPassAndOthersAreRefusedWithTheLimit)
{
    LoadedSong loaded;
    std::string error;
    ASSERT_TRUE(loadSongBytes("good", bytesOf(goodText), SongForm::text, loaded, error));
    EXPECT_TRUE(checkPlayable(loaded, error));

    const std::string tempo0 = "pattern 0 rows=1\ntempo 0\nvolume 80\norder 0\n";
    ASSERT_TRUE(loadSongBytes("slow", bytesOf(tempo0), SongForm::text, loaded, error));
    EXPECT_FALSE(checkPlayable(loaded, error));
    EXPECT_EQ(error, "slow: the song cannot be played: tempo is 0; it must be at least 1");
}

// readPlayableBlock returns null and fills problem in place of a song. A block one byte short gets
// one general message rather than a byte position, and the tempo-0 block gets the bare limit
// message with no name in front.
TEST(SongLoaderPlayers, ReadPlayableBlockRefusesWhatTheLoaderRefuses)
{
    std::string problem;
    const Bytes good = blockOf(goodText);
    EXPECT_NE(readPlayableBlock(good.data(), static_cast<std::uint32_t>(good.size()), problem), nullptr);
    EXPECT_EQ(problem, "");

    const Bytes short_ = cut(good, good.size() - 1);
    EXPECT_EQ(readPlayableBlock(short_.data(), static_cast<std::uint32_t>(short_.size()), problem), nullptr);
    EXPECT_EQ(problem, "the song block is cut short or holds an unknown node");

    const Bytes tempo0 = blockOf("pattern 0 rows=1\ntempo 0\nvolume 80\norder 0\n");
    EXPECT_EQ(readPlayableBlock(tempo0.data(), static_cast<std::uint32_t>(tempo0.size()), problem), nullptr);
    EXPECT_EQ(problem, "tempo is 0; it must be at least 1");
}

// Two parses of the same text give separate node objects, so a == b can only hold if equality
// follows the trees' contents rather than their addresses.
TEST(SongRecordsEquality, ComparesTreesByWhatTheyHold)
{
    SongRecords a;
    SongRecords b;
    TextError error;
    const std::string deep = "instrument 1 = amplify gain=1 { 0: osc sine freq=440 h1=1 { 1: pitch } }\n"
                             "tempo 1\nvolume 1\norder\n";
    ASSERT_TRUE(parseSongText(deep, a, error));
    ASSERT_TRUE(parseSongText(deep, b, error));
    EXPECT_TRUE(a == b) << "equal trees in different nodes";
    // Flips the lowest bit of one optional value of the oscillator one level below the root.
    b.instruments[0]->inputs[0]->optionalValues[1] ^= 1;
    EXPECT_FALSE(a == b) << "a changed harmonic deep in the tree";
    // b is emptied first so the second parse starts from fresh records rather than adding to the
    // changed ones.
    b = SongRecords{};
    ASSERT_TRUE(parseSongText(deep, b, error));
    // Drops the pitch node under the oscillator; a missing input must count as a difference.
    b.instruments[0]->inputs[0]->inputs[1].reset();
    EXPECT_FALSE(a == b) << "an input left empty";
}

}  // namespace
