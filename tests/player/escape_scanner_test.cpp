// Telling the Escape key from the other keys that begin with ESC.
#include <gtest/gtest.h>

#include <string>

#include "player/escape_scanner.h"

namespace {

struct KeyCase {
    const char* name;
    std::string bytes;
    bool escape;  // holds a press of Escape
    bool waitForMore;  // could still become a longer sequence
};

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

}  // namespace
