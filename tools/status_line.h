#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "tools/play_session.h"

// The interactive player's one status line, for example
//   >  order  2/13  pattern  5  row 42/64  0:25.5 / 2:04.7  mute 3  [######### ] -4.6 dBFS
// ('||' and "paused" when paused): the order entry heard and the length of
// the order list, the pattern it plays, the row and the pattern's rows, the
// time heard and the song's length, the channels muted and soloed, and the
// level of what just played. A message (a song text that cannot be loaded)
// takes the level's place.
std::string statusText(const PlayStatus& status);

// The help line shown above the status line.
std::string keysHelpText();

// Draws the status line on a terminal, in place: the line stays above the
// cursor, so that whatever ends the program leaves the cursor on a fresh
// line. A line longer than the terminal is cut to its width.
class TerminalDisplay final : public PlayDisplay {
public:
    // `width` gives the terminal's current width in columns.
    TerminalDisplay(std::ostream& out, std::function<std::size_t()> width);

    void show(const PlayStatus& status) override;
    void finish(const PlayStatus& status) override;

private:
    void draw(const std::string& text);

    std::ostream& out_;
    std::function<std::size_t()> width_;
    bool drawn_ = false;
    std::string shown_;
};

// What vornel_player prints, for output that is not a terminal: "Playing:
// N %" whenever the share of the song heard has moved on by a whole
// percent, and "Playback ended." at the end. Messages go to `errors`, each
// once.
class LineDisplay final : public PlayDisplay {
public:
    LineDisplay(std::ostream& out, std::ostream& errors);

    void show(const PlayStatus& status) override;
    void finish(const PlayStatus& status) override;

private:
    std::ostream& out_;
    std::ostream& errors_;
    long lastPercent_ = -1;
    std::string lastMessage_;
};

// The width of the terminal on standard output; 80 when it cannot be told.
std::size_t terminalWidth();
