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
#include "tools/level_text.h"

namespace {

constexpr std::uint64_t sampleRate = 44100;
constexpr int meterWidth = 10;
// The meter's scale: its left end, in dB below full scale.
constexpr double meterFloor = -48.0;

// m:ss.t, truncated to tenths.
std::string timeText(std::uint64_t samples)
{
    const std::uint64_t tenths = samples * 10 / sampleRate;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

std::string meter(int peak)
{
    int filled = 0;
    if (peak > 0) {
        const double db = 20.0 * std::log10(peak / 32768.0);
        filled = static_cast<int>(std::lround((db - meterFloor) / -meterFloor * meterWidth));
        filled = std::clamp(filled, 1, meterWidth);
    }
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(meterWidth - filled), ' ') + "]";
}

}  // namespace

std::string statusText(const PlayStatus& status)
{
    char place[96];
    std::snprintf(place, sizeof place, "%s order %2u/%u  pattern %2u  row %2u/%u  ", status.paused ? "||" : "> ",
                  status.position.entry, status.entries, static_cast<unsigned>(status.pattern), status.position.row,
                  status.patternRows);
    std::string text = place;
    text += timeText(status.sample) + " / " + timeText(status.totalSamples);

    const std::string muted = channelListText(status.mix.mutedMask());
    const std::string soloed = channelListText(status.mix.soloedMask());
    if (!muted.empty()) {
        text += "  mute " + muted;
    }
    if (!soloed.empty()) {
        text += "  solo " + soloed;
    }

    if (status.choosingSolo) {
        text += "  solo which channel? (1-8)";
    } else if (!status.message.empty()) {
        text += "  " + status.message;
    } else if (status.paused) {
        text += "  paused";
    } else {
        text += "  " + meter(status.peak) + " " + levelText(status.peak);
    }
    return text;
}

std::string keysHelpText()
{
    return "space pause  <- -> order entry  1-8 mute  s 1-8 solo  0 no solo  q quit";
}

TerminalDisplay::TerminalDisplay(std::ostream& out, std::function<std::size_t()> width)
    : out_(out), width_(std::move(width))
{
}

void TerminalDisplay::draw(const std::string& text)
{
    if (text == shown_ && drawn_) {
        return;
    }
    shown_ = text;
    // Never into the last column: a terminal wraps there, and the line
    // would no longer be redrawn in place.
    const std::size_t width = width_();
    const std::string line = text.substr(0, width > 1 ? width - 1 : 0);
    if (!drawn_) {
        out_ << keysHelpText().substr(0, width > 1 ? width - 1 : 0) << '\n';
        drawn_ = true;
    } else {
        out_ << "\x1b[A";  // back up to the status line
    }
    out_ << '\r' << line << "\x1b[K\n" << std::flush;
}

void TerminalDisplay::show(const PlayStatus& status) { draw(statusText(status)); }

void TerminalDisplay::finish(const PlayStatus& status) { draw(statusText(status)); }

LineDisplay::LineDisplay(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

void LineDisplay::show(const PlayStatus& status)
{
    if (!status.message.empty() && status.message != lastMessage_) {
        errors_ << status.message << std::endl;
    }
    lastMessage_ = status.message;
    if (status.totalSamples == 0) {
        return;
    }
    const auto percent = static_cast<long>(status.sample * 100 / status.totalSamples);
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        out_ << "Playing: " << percent << " %" << std::endl;
    }
}

void LineDisplay::finish(const PlayStatus& status)
{
    show(status);
    out_ << "Playback ended." << std::endl;
}

std::size_t terminalWidth()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0) {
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
    return 80;
}
