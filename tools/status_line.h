#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/play_session.h"

// The interactive player's status line, for example
//   >  order  2/13  pattern  5  row 42/64  0:25.50 / 2:04.74  mute 3  [####### ] -4.6 dBFS  stereo
// ('||' and "paused" when paused): the order entry heard and the length of
// the order list, the pattern it plays, the row and the pattern's rows, the
// time heard and the song's length, the channels muted and soloed, the
// level of what just played (or the question of 's'), and whether the
// stereo sides or the mono output play (with the reason for mono when the
// device could not play stereo): these parts, in this order.
std::vector<std::string> statusParts(const PlayStatus& status);

// The parts on one line, two spaces apart.
std::string statusText(const PlayStatus& status);

// What a terminal of `width` columns shows for a status: the message (why
// an edited song cannot be played, or a warning about it) whole, on lines
// of its own wrapped at spaces, then the status line; a part of it that
// does not fit goes on to a further line.
std::vector<std::string> statusLines(const PlayStatus& status, std::size_t width);

// The help line shown above the status line.
std::string keysHelpText();

// Draws the status lines on a terminal, in place, below a help line: the
// lines stay above the cursor, so that whatever ends the program leaves the
// cursor on a fresh line. They are laid out for the terminal's width less
// one column (a terminal wraps at the last column, and a wrapped line would
// no longer be redrawn in place).
class TerminalDisplay final : public PlayDisplay {
public:
    // `width` gives the terminal's current width in columns.
    TerminalDisplay(std::ostream& out, std::function<std::size_t()> width);

    void show(const PlayStatus& status) override;
    void finish(const PlayStatus& status) override;

private:
    void draw(const PlayStatus& status);

    std::ostream& out_;
    std::function<std::size_t()> width_;
    bool drawn_ = false;
    std::vector<std::string> shown_;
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
