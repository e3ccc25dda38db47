#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A test name from a case's description, as gtest allows it (letters and
// digits only): "order entry 1, pattern 2" -> "OrderEntry1Pattern2".
inline std::string testNameOf(std::string_view description)
{
    std::string name;
    bool wordStart = true;
    for (char c : description) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'') {
            continue;  // "ADSR's" is one word
        }
        if (std::isalnum(u) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return name.empty() ? "Unnamed" : name;
}
