// Where the parts of a song text stand: every span the parser reports
// covers exactly the words it names, in texts with comments, odd spacing,
// blank cells and a byte order mark, and a text with an error leaves the
// map alone.

#include "song/song_text_map.h"

#include <gtest/gtest.h>

#include <string>

#include "song/song_text.h"

namespace {

// Keywords inside comments, uneven spacing, a node kind spread over several words, an instrument
// spanning lines, an 'empty' instrument, a tracks list, blank cells, a trailing bar and a comment
// after the order list, all in one text.
constexpr std::string_view sample = R"(# a comment that mentions pattern 0 and order 1
instrument 1 = amplify gain=0.5 {   # bass
  0: osc  saw   freq=440   h2=0.25 { 1: pitch }  # not a name
}
# above instrument 2
instrument 2 = empty
instrument 3 = adsr attack=1 decay=2 sustain=0.5 release=3
pattern 0 rows=8   tracks=0,2
00 | C-4 01 ... V40 |  | E-4 03   # row comment
03 |            | ... | G-4 01 S29 F08 |
07 | ===
tempo   125
order 0  0   # twice
volume 80
)";

// The records and the map from one parse, kept together so both outlive the call.
struct Read {
    SongRecords records;
    SongTextMap map;
};

// The map goes in the fifth parameter, with the fourth left null. A failed parse is reported with
// its line and column.
Read read(std::string_view text)
{
    Read result;
    TextError error;
    EXPECT_TRUE(parseSongText(text, result.records, error, nullptr, &result.map))
        << error.line << ":" << error.column << ": " << error.message;
    return result;
}

// Span offsets index the whole text; begin is included and end is not.
std::string at(std::string_view text, const TextSpan& span)
{
    return std::string(text.substr(span.begin, span.end - span.begin));
}

// The tempo and volume spans hold only the number, and the order span stops before its trailing
// comment. An instrument's statement runs to its closing brace on a later line, and its comment is
// only the one on its first line.
TEST(SongTextMap, SpansCoverTheWordsTheyName)
{
    const Read song = read(sample);
    const SongTextMap& map = song.map;
    EXPECT_EQ(at(sample, map.tempo), "125");
    EXPECT_EQ(at(sample, map.volume), "80");
    EXPECT_EQ(at(sample, map.order), "order 0  0");

    ASSERT_EQ(map.instruments.size(), 3u);
    const InstrumentMap& first = map.instruments[0];
    EXPECT_EQ(at(sample, first.statement).substr(0, 16), "instrument 1 = a");
    EXPECT_EQ(at(sample, first.statement).back(), '}');
    ASSERT_TRUE(first.hasComment);
    EXPECT_EQ(at(sample, first.comment), "# bass");
    EXPECT_EQ(sample[first.firstLineEnd], '\n');
    EXPECT_EQ(first.comment.end, first.firstLineEnd);
    // Each input entry is the index of that input's node in this list, or -1 for no input.
    ASSERT_EQ(first.nodes.size(), 3u);  // amplify, osc, pitch: depth first
    EXPECT_EQ(at(sample, first.nodes[0].kind), "amplify");
    EXPECT_EQ(at(sample, first.nodes[1].kind), "osc  saw");
    EXPECT_EQ(at(sample, first.nodes[2].kind), "pitch");
    EXPECT_EQ(first.nodes[0].inputs, (std::array<int, 4>{1, -1, -1, -1}));
    EXPECT_EQ(first.nodes[1].inputs, (std::array<int, 4>{-1, 2, -1, -1}));
    EXPECT_EQ(at(sample, first.nodes[1].node), "osc  saw   freq=440   h2=0.25 { 1: pitch }");
    ASSERT_EQ(first.nodes[1].parameters.size(), 2u);
    EXPECT_EQ(at(sample, first.nodes[1].parameters[1].written), "h2=0.25");
    EXPECT_EQ(at(sample, first.nodes[1].parameters[1].value), "0.25");
    EXPECT_EQ(first.nodes[1].parameters[1].parameter, 3);  // freq, phase, h1, h2

    // A comment on another line names nothing; 'empty' has no nodes.
    EXPECT_FALSE(map.instruments[1].hasComment);
    EXPECT_TRUE(map.instruments[1].nodes.empty());
    EXPECT_EQ(at(sample, map.instruments[2].nodes[0].node), "adsr attack=1 decay=2 sustain=0.5 release=3");

    ASSERT_EQ(map.patterns.size(), 1u);
    const PatternMap& pattern = map.patterns[0];
    // A pattern's statement runs through its last row line, and each line keeps the row number as
    // written: 0, 3 and 7.
    EXPECT_EQ(at(sample, pattern.rows), "8");
    ASSERT_TRUE(pattern.hasTracks);
    EXPECT_EQ(at(sample, pattern.tracks), "0,2");
    EXPECT_EQ(at(sample, pattern.statement).substr(0, 9), "pattern 0");
    EXPECT_EQ(at(sample, pattern.statement).substr(at(sample, pattern.statement).size() - 3), "===");
    ASSERT_EQ(pattern.lines.size(), 3u);
    EXPECT_EQ(pattern.lines[0].row, 0);
    EXPECT_EQ(at(sample, pattern.lines[0].line), "00 | C-4 01 ... V40 |  | E-4 03");
    EXPECT_EQ(pattern.lines[1].row, 3);
    EXPECT_EQ(pattern.lines[2].row, 7);
}

// A blank cell is an empty span placed right after its bar, and a bar at the end of a line still
// opens one more cell. cells.at stops the case if a cell is missing.
TEST(SongTextMap, CellsAreTheirWordsOrTheSpotAfterTheirBar)
{
    const Read song = read(sample);
    const auto& lines = song.map.patterns[0].lines;
    struct Case {
        std::size_t line;
        std::size_t channel;
        const char* words;
    };
    const Case cases[] = {
        {0, 0, "C-4 01 ... V40"}, {0, 1, ""}, {0, 2, "E-4 03"},
        {1, 0, ""}, {1, 1, "..."}, {1, 2, "G-4 01 S29 F08"}, {1, 3, ""},  // after a trailing bar
        {2, 0, "==="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + "/" + std::to_string(c.channel));
        const TextSpan& cell = lines[c.line].cells.at(c.channel);
        EXPECT_EQ(at(sample, cell), c.words);
        if (cell.begin == cell.end) {
            EXPECT_EQ(sample[cell.begin - 1], '|');
        }
    }
}

// The three byte order mark bytes count in the offsets, so spans index the raw string rather than
// the text after the mark.
TEST(SongTextMap, OffsetsCountAByteOrderMark)
{
    const std::string text = "\xEF\xBB\xBFpattern 0 rows=2\n01 | C-4 01\norder 0\ntempo 1\nvolume 1\n";
    const Read song = read(text);
    EXPECT_EQ(at(text, song.map.patterns[0].lines[0].cells[0]), "C-4 01");
    EXPECT_EQ(at(text, song.map.tempo), "1");
}

// The map is seeded with a tempo span so that any write made before the error is caught; the row
// "H-4" makes the parse fail.
TEST(SongTextMap, ATextWithAnErrorLeavesTheMapAlone)
{
    SongRecords records;
    TextError error;
    SongTextMap map;
    map.tempo = {1, 2};
    EXPECT_FALSE(parseSongText("pattern 0 rows=2\n00 | H-4\norder 0\ntempo 1\nvolume 1\n", records, error, nullptr, &map));
    EXPECT_EQ(map.tempo, (TextSpan{1, 2}));
    EXPECT_TRUE(map.patterns.empty());
}

}  // namespace
