#pragma once

// JSON strings (RFC 8259), for everything that hands the song's texts to
// JSON readers: the web page's engine interface and the library's index.

#include <string>
#include <string_view>

// `text` as a JSON string, quotes included: '"' and '\' escaped, control
// characters as \b \f \n \r \t or \u00XX, every other byte (UTF-8 included)
// as it is.
std::string jsonString(std::string_view text);

// The same, appended to `out`.
void appendJsonString(std::string& out, std::string_view text);
