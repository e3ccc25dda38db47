#include "player/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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

// Bytes typed and read at once, in a buffer of their own: the players read
// keys without the heap. Far more than a person types between two looks;
// what does not fit is read the next time.
struct TypedBytes {
    std::uint8_t bytes[1024];
    std::size_t count = 0;
};

// Appends whatever bytes standard input holds right now, as far as they fit.
void readAvailable(TypedBytes& typed)
{
    while (typed.count < sizeof typed.bytes) {
        const ssize_t got = read(STDIN_FILENO, typed.bytes + typed.count, sizeof typed.bytes - typed.count);
        if (got <= 0) {
            return;
        }
        typed.count += static_cast<std::size_t>(got);
    }
}

// Reads what was typed, waiting a moment for the rest of a key sequence
// that has begun to arrive.
void readTyped(TypedBytes& typed)
{
    readAvailable(typed);
    while (endsInsideKeySequence(typed.bytes, typed.count) && typed.count < sizeof typed.bytes &&
           inputArrivesWithin(sequenceWaitMilliseconds)) {
        readAvailable(typed);
    }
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
    TypedBytes typed;
    readTyped(typed);
    return containsEscapeKey(typed.bytes, typed.count);
}

KeyPress TerminalKeys::nextKey()
{
    if (typed_.empty() && changed_) {
        TypedBytes typed;
        readTyped(typed);
        for (std::size_t i = 0; i < typed.count;) {
            KeyPress key;
            i += decodeKey(typed.bytes + i, typed.count - i, key);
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
