#include "tools/c_array.h"

#include <cstdio>

namespace {

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The song's name as comment text: printable, and never closing the comment.
std::string commentText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool printable = static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
        out += printable ? c : '?';
        if (out.size() >= 2 && out.compare(out.size() - 2, 2, "*/") == 0) {
            out.insert(out.size() - 1, " ");
        }
    }
    return out;
}

}  // namespace

std::string songBlockAsC(const std::vector<std::uint8_t>& block, const std::string& songName,
                         const std::string& name)
{
    const std::string length = std::to_string(block.size());
    std::string out = "/* The song block of " + commentText(songName) + " (" + length +
                      " bytes), written by vornel compile --format c.\n"
                      "   vornel_open(" + name + ", " + name + "_length, ...) plays it (vornel/vornel.h). */\n"
                      "#ifndef " + name + "_VORNEL_SONG\n#define " + name + "_VORNEL_SONG\n\n"
                      "static const unsigned char " + name + "[" + length + "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x,", block[i]);
        out += (i % 12 == 0 ? "\n    " : " ");
        out += byte;
    }
    out += "\n};\nstatic const unsigned int " + name + "_length = " + length + ";\n\n#endif\n";
    return out;
}

std::string cArrayName(const std::string& outputPath)
{
    if (outputPath == "-") {
        return "song";
    }
    std::string file = outputPath.substr(outputPath.find_last_of("/\\") + 1);
    file = file.substr(0, file.find('.'));
    std::string name;
    for (char c : file) {
        name += isNameCharacter(c) ? c : '_';
    }
    if (name.empty()) {
        return "song";
    }
    return name[0] >= '0' && name[0] <= '9' ? "_" + name : name;
}
