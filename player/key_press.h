#pragma once

// A key typed on the keyboard, as the interactive player reads it.
struct KeyPress {
    enum class Kind {
        none,  // no key was waiting
        escape,
        left,  // the arrow keys
        right,
        character,  // a printable character (space, letters, digits)
    };

    Kind kind = Kind::none;
    char character = 0;  // for Kind::character

    static KeyPress of(Kind kind) { return KeyPress{kind, 0}; }
    static KeyPress text(char c) { return KeyPress{Kind::character, c}; }
    bool is(char c) const { return kind == Kind::character && character == c; }
};
