// Telling the Escape key from the other keys that begin with ESC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/escape_scanner.h"

namespace {

// The bytes are held in a std::string so that a case can contain ESC bytes and also be empty.
struct KeyCase {
    const char* name;
    std::string bytes;
    bool escape;  // holds a press of Escape
    bool waitForMore;  // could still become a longer sequence
};

// GoogleTest prints a parameter through PrintTo, so printing only the name keeps raw control bytes
// out of test output.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class EscapeScanner : public testing::TestWithParam<KeyCase> {};

TEST_P(EscapeScanner, FindsOnlyALoneEsc)
{
    const KeyCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(containsEscapeKey(bytes, c.bytes.size()), c.escape);
    EXPECT_EQ(endsInsideKeySequence(bytes, c.bytes.size()), c.waitForMore);
}

// Each instance is named after its case, so names must be unique identifiers. In escapeThenArrow,
// the first ESC is followed by another ESC and counts as a press, and the closing arrow is
// complete, so nothing is waited for. In unfinishedSequence, the input stops after "1;", which
// more bytes could still extend.
INSTANTIATE_TEST_SUITE_P(
    Keys, EscapeScanner,
    testing::Values(KeyCase{"nothing", "", false, false}, KeyCase{"letter", "q", false, false},
                    KeyCase{"escape", "\x1b", true, true}, KeyCase{"escapeAfterLetters", "ab\x1b", true, true},
                    KeyCase{"escapeTwice", "\x1b\x1b", true, true},
                    KeyCase{"arrowUp", "\x1b[A", false, false}, KeyCase{"arrowUpApplicationMode", "\x1bOA", false, false},
                    KeyCase{"ctrlRight", "\x1b[1;5C", false, false}, KeyCase{"pageDown", "\x1b[6~", false, false},
                    KeyCase{"altX", "\x1bx", false, false},
                    KeyCase{"arrowsThenEscape", "\x1b[A\x1b[B\x1b", true, true},
                    KeyCase{"escapeThenArrow", "\x1b\x1b[D", true, false},
                    KeyCase{"unfinishedSequence", "\x1b[1;", false, true},
                    KeyCase{"unfinishedApplicationMode", "\x1bO", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys of the interactive player, read one after another.
std::string keysIn(const std::string& typed)
{
    std::string keys;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(typed.data());
    for (std::size_t i = 0; i < typed.size();) {
        KeyPress key;
        // decodeKey returns the bytes it consumed, and this must be at least 1 or the loop would
        // never move on.
        const std::size_t taken = decodeKey(bytes + i, typed.size() - i, key);
        EXPECT_GE(taken, 1u);
        i += taken;
        // Each decoded key adds one character, so the result can be compared to a short string
        // such as "E>".
        switch (key.kind) {
        case KeyPress::Kind::none: keys += '.'; break;
        case KeyPress::Kind::escape: keys += 'E'; break;
        case KeyPress::Kind::left: keys += '<'; break;
        case KeyPress::Kind::right: keys += '>'; break;
        case KeyPress::Kind::character: keys += key.character; break;
        }
    }
    return keys;
}

TEST(KeyDecoding, TellsArrowsEscapeAndCharactersAndPassesOverOtherKeys)
{
    EXPECT_EQ(keysIn(" q3s1"), " q3s1");
    EXPECT_EQ(keysIn("\x1b[C\x1b[D"), "><");
    EXPECT_EQ(keysIn("\x1bOC\x1bOD"), "><") << "application cursor mode";
    EXPECT_EQ(keysIn("\x1b[1;5C"), ">") << "with a modifier";
    // Up, page down and Alt+x are each consumed whole and give '.', and the '1' after them still
    // decodes as a character.
    EXPECT_EQ(keysIn("\x1b[A\x1b[6~\x1bx1"), "...1") << "up, page down, Alt+x";
    EXPECT_EQ(keysIn("\x1b"), "E");
    EXPECT_EQ(keysIn("\x1b\x1b[C"), "E>");
    EXPECT_EQ(keysIn("\t\x7f\xc3\xa9"), "....") << "control, delete, UTF-8";
}

}  // namespace
