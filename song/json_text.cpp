#include "song/json_text.h"

namespace {

// The two-character escape of a control character or a character that
// must be escaped; 0 when it has none.
char shortEscape(char c)
{
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const char escape = shortEscape(c); escape != 0) {
            out += '\\';
            out += escape;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string jsonString(std::string_view text)
{
    std::string out;
    // Room for the text plus both quotes; escapes grow the string beyond this.
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}
