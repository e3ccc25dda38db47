// The song text: what it compiles to, its error messages, and round trips
// between text and block.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/block_builder.h"
#include "synth/instrument.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const songEnd = "\norder 0\ntempo 100\nvolume 80\n";

// Uses EXPECT rather than ASSERT, so a text that does not parse is reported with its line, column,
// message and the whole text, and the test still encodes whatever records were filled.
Bytes compile(const std::string& text)
{
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(text, records, error))
        << error.line << ":" << error.column << ": " << error.message << "\nin:\n" << text;
    return encodeBlock(records);
}

// The reverse of compile: decodes a block into records and writes them as song text; a block that
// does not decode fails the test but still returns the text of what was read.
std::string dump(const Bytes& block)
{
    SongRecords records;
    EXPECT_TRUE(decodeBlock(block.data(), static_cast<std::uint32_t>(block.size()), records));
    return writeSongText(records);
}

// Copies count bytes starting at from; the caller must keep from + count within bytes, since
// nothing here checks it.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The bytes of pattern 0 of a song with no instruments, without the song's
// tail.
Bytes patternBytes(const std::string& patternText)
{
    const Bytes block = compile(patternText + songEnd);
    // With no instruments the block starts with the instrument count 0 and the pattern count 1,
    // two bytes, and ends with songEnd's five tail bytes, so what is left is pattern 0 alone: its
    // row count, track mask and track data.
    return slice(block, 2, block.size() - 2 - 5);
}

TEST(SongText, OscillatorWithPitchCompilesToItsRecord)
{
    const Bytes block = compile("instrument 1 = osc square freq=440 h1=1 { 1: pitch }\npattern 0 rows=1" +
                                std::string(songEnd));
    const Bytes expected{0x0a, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0xdc, 0x43, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3f};
    // Offset 1 skips the instrument count; the pattern and tail after the instrument's record are
    // not compared.
    EXPECT_EQ(slice(block, 1, expected.size()), expected);
}

TEST(SongText, NodeParametersInStreamOrder)
{
    // The text gives adsr's parameters out of order and ends a line with a comment; the block
    // stores them in the node's own order, and each node writes its four input records before its
    // parameters, so amplify's gain 0.5 follows all of its inputs.
    const Bytes block = compile(
        "instrument 1 = amplify gain=0.5 {\n"
        "  0: adsr release=4 sustain=0.5 decay=2 attack=1   # any order\n"
        "  2: sum4 gain=2 { 3: noise amplitude=1 }\n"
        "}\n"
        "instrument 2 = empty\n"
        "instrument 3 = interp duration=7 p15=1\n"
        "order\ntempo 1\nvolume 1\n");
    // sum4 is written with the sumAlt type code, inputs 0 to 2 as empty bytes and input 3 as the
    // noise leaf; instrument 2 is one empty byte, and interp's p15 alone sets bit 15 of its mask.
    const Bytes expected = BlockBuilder()
                               .count(3)
                               .node(TypeCode::amplify)
                               .leaf(TypeCode::adsr).u32(1).u32(2).f32(0.5f).u32(4).u32(0)
                               .emptyNode()
                               .node(TypeCode::sumAlt).repeat(0, 3).leaf(TypeCode::noise).f32(1.0f).f32(2.0f)
                               .emptyNode()
                               .f32(0.5f)
                               .emptyNode()
                               .leaf(TypeCode::interp).u32(7).mask16(0x8000).f32(1.0f)
                               .count(0)
                               .tail({}, 1, 1)
                               .bytes();
    EXPECT_EQ(block, expected);
}

TEST(SongText, WrittenOptionalValuesArePresentEvenWhenZero)
{
    // Offset 10 skips the instrument count, the type byte, four input bytes and freq's four bytes
    // to reach the oscillator's presence mask: h1 alone gives 0x0002, while h2=0 and phase=0 set
    // two more bits (0x0007) and add two four-byte floats, hence the 8 extra bytes.
    const Bytes absent = compile("instrument 1 = osc sine freq=1 h1=1\n" + std::string("order\ntempo 1\nvolume 1"));
    const Bytes zero = compile("instrument 1 = osc sine freq=1 h1=1 h2=0 phase=0\norder\ntempo 1\nvolume 1");
    EXPECT_EQ(slice(absent, 10, 2), (Bytes{0x02, 0x00}));
    EXPECT_EQ(slice(zero, 10, 2), (Bytes{0x07, 0x00}));
    EXPECT_EQ(zero.size(), absent.size() + 8);
}

TEST(SongText, PatternRowsAndCells)
{
    // Rows 0 and 2 of track 0, row 7 of track 3, as at the start of the
    // shipped song.
    const Bytes bytes = patternBytes(
        "pattern 0 rows=8\n"
        "00 | E-3 01\n"
        "02 | ^^^\n"
        "07 | | | | C-6 03 ... S29\n");
    // Traced: 8 rows and track mask 0x09 for tracks 0 and 3; track 0's row mask 0x05 marks rows 0
    // and 2, whose cells are flags 3 with E-3 as 40 and instrument 1, then flags 1 with ^^^ as 2;
    // track 3's row mask 0x80 marks row 7, whose flags 0x0b add the second effect slot and leave
    // the first one out.
    const Bytes expected = BlockBuilder()
                               .byte(8).byte(0x09)
                               .byte(0x05).cell(3, {40, 1}).cell(1, {2})
                               .byte(0x80).cell(0x0b, {72, 3, 'S', 0x29})
                               .bytes();
    EXPECT_EQ(bytes, expected);
}

TEST(SongText, CellForms)
{
    struct Case {
        const char* cell;
        Bytes record;  // flags and fields; empty: the row is not stored
    };
    // C-0 is 0, C#0 and === are both 1, and D#21 is 255; the $ form writes a slot as two raw
    // bytes, so $0000 still sets its flag; --- stores its row with flags 0 even when dotted fields
    // follow, while a cell of only dots, or none, stores no row.
    const Case cases[] = {
        {"A-4", {0x01, 57}},
        {"C#0", {0x01, 1}},
        {"D#21", {0x01, 255}},
        {"===", {0x01, 1}},
        {"C-0", {0x01, 0}},
        {"... 12", {0x02, 12}},
        {"... 00", {0x02, 0}},
        {"... .. V4f", {0x04, 'V', 0x4f}},
        {"... .. ... j37", {0x08, 'j', 0x37}},
        {"... .. $0000 $2a01", {0x0c, 0, 0, 0x2a, 0x01}},
        {"---", {0x00}},
        {"--- .. ... ...", {0x00}},
        {"... .. ... ...", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const Bytes bytes = patternBytes("pattern 0 rows=1\n0 | " + std::string(c.cell) + "\n");
        // A stored row of the one-row pattern reads rows 1, track mask 0x01, row mask 0x01, then
        // the record; an unstored row leaves only rows 1 and an empty track mask.
        const Bytes expected = c.record.empty() ? Bytes{1, 0x00} : [&] {
            Bytes b{1, 0x01, 0x01};
            b.insert(b.end(), c.record.begin(), c.record.end());
            return b;
        }();
        EXPECT_EQ(bytes, expected) << "cell '" << c.cell << "'";
    }
}

TEST(SongText, TracksListStoresTracksWithoutCells)
{
    // Row masks take one byte per eight rows, low byte first: with 9 rows, tracks 1 and 7 (mask
    // 0x82) get two bytes each, track 1's both zero as it is listed without cells, and track 7's
    // 0x00 0x01 marks row 8, whose C-4 in channel 8 is 48.
    EXPECT_EQ(patternBytes("pattern 0 rows=9 tracks=1,7\n08 | | | | | | | | C-4\n"),
              (Bytes{9, 0x82, 0x00, 0x00, 0x00, 0x01, 0x01, 48}));
    // With rows=0 no row-mask bytes follow, so all eight tracks are just the mask 0xff.
    EXPECT_EQ(patternBytes("pattern 0 rows=0 tracks=0,1,2,3,4,5,6,7\n"), (Bytes{0, 0xff}));
    EXPECT_EQ(patternBytes("pattern 0 rows=3 tracks=none\n"), (Bytes{3, 0x00}));
}

TEST(SongText, SongSettingsAnywhereAndCommented)
{
    const Bytes block = compile("# a song\nvolume 80 # quiet\ntempo 256\norder 1 0 # two\n"
                                "pattern 0 rows=1\npattern 1 rows=2\n");
    // Traced: no instruments, 2 patterns of rows 1 and 2 with empty track masks, order length 2
    // with entries 1 and 0, tempo 256 as 0x00 0x01 low byte first, then volume 80; the settings
    // come before the patterns and out of order.
    EXPECT_EQ(block, (Bytes{0, 2, 1, 0, 2, 0, 2, 1, 0, 0x00, 0x01, 80}));
    // A leading UTF-8 byte order mark is skipped.
    EXPECT_EQ(compile("\xEF\xBB\xBForder\ntempo 1\nvolume 1\n"), (Bytes{0, 0, 0, 1, 0, 1}));
}

// Where an error should be reported, line and column counted from 1, and a part its message must
// contain.
struct ErrorCase {
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* messagePart;
};

TEST(SongText, ErrorsSayWhereAndWhatWasExpected)
{
    const std::string end = "order\ntempo 1\nvolume 1\n";
    // Columns point at the offending word, as column 7 at the number in "tempo 65536"; an error
    // found at the end of the last line, such as the missing 'order' or gain, is placed at column
    // 1 of the line after it, and with no final newline just past the last character, as the
    // unclosed brace at 1:23.
    const ErrorCase cases[] = {
        {"tempo 1\nvolume 1\n", 3, 1, "expected 'order'"},
        {"tempo 1\ntempo 2\n", 2, 1, "'tempo' given twice"},
        {"tempo 65536\n", 1, 7, "at most 65535"},
        {"song 1\n", 1, 1, "expected 'instrument', 'pattern'"},
        {"instrument 2 = pitch\n" + end, 1, 12, "expected instrument number 1"},
        {"instrument 1 pitch\n" + end, 1, 14, "expected '='"},
        {"instrument 1 = osc sinus freq=1\n" + end, 1, 20, "a waveform"},
        {"instrument 1 = flute\n" + end, 1, 16, "a node kind"},
        {"instrument 1 = amplify\n" + end, 2, 1, "'gain='"},
        {"instrument 1 = amplify gain=loud\n" + end, 1, 29, "a value for 'gain'"},
        {"instrument 1 = amplify gain=1e40\n" + end, 1, 29, "does not fit"},
        {"instrument 1 = amplify gain=1 volume=2\n" + end, 1, 31, "a parameter ('gain')"},
        {"instrument 1 = osc saw freq=1 h15=1\n" + end, 1, 31, "a parameter ('freq'"},
        {"instrument 1 = adsr attack=-1 decay=0 sustain=0 release=0\n" + end, 1, 28, "a whole number"},
        {"instrument 1 = pitch { 1: pitch 0: pitch }\n" + end, 1, 33, "increasing order"},
        {"instrument 1 = pitch { 4: pitch }\n" + end, 1, 24, "at most 3"},
        {"instrument 1 = pitch {\n" + end, 2, 1, "an input number"},
        {"instrument 1 = pitch {", 1, 23, "'}' to close the inputs at the end of the file"},
        {"pattern 1 rows=1\n" + end, 1, 9, "expected pattern number 0"},
        {"pattern 0 rows=256\n" + end, 1, 16, "at most 255"},
        {"pattern 0 rows=4\n04 | C-4\n" + end, 2, 1, "past the pattern's 4 rows"},
        {"pattern 0 rows=4\n02 | C-4\n01 | C-4\n" + end, 3, 1, "increasing order"},
        {"pattern 0 rows=4\n00 | H-4\n" + end, 2, 6, "expected a note"},
        {"pattern 0 rows=4\n00 | E#4\n" + end, 2, 6, "expected a note"},
        {"pattern 0 rows=4\n00 | C-22\n" + end, 2, 8, "at most 21"},
        {"pattern 0 rows=4\n00 | C-4 256\n" + end, 2, 10, "at most 255"},
        {"pattern 0 rows=4\n00 | C-4 01 V4\n" + end, 2, 13, "an effect"},
        {"pattern 0 rows=4\n00 | C-4 01 ... ... ...\n" + end, 2, 21, "at most 4 words"},
        {"pattern 0 rows=4\n00 C-4\n" + end, 2, 4, "'|'"},
        {"pattern 0 rows=4\n00 | | | | | | | | | C-4\n" + end, 2, 20, "at most 8 channels"},
        {"pattern 0 rows=4 tracks=1\n00 | C-4\n" + end, 1, 9, "channel 1, whose track 0 its tracks= leaves out"},
        {"pattern 0 rows=4 tracks=8\n" + end, 1, 25, "tracks 0 to 7 (track 0 is channel 1)"},
    };
    for (const auto& c : cases) {
        SongRecords records;
        TextError error;
        // ASSERT ends the test at the first text that parses, since the checks of its line and
        // column would then mean nothing.
        ASSERT_FALSE(parseSongText(c.text, records, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << error.message;
        EXPECT_EQ(error.column, c.column) << c.text << error.message;
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << c.text << "\n got: " << error.message;
    }
}

TEST(SongText, ErrorsShowTheWordAsPrintableTextOnly)
{
    // {word, as the message shows it}
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"t\x1b[2Jx", "t\\x1b[2Jx"},  // a terminal escape sequence
        {std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"t\xc3\xa9mpo\xe2\x82\xac", "t\xc3\xa9mpo\xe2\x82\xac"},  // UTF-8 stays
        {"\xc3(\xc2\x9b\xff", "\\xc3(\\xc2\\x9b\\xff"},  // broken UTF-8 and a C1 control
        // an overlong ESC, a surrogate, past U+10FFFF; then a four-byte character
        {"\xe0\x80\x9b\xed\xa0\x80\xf4\x90\x80\x80\xf0\x9f\x8e\xb5",
         "\\xe0\\x80\\x9b\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\xf0\x9f\x8e\xb5"},
        {std::string(100, 'w'), std::string(40, 'w') + "..."},
    };
    // Each bad word starts a line, so the message lists all five top-level keywords; control
    // characters and bytes that do not form valid UTF-8 appear as \x escapes, valid UTF-8
    // characters stay, and a word over 40 characters is cut to 40 followed by "...".
    for (const auto& [word, expected] : cases) {
        SongRecords records;
        TextError error;
        ASSERT_FALSE(parseSongText(word + "\n", records, error));
        EXPECT_EQ(error.message,
                  "expected 'instrument', 'pattern', 'order', 'tempo' or 'volume', got '" + expected + "'");
    }
}

TEST(SongText, TreesDeeperThan64LevelsAreRefused)
{
    // chain(levels) nests levels - 1 amplify nodes, each with only input 0, around one pitch leaf,
    // so the tree is levels deep: 64 parses and 65 is refused.
    auto chain = [](int levels) {
        std::string text = "instrument 1 = ";
        for (int i = 1; i < levels; ++i) {
            text += "amplify gain=1 { 0: ";
        }
        text += "pitch";
        for (int i = 1; i < levels; ++i) {
            text += " }";
        }
        return text + "\norder\ntempo 1\nvolume 1\n";
    };
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(chain(64), records, error));
    EXPECT_FALSE(parseSongText(chain(65), records, error));
    EXPECT_NE(error.message.find("deeper than 64"), std::string::npos) << error.message;
}

// ---- round trips ----

const char* const handWrittenSongs[] = {
    // The smallest playable song.
    "pattern 0 rows=1\norder 0\ntempo 125\nvolume 255\n",
    // Every node kind, optional values present as zero, and odd floats.
    "instrument 1 = sum gain=0.1 {\n"
    "  0: adsr attack=0 decay=4294967295 sustain=-0 release=1 gate=0\n"
    "  1: interp duration=14 p0=0 p3=1e-45 p15=3.4028235e+38\n"
    "  2: osc saw freq=27.5 phase=0 h14=inf { 0: noise amplitude=-inf 1: pitch }\n"
    "  3: osc triangle freq=$7fc00001\n"
    "}\n"
    "instrument 2 = empty\n"
    "instrument 3 = sum4 gain=1 { 3: amplify gain=0.333333343 }\n"
    "pattern 0 rows=2\norder 0\ntempo 1\nvolume 0\n",
    // Stored-but-empty cells, a track without cells, raw forms, all 8 channels.
    "pattern 0 rows=255 tracks=0,2,7\n"
    "000 | --- | | | | | | | C-0 00 $0000 z00\n"
    "254 | D#21 255 VFF $7F80\n"
    "pattern 1 rows=0 tracks=0,1,2,3,4,5,6,7\n"
    "pattern 2 rows=9\n"
    "08 | === .. ... H12 | ^^^\n"
    "order 2 0 1 2\ntempo 65535\nvolume 80\n",
};

TEST(SongTextRoundTrip, CompileOfDumpGivesTheSameBlock)
{
    // Compiling the dumped text must rebuild the same block, and dumping that again must give the
    // same text, so the written text is a fixed point of the text form.
    for (const char* text : handWrittenSongs) {
        const Bytes block = compile(text);
        const std::string dumped = dump(block);
        EXPECT_EQ(compile(dumped), block) << dumped;
        EXPECT_EQ(dump(compile(dumped)), dumped);
    }
}

TEST(SongTextRoundTrip, OtherBlocksComeBackAsTheSameSong)
{
    // Flag bits 4 to 7, the unused Osc mask bit and trailing bytes cannot
    // be written as text; the song read from the result is the same.
    const Bytes block = BlockBuilder()
                            .count(1)
                            .leaf(TypeCode::sine).f32(440.0f).mask16(0x8002).f32(1.0f)
                            .count(1)
                            .byte(2).byte(0x01).byte(0x03).cell(0xf1, {57}).cell(0xf0)
                            .tail({0}, 100, 80)
                            .byte(0x99)
                            .bytes();
    // Traced: the cell flags 0xf1 come back as 0x01 with the note 57 kept, 0xf0 as 0x00 with its
    // row still stored, the sine's mask 0x8002 as 0x0002, and the trailing 0x99 is gone.
    const Bytes again = compile(dump(block));
    const Bytes expected = BlockBuilder()
                               .count(1)
                               .leaf(TypeCode::sine).f32(440.0f).mask16(0x0002).f32(1.0f)
                               .count(1)
                               .byte(2).byte(0x01).byte(0x03).cell(0x01, {57}).cell(0x00)
                               .tail({0}, 100, 80)
                               .bytes();
    EXPECT_EQ(again, expected);
}

TEST(SongTextRoundTrip, EveryFloatSurvivesExactly)
{
    // Fixed bit patterns are checked first, then the stride 1000003 adds 4295 patterns spread over
    // all 2^32.
    std::vector<std::uint32_t> samples{0x00000000, 0x80000000, 0x00000001, 0x007fffff, 0x00800000,
                                       0x7f7fffff, 0xff7fffff, 0x7f800000, 0xff800000, 0x7fc00000,
                                       0xffc00001, 0x7f800001, 0x3eaaaaab, 0x3ea51a0a};
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 1000003) {
        samples.push_back(static_cast<std::uint32_t>(bits));
    }
    for (std::uint32_t bits : samples) {
        const std::string text = floatText(bits);
        const Bytes block = compile("instrument 1 = noise amplitude=" + text + "\norder\ntempo 1\nvolume 1\n");
        std::uint32_t back = 0;
        // The amplitude is the noise leaf's only parameter, at offset 6 after the instrument
        // count, the type byte and four empty inputs, read back low byte first.
        for (int i = 0; i < 4; ++i) {
            back |= static_cast<std::uint32_t>(block[6 + static_cast<std::size_t>(i)]) << (8 * i);
        }
        ASSERT_EQ(back, bits) << text;
    }
    // floatText prints 0.95625f as 0.95625 rather than a longer decimal expansion, and a whole
    // value without a decimal point.
    EXPECT_EQ(floatText(std::bit_cast<std::uint32_t>(0.95625f)), "0.95625");
    EXPECT_EQ(floatText(std::bit_cast<std::uint32_t>(440.0f)), "440");
}

TEST(SongTextNames, NotesByNameWithOctave)
{
    // Notes count semitones from C-0 as 0, so A-4 is 4 × 12 + 9 = 57 and C#6 is 6 × 12 + 1 = 73; 1
    // and 2 print as === and ^^^ rather than as C#0 and D-0.
    EXPECT_EQ(noteText(57), "A-4");
    EXPECT_EQ(noteText(40), "E-3");
    EXPECT_EQ(noteText(73), "C#6");
    EXPECT_EQ(noteText(1), "===");
    EXPECT_EQ(noteText(2), "^^^");
    EXPECT_EQ(noteText(255), "D#21");
}

}  // namespace
