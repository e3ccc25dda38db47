// The status line of the interactive player and how it is drawn.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/level_text.h"
#include "tools/status_line.h"

namespace {

// A status partway through a stereo song: entry 2 of 13, row 17 of 64 in pattern 3. The sample
// count is 41 s plus 20 hundredths plus 100 samples, under one more hundredth. The peak 16384 is
// half of full scale 32768, so 20·log10(0.5) ≈ -6.02 shows as -6.0.
PlayStatus playing()
{
    PlayStatus status;
    status.position = {2, 17};
    status.pattern = 3;
    status.entries = 13;
    status.patternRows = 64;
    status.sample = 44100 * 41 + 441 * 20 + 100;  // 0:41.20
    status.totalSamples = 5501184;  // 2:04.74
    status.peak = 16384;  // -6.0 dBFS
    status.stereo = true;
    return status;
}

// Order and row numbers appear as stored, from 0, and '>' marks playing.
TEST(StatusText, ShowsThePlaceTheTimeTheLevelAndStereo)
{
    EXPECT_EQ(statusText(playing()),
              ">  order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  [####### ] -6.0 dBFS  stereo");
}

struct OutputCase {
    const char* name;
    bool stereo;
    bool monoFallback;
    const char* shown;
};

class StatusOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(StatusOutput, SaysWhetherStereoOrMonoPlaysAndWhyMono)
{
    PlayStatus status = playing();
    status.stereo = GetParam().stereo;
    status.monoFallback = GetParam().monoFallback;
    // Whether the output is stereo, and why it is mono, is always the last part.
    EXPECT_EQ(statusParts(status).back(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusOutput,
                         ::testing::Values(OutputCase{"stereo", true, false, "stereo"},
                                           OutputCase{"mono", false, false, "mono"},
                                           OutputCase{"monoOnADeviceWithoutStereo", false, true,
                                                      "mono (the device plays no stereo)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusText, ShowsMutesSolosPauseAndTheSoloQuestion)
{
    PlayStatus status = playing();
    status.mix.setMuted(2, true);
    status.mix.setMuted(4, true);
    status.mix.setSoloed(0, true);
    status.paused = true;
    // Channels are shown counted from 1, so muting 2 and 4 shows "mute 3,5", and '||' replaces '>'
    // while paused.
    EXPECT_EQ(statusText(status),
              "|| order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  mute 3,5  solo 1  paused  stereo");
    status.choosingSolo = true;
    // The first 76 characters end after "solo 1" and its two spaces, where "paused" stood, so the
    // question takes the place of the pause while the mutes and solos stay.
    EXPECT_EQ(statusText(status).substr(76), "solo which channel? (1-8)  stereo");
}

TEST(StatusText, TheSongLengthIsTheFigureRenderAndInfoGive)
{
    // 16 rows at tempo 120: 88128 samples, 1.998 s.
    PlayStatus status = playing();
    // 88128 / 44100 = 1.9983 s, i.e. 199.83 hundredths, shown as 0:02.00, so the time is rounded
    // to the nearest hundredth rather than cut.
    status.sample = 88128;
    status.totalSamples = 88128;
    EXPECT_NE(statusText(status).find("  0:02.00 / 0:02.00  "), std::string::npos) << statusText(status);
}

// What an 80-column terminal shows (79 columns are used): the message whole
// above the status line, and the status line's parts on a further line
// when they do not fit.
struct LinesCase {
    const char* name;
    // Changes the status from playing() before it is laid out.
    void (*set)(PlayStatus& status);
    // The width handed to statusLines.
    std::size_t width;
    std::vector<std::string> expected;
};

// Lets gtest name a failing case by its text instead of dumping the struct's bytes.
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

// The full line is 86 characters: it fits in 99, but in 79 stereo moves down and the remaining 78
// fit. With "  mute 3  solo 1" the first line reaches 72, and the meter's 20 more would pass 79.
// At width 20 a part longer than the line is cut to 20 characters.
const LinesCase linesCases[] = {
    {"fits on one line", [](PlayStatus&) {}, 99,
     {">  order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  [####### ] -6.0 dBFS  stereo"}},
    {"on 80 columns stereo goes to a line of its own", [](PlayStatus&) {}, 79,
     {">  order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  [####### ] -6.0 dBFS", "stereo"}},
    {"mutes and solos push the meter to a line of its own",
     [](PlayStatus& s) {
         s.mix.setMuted(2, true);
         s.mix.setSoloed(0, true);
     },
     79,
     {">  order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  mute 3  solo 1",
      "[####### ] -6.0 dBFS  stereo"}},
    {"a long error, whole, on lines of its own, wrapped at spaces",
     [](PlayStatus& s) {
         s.message = "first.txt:4:18: expected a whole number for 'attack', got 'x' (a longer message that "
                     "goes on past the eightieth column)";
     },
     79,
     {"first.txt:4:18: expected a whole number for 'attack', got 'x' (a longer message",
      "that goes on past the eightieth column)",
      ">  order  2/13  pattern  3  row 17/64  0:41.20 / 2:04.74  [####### ] -6.0 dBFS", "stereo"}},
    {"a word longer than the line is split",
     [](PlayStatus& s) { s.message = "a /very/long/path/to/song.txt:1:1: expected"; }, 20,
     {"a", "/very/long/path/to/s", "ong.txt:1:1:", "expected", ">  order  2/13  patt", "0:41.20 / 2:04.74",
      "[####### ] -6.0 dBFS", "stereo"}},
};

class StatusLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(StatusLines, FitTheWidthAndLoseNothing)
{
    PlayStatus status = playing();
    GetParam().set(status);
    // The lines come back in drawing order: the message first, then the status line's parts.
    EXPECT_EQ(statusLines(status, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusLines, ::testing::ValuesIn(linesCases));

TEST(StatusText, LevelOfSilenceAndOfFullScale)
{
    // Silence has no finite level; 32768 is full scale, so 0.0 dBFS.
    EXPECT_EQ(levelText(0), "-inf dBFS");
    EXPECT_EQ(levelText(32768), "0.0 dBFS");
    PlayStatus status = playing();
    status.peak = 0;
    EXPECT_NE(statusText(status).find("[        ] -inf dBFS"), std::string::npos);
    status.peak = 1;  // -90 dBFS: below the meter, yet not nothing
    // Any nonzero peak draws one mark, so a meter with one mark is never silence.
    EXPECT_NE(statusText(status).find("[#       ]"), std::string::npos);
}

TEST(TerminalDisplay, DrawsTheHelpThenRedrawsTheLinesInPlaceOnlyWhenTheyChange)
{
    std::ostringstream out;
    std::size_t width = 200;
    // The width is asked for through the callback each time; at 200 every part fits on one line.
    TerminalDisplay display(out, [&width] { return width; });
    PlayStatus status = playing();
    display.show(status);
    // The first show writes the help, then the status line. ESC[K clears the rest of the line.
    std::string expected = keysHelpText() + "\n\r" + statusText(status) + "\x1b[K\n";
    EXPECT_EQ(out.str(), expected);

    display.show(status);
    // Showing an unchanged status writes nothing.
    EXPECT_EQ(out.str(), expected) << "redrawn without a change";

    status.position.row = 18;
    display.show(status);
    // ESC[1A moves the cursor up over the one line drawn last, and \r returns to its start, so the
    // line is rewritten in place.
    expected += "\x1b[1A\r" + statusText(status) + "\x1b[K\n";
    EXPECT_EQ(out.str(), expected);

    // A message comes: two lines from the first one drawn.
    status.message = "song.txt:12:17: expected a note";
    display.show(status);
    // The move up counts the lines drawn last time, one here, and then two lines are drawn.
    expected += "\x1b[1A\r" + status.message + "\x1b[K\n\r" + statusText(status) + "\x1b[K\n";
    EXPECT_EQ(out.str(), expected);

    // It goes: back up two, one line, and the line left below is cleared.
    status.message.clear();
    display.finish(status);
    // Two lines up, one drawn; ESC[J clears from the cursor to the end of the screen, removing the
    // old second line.
    expected += "\x1b[2A\r" + statusText(status) + "\x1b[K\n\x1b[J";
    EXPECT_EQ(out.str(), expected);
}

TEST(TerminalDisplay, KeepsOutOfTheLastColumn)
{
    // A terminal wraps at its last column, and a wrapped line is no longer
    // redrawn in place.
    std::ostringstream out;
    TerminalDisplay display(out, [] { return std::size_t{20}; });
    display.show(playing());
    // With width 20 only 19 columns are used: ">  order  2/13  pat" is 19 characters, where
    // statusLines at width 20 gave 20.
    EXPECT_EQ(out.str(), keysHelpText().substr(0, 19) +
                             "\n\r>  order  2/13  pat\x1b[K\n\r0:41.20 / 2:04.74\x1b[K\n\r[####### ] -6.0 "
                             "dBF\x1b[K\n\rstereo\x1b[K\n");
}

TEST(LineDisplay, PrintsPlayingLinesAsThePercentMovesAndMessagesOnce)
{
    std::ostringstream out;
    std::ostringstream errors;
    LineDisplay display(out, errors);
    PlayStatus status = playing();
    status.totalSamples = 1000;
    status.sample = 0;
    display.show(status);
    display.show(status);
    status.sample = 15;
    status.message = "song.txt:1:1: expected 'instrument'";
    display.show(status);
    display.show(status);
    status.sample = 1000;
    status.message.clear();
    display.finish(status);
    // A percent line is printed only when the figure changes: 15 of 1000 samples is 1.5 %, printed
    // as 1 %, so the percent is rounded down. The message goes to errors once, though shown twice.
    EXPECT_EQ(out.str(), "Playing: 0 %\nPlaying: 1 %\nPlaying: 100 %\nPlayback ended.\n");
    EXPECT_EQ(errors.str(), "song.txt:1:1: expected 'instrument'\n");
}

}  // namespace
