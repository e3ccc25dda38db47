#include "player/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "player/escape_scanner.h"

namespace {

// How long the rest of a key sequence may take to follow its ESC. Terminals
// send a sequence in one write, so a short wait suffices.
constexpr int sequenceWaitMilliseconds = 25;

bool inputArrivesWithin(int milliseconds)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, milliseconds) > 0 && (input.revents & POLLIN) != 0;
}

// Appends whatever bytes standard input holds right now.
void readAvailable(std::vector<std::uint8_t>& bytes)
{
    std::uint8_t chunk[64];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            return;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

// Reads what was typed, waiting a moment for the rest of a key sequence
// that has begun to arrive.
std::vector<std::uint8_t> readTyped()
{
    std::vector<std::uint8_t> bytes;
    readAvailable(bytes);
    while (endsInsideKeySequence(bytes.data(), bytes.size()) && inputArrivesWithin(sequenceWaitMilliseconds)) {
        readAvailable(bytes);
    }
    return bytes;
}

}  // namespace

TerminalKeys::TerminalKeys()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) {
        return;
    }
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Reads return at once with what is there, possibly nothing.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) {
        changed_ = true;
    }
}

TerminalKeys::~TerminalKeys() { restore(); }

void TerminalKeys::restore()
{
    if (changed_.exchange(false)) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
}

bool TerminalKeys::escapePressed()
{
    if (!changed_) {
        return false;
    }
    const std::vector<std::uint8_t> bytes = readTyped();
    return containsEscapeKey(bytes.data(), bytes.size());
}

KeyPress TerminalKeys::nextKey()
{
    if (typed_.empty() && changed_) {
        const std::vector<std::uint8_t> bytes = readTyped();
        for (std::size_t i = 0; i < bytes.size();) {
            KeyPress key;
            i += decodeKey(bytes.data() + i, bytes.size() - i, key);
            if (key.kind != KeyPress::Kind::none) {
                typed_.push_back(key);
            }
        }
    }
    if (typed_.empty()) {
        return KeyPress{};
    }
    const KeyPress key = typed_.front();
    typed_.pop_front();
    return key;
}
