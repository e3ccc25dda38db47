#pragma once

// Small pieces of JSON for the page's engine interface.

#include <string>
#include <string_view>

// A JSON string; control characters become spaces.
inline std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + '"';
}
