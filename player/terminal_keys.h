#pragma once

#include <termios.h>

#include <atomic>
#include <deque>

#include "player/key_press.h"

// Keys from the keyboard on a Linux terminal. While it exists, standard
// input (when it is a terminal) is in non-canonical, no-echo mode, so keys
// arrive at once and show nothing; the settings it found are put back on
// destruction or restore(). Standard input that is not a terminal is never
// read and never reads as Escape.
class TerminalKeys {
public:
    TerminalKeys();
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // True when a lone Escape has been typed since the last call; other
    // keys, arrows included, are read and dropped.
    bool escapePressed();

    // The next key typed and not yet read (Kind::none when none waits).
    KeyPress nextKey();

    // Puts the terminal back as it was and drops unread keys. Safe to call
    // more than once, and from another thread.
    void restore();

private:
    termios saved_{};
    std::deque<KeyPress> typed_;
    std::atomic<bool> changed_{false};
};
