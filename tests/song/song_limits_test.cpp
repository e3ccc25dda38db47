// The limits a song must meet before it is rendered: one case per limit.

#include <gtest/gtest.h>

#include "song/song_limits.h"
#include "support/song_builder.h"
#include "support/test_names.h"

namespace {

struct LimitCase {
    const char* name;
    void (*breakIt)(Song& song);
    const char* messagePart;  // empty: the song meets the limits
};

const LimitCase limitCases[] = {
    {"a well-formed song", [](Song&) {}, ""},
    {"tempo 0", [](Song& s) { s.tempo = 0; }, "tempo"},
    {"empty order list",
     [](Song& s) {
         s.order.clear();
         s.orderLength = 0;
     },
     "order list is empty"},
    {"order entry equal to the pattern count", [](Song& s) { s.order.back() = 2; }, "order entry 1 names pattern 2"},
    {"played pattern of 0 rows",
     [](Song& s) {
         s.patterns[1] = std::make_unique<Pattern>(0);
     },
     "0 rows"},
    {"an unplayed pattern of 0 rows is fine",
     [](Song& s) {
         s.patterns.push_back(std::make_unique<Pattern>(0));
         s.patternCount = 3;
     },
     ""},
    // Tempo 1: 110250 samples per tick; 255 entries of 255 rows is far too long.
    {"sample count over the WAV limit",
     [](Song& s) {
         s.tempo = 1;
         s.patterns[0] = std::make_unique<Pattern>(255);
         s.order.assign(255, 0);
         s.orderLength = 255;
     },
     "samples long"},
};

// What gtest shows for a case (instead of its raw bytes).
void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SongLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SongLimits, NamesTheBrokenLimit)
{
    auto song = SongBuilder().pattern(4).pattern(2).order({0, 1}).tempo(125).build();
    GetParam().breakIt(*song);
    const std::string message = checkSongLimits(*song);
    const std::string expected = GetParam().messagePart;
    if (expected.empty()) {
        EXPECT_EQ(message, "");
    } else {
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EachLimit, SongLimits, ::testing::ValuesIn(limitCases),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST(SongLimitsBoundary, SampleCountAtTheLimitIsAccepted)
{
    // Tempo 1 gives 110250 samples per tick, 661500 per row; 3246 rows make
    // 2147229000 samples, one more row is too many.
    auto song = SongBuilder().pattern(186).pattern(255).tempo(1).build();
    song->order.assign(12, 1);
    song->order.push_back(0);
    song->orderLength = 13;
    EXPECT_EQ(songSampleCount(*song), 2147229000u);
    EXPECT_EQ(checkSongLimits(*song), "");
    song->patterns[0] = std::make_unique<Pattern>(187);
    EXPECT_NE(checkSongLimits(*song), "");
}

TEST(SongLimitsBoundary, SamplesPerTickTruncates)
{
    EXPECT_EQ(samplesPerTickAt(100), 1102u);
    EXPECT_EQ(samplesPerTickAt(125), 882u);
    EXPECT_EQ(samplesPerTickAt(65535), 1u);
    EXPECT_EQ(samplesPerTickAt(0), 0u);
}

}  // namespace
