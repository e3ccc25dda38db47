/*
 * Builds the player's status as a list of text parts and lays them out either on one line or as
 * width-limited lines below a wrapped message. statusParts feeds both layouts. TerminalDisplay
 * redraws its lines in place with ANSI cursor codes and skips output when nothing changed.
 * LineDisplay prints percent progress and each new message once. terminalWidth asks the console or
 * tty for its column count.
 */
#include "tools/status_line.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "tools/channel_list.h"
#include "tools/duration_text.h"
#include "tools/level_text.h"

namespace {

constexpr int meterWidth = 8;
// The meter's scale: its left end, in dB below full scale.
constexpr double meterFloor = -48.0;

// Adds `part` to a line of parts, two spaces after the one before.
void appendPart(std::string& line, const std::string& part)
{
    line += (line.empty() ? "" : "  ") + part;
}

std::string meter(int peak)
{
    int filled = 0;
    if (peak > 0) {
        const double db = 20.0 * std::log10(peak / 32768.0);
        // Maps the peak's dBFS linearly from meterFloor up to 0 onto 0..meterWidth cells. For
        // example, peak 16384 is about -6.02 dB, and (-6.02 + 48) / 48 * 8 ≈ 7.0 gives 7 cells.
        // Any nonzero peak shows at least one cell, even below -48 dB; peak 0 shows none.
        filled = static_cast<int>(std::lround((db - meterFloor) / -meterFloor * meterWidth));
        filled = std::clamp(filled, 1, meterWidth);
    }
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(meterWidth - filled), ' ') + "]";
}

// Words in lines of at most `width` characters; a word longer than that is
// split.
std::vector<std::string> wrapWords(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? text.size() : space + 1;
        // Runs of spaces give empty words, which are skipped, so they collapse to one space.
        if (word.empty()) {
            continue;
        }
        // The 1 counts the joining space; this word does not fit, so the current line is flushed.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        // An overlong word is cut into full-width lines, and the remainder starts the current
        // line. With width 4, "abcdefghij" gives "abcd" and "efgh", and "ij" carries on.
        while (word.size() > width) {
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        // The word is empty when its length was an exact multiple of the width, so nothing and no
        // space is added.
        line += (line.empty() || word.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// What the stream plays: the stereo sides or the mono output, and why mono
// when stereo was asked for.
std::string outputText(const PlayStatus& status)
{
    if (status.stereo) {
        return "stereo";
    }
    return status.monoFallback ? "mono (the device plays no stereo)" : "mono";
}

}  // namespace

std::vector<std::string> statusParts(const PlayStatus& status)
{
    // snprintf truncates to the buffer if the text is longer.
    char place[96];
    std::snprintf(place, sizeof place, "%s order %2u/%u  pattern %2u  row %2u/%u", status.paused ? "||" : "> ",
                  status.position.entry, status.entries, static_cast<unsigned>(status.pattern), status.position.row,
                  status.patternRows);
    std::vector<std::string> parts{place, durationText(status.sample) + " / " + durationText(status.totalSamples)};

    const std::string muted = channelListText(status.mix.mutedMask());
    const std::string soloed = channelListText(status.mix.soloedMask());
    if (!muted.empty()) {
        parts.push_back("mute " + muted);
    }
    if (!soloed.empty()) {
        parts.push_back("solo " + soloed);
    }

    if (status.choosingSolo) {
        parts.emplace_back("solo which channel? (1-8)");
    } else if (status.paused) {
        parts.emplace_back("paused");
    } else {
        parts.push_back(meter(status.peak) + " " + levelText(status.peak));
    }
    parts.push_back(outputText(status));
    return parts;
}

std::string statusText(const PlayStatus& status)
{
    std::string text;
    for (const std::string& part : statusParts(status)) {
        appendPart(text, part);
    }
    return text;
}

std::vector<std::string> statusLines(const PlayStatus& status, std::size_t width)
{
    // With width 0 the splitting loop in wrapWords would cut empty pieces and never shrink a word,
    // so the width is kept at 1 or more.
    width = std::max<std::size_t>(width, 1);
    std::vector<std::string> lines = wrapWords(status.message, width);
    std::string line;
    for (const std::string& part : statusParts(status)) {
        // The 2 is the separator appendPart inserts. A part wider than the whole width is cut to
        // it, so no line exceeds the width.
        if (!line.empty() && line.size() + 2 + part.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        appendPart(line, part.substr(0, width));
    }
    lines.push_back(line);
    return lines;
}

std::string keysHelpText()
{
    return "space pause  <- -> order entry  1-8 mute  s 1-8 solo  0 no solo  q quit";
}

TerminalDisplay::TerminalDisplay(std::ostream& out, std::function<std::size_t()> width)
    : out_(out), width_(std::move(width))
{
}

void TerminalDisplay::draw(const PlayStatus& status)
{
    const std::size_t width = width_();
    std::vector<std::string> lines = statusLines(status, width > 1 ? width - 1 : 1);
    // Once something is drawn, unchanged lines produce no output at all.
    if (lines == shown_ && drawn_) {
        return;
    }
    if (!drawn_) {
        // The help line is printed once, cut to the same width. Later redraws move up only over
        // the status lines, so it stays above them.
        out_ << keysHelpText().substr(0, width > 1 ? width - 1 : 0) << '\n';
        drawn_ = true;
    } else {
        // Each line drawn ends with a newline, so the cursor sits just below the last one, and
        // shown_.size() lines up reaches the first.
        out_ << "\x1b[" << shown_.size() << 'A';  // back up to the first line drawn
    }
    for (const std::string& line : lines) {
        // \r returns to column 0 and \x1b[K erases the rest of the old line, so a shorter line
        // leaves no leftover characters.
        out_ << '\r' << line << "\x1b[K\n";
    }
    if (lines.size() < shown_.size()) {
        out_ << "\x1b[J";  // the lines left below from the last drawing
    }
    out_ << std::flush;
    shown_ = std::move(lines);
}

void TerminalDisplay::show(const PlayStatus& status) { draw(status); }

void TerminalDisplay::finish(const PlayStatus& status) { draw(status); }

LineDisplay::LineDisplay(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

void LineDisplay::show(const PlayStatus& status)
{
    // lastMessage_ follows the status even when the message is empty, so a message that clears and
    // then returns is printed again.
    if (!status.message.empty() && status.message != lastMessage_) {
        errors_ << status.message << std::endl;
    }
    lastMessage_ = status.message;
    // A zero-length song would divide by zero, so it prints no percent.
    if (status.totalSamples == 0) {
        return;
    }
    // Sample 1250 of 5000 gives 25. lastPercent_ starts at -1, so the first show prints even 0 %.
    const auto percent = static_cast<long>(status.sample * 100 / status.totalSamples);
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        out_ << "Playing: " << percent << " %" << std::endl;
    }
}

void LineDisplay::finish(const PlayStatus& status)
{
    // The final status is shown first, so a last percent not yet printed comes before the end
    // line.
    show(status);
    out_ << "Playback ended." << std::endl;
}

std::size_t terminalWidth()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0) {
        // The visible window's columns, not the screen buffer's width.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) {
            return static_cast<std::size_t>(columns);
        }
    }
#else
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    // Used when neither query succeeds, for example when output goes to a file.
    return 80;
}
