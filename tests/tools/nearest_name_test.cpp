// The command a mistyped word most likely meant.
#include <gtest/gtest.h>

#include "tools/nearest_name.h"

namespace {

TEST(NearestName, FindsTheCommandAFewSlipsAwayAndNothingFarther)
{
    const std::vector<std::string> commands{"compile", "dump", "info", "render", "play"};
    const struct {
        const char* typed;
        const char* meant;
    } cases[] = {
        {"plya", "play"},  // two letters swapped
        {"pla", "play"},  // one dropped
        {"plays", "play"},  // one added
        {"rendr", "render"},
        {"compiel", "compile"},
        {"ifno", "info"},
        {"dumb", "dump"},  // one changed
        {"xyz", ""},
        {"p", ""},
        {"rnedre", "render"},  // two swaps: two slips in six letters
        {"rendxxxx", ""},  // four slips in eight letters: too far
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestName(c.typed, commands), c.meant) << c.typed;
    }
}

}  // namespace
