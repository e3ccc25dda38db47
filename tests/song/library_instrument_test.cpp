// `library "NAME"` in a song text: the named instrument's tree is put in its
// place, at the top of an instrument or on an input, so that the compiled
// block holds it whole; every way it can go wrong is one clear error at
// the name.

#include <gtest/gtest.h>

#include <map>

#include "song/instrument_library.h"
#include "song/library_write_out.h"
#include "song/song_text.h"
#include "song/song_text_map.h"

namespace {

// A library held in memory: name -> the text of its file.
class MemoryLibrary final : public InstrumentLibrary {
public:
    explicit MemoryLibrary(std::map<std::string, std::string> files) : files_(std::move(files)) {}

    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string& reason) const override
    {
        const auto found = files_.find(name);
        if (found == files_.end()) {
            reason = "no such instrument";
            return false;
        }
        text = found->second;
        source = name + ".txt";
        return true;
    }

private:
    std::map<std::string, std::string> files_;
};

// The rest of a complete song: one pattern of one row that plays A-4 on instrument 1. Each library
// entry and each tested song ends with it.
const std::string songEnd = "pattern 0 rows=1\n00 | A-4 01\ntempo 120\nvolume 100\norder 0\n";
// The tree the "beep" entry defines. A reference to "beep" must parse exactly as this text does.
const std::string beep = "osc sine freq=440 h1=1 { 1: pitch }";

// Wraps pitch in levels - 1 amplify nodes, giving a tree of levels nodes; nested(2) is "amplify
// gain=1 { 0: pitch }".
std::string nested(int levels)
{
    std::string tree = "pitch";
    for (int i = 1; i < levels; ++i) {
        tree = "amplify gain=1 { 0: " + tree + " }";
    }
    return tree;
}

// "broken" fails to parse, "hollow" defines no instrument 1, and "chained" refers to the library
// in turn. "deep" has 63 levels, so one more amplify above it makes 64 and fits, while two make
// 65. "layered" spans several lines and has comments, which the write-out must indent.
const MemoryLibrary library({
    {"beep", "# beep (keys): a sine\ninstrument 1 = " + beep + "\n" + songEnd},
    {"broken", "instrument 1 = osc sine\n" + songEnd},
    {"hollow", "instrument 1 = empty\n" + songEnd},
    {"chained", "instrument 1 = library \"beep\"\n" + songEnd},
    {"deep", "instrument 1 = " + nested(63) + "\n" + songEnd},
    {"layered", "instrument 1 = sum gain=1 {  # two sines\n  0: osc sine freq=440 h1=1 { 1: pitch }\n"
                "  1: osc sine freq=880 h1=0.5 { 1: pitch }  # an octave up\n}\n" + songEnd},
});

// Parses with the test library and records a test failure at line:column when parsing fails. It
// returns whatever records were filled either way.
SongRecords parsed(const std::string& text)
{
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(text, records, error, &library)) << error.line << ":" << error.column << ": "
                                                                  << error.message;
    return records;
}

TEST(LibraryInstrument, StandsForTheWholeTreeWhereverANodeCan)
{
    // A reference at the top of an instrument and one on input 0 must each give the same records
    // as the tree written in full.
    EXPECT_EQ(parsed("instrument 1 = library \"beep\"\n" + songEnd),
              parsed("instrument 1 = " + beep + "\n" + songEnd));
    EXPECT_EQ(parsed("instrument 1 = amplify gain=0.5 { 0: library \"beep\" }\n" + songEnd),
              parsed("instrument 1 = amplify gain=0.5 { 0: " + beep + " }\n" + songEnd));
    // Written back, the song needs no library.
    const std::string written = writeSongText(parsed("instrument 1 = library \"beep\"\n" + songEnd));
    EXPECT_EQ(written.find("library"), std::string::npos) << written;
    SongRecords again;
    TextError error;
    // Parsed with no library given, so it succeeds only if every reference was replaced.
    EXPECT_TRUE(parseSongText(written, again, error));
}

// The map of the text has no nodes for a library tree (it is not in the
// text), and the nodes written after one keep their own places.
TEST(LibraryInstrument, MapHoldsOnlyTheNodesWritten)
{
    const std::string text = "instrument 1 = sum gain=1 { 0: library \"beep\"  1: pitch }\n" + songEnd;
    SongRecords records;
    TextError error;
    SongTextMap map;
    ASSERT_TRUE(parseSongText(text, records, error, &library, &map)) << error.message;
    ASSERT_EQ(map.instruments.size(), 1u);
    const std::vector<NodeMap>& nodes = map.instruments[0].nodes;
    ASSERT_EQ(nodes.size(), 2u);
    // Node 0 is the sum. Its input slot 0 stays -1 because the library tree has no nodes in the
    // map, and slot 1 points at node 1, the pitch.
    EXPECT_EQ(nodes[0].inputs, (std::array<int, 4>{-1, 1, -1, -1}));
    // A node's begin and end are byte offsets into the song text.
    EXPECT_EQ(text.substr(nodes[1].node.begin, nodes[1].node.end - nodes[1].node.begin), "pitch");
}

TEST(LibraryInstrument, ErrorsPointAtTheName)
{
    struct Case {
        std::string instrument;
        const InstrumentLibrary* library;
        std::string message;  // a part of it
    };
    const Case cases[] = {
        {"library beep", &library, "an instrument name in quotes after 'library'"},
        {"library \"Beep\"", &library, "an instrument name in quotes"},
        {"library \"../beep\"", &library, "an instrument name in quotes"},
        {"library \"\"", &library, "an instrument name in quotes"},
        {"library \"beep\"", nullptr, "no instrument library here"},
        {"library \"boop\"", &library, "library instrument \"boop\": no such instrument"},
        {"library \"broken\"", &library, "library instrument \"broken\": broken.txt:2:1: expected 'freq='"},
        {"library \"hollow\"", &library, "hollow.txt has no instrument 1"},
        {"library \"chained\"", &library, "chained.txt:1:24: library instrument \"beep\": no instrument library here"},
        {"amplify gain=1 { 0: amplify gain=1 { 0: library \"deep\" } }", &library, "deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SongRecords records;
        TextError error;
        ASSERT_FALSE(parseSongText("instrument 1 = " + c.instrument + "\n" + songEnd, records, error, c.library))
            << c.instrument;
        EXPECT_EQ(error.line, 1u) << c.instrument;
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << c.instrument << ": " << error.message;
    }
    // One level less fits.
    parsed("instrument 1 = amplify gain=1 { 0: library \"deep\" }\n" + songEnd);
}

TEST(LibraryInstrument, NamesThatCanReachAFile)
{
    // Names made of lowercase letters, digits, '-' and '_' that do not begin with '-' are
    // accepted.
    for (const char* name : {"kick-808", "a", "pad_2", "x0-"}) {
        EXPECT_TRUE(isLibraryName(name)) << name;
    }
    // Empty names, a leading '-', capitals, spaces, slashes, dots and backslashes are refused.
    for (const char* name : {"", "-x", "Kick", "a b", "a/b", "..", "a.txt", "a\\b"}) {
        EXPECT_FALSE(isLibraryName(name)) << name;
    }
    // 65 characters is too long for a name.
    EXPECT_FALSE(isLibraryName(std::string(65, 'a')));
}

// Written out, a song reads without a library as the same song, and only the
// references change in its text.
TEST(LibraryWriteOut, PutsEachTreeInPlaceIndentedAsItsLine)
{
    // The "layered" tree as its entry writes it. A reference on an unindented line must get it
    // back unchanged.
    const std::string layered = "sum gain=1 {  # two sines\n  0: osc sine freq=440 h1=1 { 1: pitch }\n"
                                "  1: osc sine freq=880 h1=0.5 { 1: pitch }  # an octave up\n}";
    struct Case {
        const char* what;
        std::string text;
        std::string written;
    } cases[] = {
        {"no reference", "instrument 1 = " + beep + "\n" + songEnd, "instrument 1 = " + beep + "\n" + songEnd},
        {"a whole instrument", "instrument 1 = library \"beep\"  # the lead\n" + songEnd,
         "instrument 1 = " + beep + "  # the lead\n" + songEnd},
        {"an input on an indented line, its tree over lines",
         "instrument 1 = amplify gain=1 {\n    0: library \"layered\"\n}\n" + songEnd,
         "instrument 1 = amplify gain=1 {\n    0: sum gain=1 {  # two sines\n      0: osc sine freq=440 h1=1 { 1: pitch "
         "}\n      1: osc sine freq=880 h1=0.5 { 1: pitch }  # an octave up\n    }\n}\n" + songEnd},
        {"two references and one in a comment",
         "# library \"gone\" was here\ninstrument 1 = library \"beep\"\ninstrument 2 = library \"layered\"\n" +
             songEnd,
         "# library \"gone\" was here\ninstrument 1 = " + beep + "\ninstrument 2 = " + layered + "\n" + songEnd},
    };
    // Each written text must match the expected one, and parsing it without a library must give
    // the same records as parsing the original with one.
    for (const Case& c : cases) {
        std::string written;
        TextError error;
        ASSERT_TRUE(writeOutLibrary(c.text, library, written, error)) << c.what << ": " << error.message;
        EXPECT_EQ(written, c.written) << c.what;
        SongRecords alone;
        ASSERT_TRUE(parseSongText(written, alone, error)) << c.what << ": " << error.message;
        EXPECT_EQ(alone, parsed(c.text)) << c.what;
    }
}

TEST(LibraryWriteOut, AnErrorIsTheReadersAndNothingIsWritten)
{
    // Seeded with a value the call must leave alone when it fails.
    std::string written = "untouched";
    TextError error;
    EXPECT_FALSE(writeOutLibrary("instrument 1 = library \"nowhere\"\n" + songEnd, library, written, error));
    EXPECT_EQ(error.line, 1u);
    EXPECT_NE(error.message.find("no such instrument"), std::string::npos) << error.message;
    EXPECT_EQ(written, "untouched");

    std::string tree;
    std::string reason;
    // Asked directly for an entry without an instrument 1, the tree lookup fails with a reason.
    EXPECT_FALSE(libraryTreeText(library, "hollow", tree, reason));
    EXPECT_NE(reason.find("has no instrument 1"), std::string::npos) << reason;
}

}  // namespace
