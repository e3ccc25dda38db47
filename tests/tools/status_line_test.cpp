// The status line of the interactive player and how it is drawn.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/level_text.h"
#include "tools/status_line.h"

namespace {

PlayStatus playing()
{
    PlayStatus status;
    status.position = {2, 17};
    status.pattern = 3;
    status.entries = 13;
    status.patternRows = 64;
    status.sample = 44100 * 41 + 4410 * 2 + 100;  // 0:41.2
    status.totalSamples = 5501184;  // 2:04.7
    status.peak = 16384;  // -6.0 dBFS
    return status;
}

TEST(StatusText, ShowsThePlaceTheTimeAndTheLevel)
{
    EXPECT_EQ(statusText(playing()),
              ">  order  2/13  pattern  3  row 17/64  0:41.2 / 2:04.7  [######### ] -6.0 dBFS");
}

TEST(StatusText, ShowsMutesSolosPauseAndMessages)
{
    PlayStatus status = playing();
    status.mix.setMuted(2, true);
    status.mix.setMuted(4, true);
    status.mix.setSoloed(0, true);
    status.paused = true;
    EXPECT_EQ(statusText(status),
              "|| order  2/13  pattern  3  row 17/64  0:41.2 / 2:04.7  mute 3,5  solo 1  paused");

    status.message = "song.txt:12:17: expected a note";
    EXPECT_EQ(statusText(status).substr(56), "mute 3,5  solo 1  song.txt:12:17: expected a note");
    status.choosingSolo = true;
    EXPECT_EQ(statusText(status).substr(74), "solo which channel? (1-8)");
}

TEST(StatusText, LevelOfSilenceAndOfFullScale)
{
    EXPECT_EQ(levelText(0), "-inf dBFS");
    EXPECT_EQ(levelText(32768), "0.0 dBFS");
    PlayStatus status = playing();
    status.peak = 0;
    EXPECT_NE(statusText(status).find("[          ] -inf dBFS"), std::string::npos);
    status.peak = 1;  // -90 dBFS: below the meter, yet not nothing
    EXPECT_NE(statusText(status).find("[#         ]"), std::string::npos);
}

TEST(TerminalDisplay, DrawsTheHelpThenRedrawsTheLineInPlaceOnlyWhenItChanges)
{
    std::ostringstream out;
    std::size_t width = 200;
    TerminalDisplay display(out, [&width] { return width; });
    PlayStatus status = playing();
    display.show(status);
    const std::string first = keysHelpText() + "\n\r" + statusText(status) + "\x1b[K\n";
    EXPECT_EQ(out.str(), first);

    display.show(status);
    EXPECT_EQ(out.str(), first) << "redrawn without a change";

    status.position.row = 18;
    display.show(status);
    EXPECT_EQ(out.str(), first + "\x1b[A\r" + statusText(status) + "\x1b[K\n");

    // Cut short of the last column, so the terminal never wraps it.
    width = 20;
    status.position.row = 19;
    std::ostringstream narrow;
    TerminalDisplay small(narrow, [&width] { return width; });
    small.show(status);
    EXPECT_EQ(narrow.str(), keysHelpText().substr(0, 19) + "\n\r" + statusText(status).substr(0, 19) + "\x1b[K\n");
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
    EXPECT_EQ(out.str(), "Playing: 0 %\nPlaying: 1 %\nPlaying: 100 %\nPlayback ended.\n");
    EXPECT_EQ(errors.str(), "song.txt:1:1: expected 'instrument'\n");
}

}  // namespace
