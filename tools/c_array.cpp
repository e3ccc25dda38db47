/*
 * Renders a compiled song block as C source text, and picks or vets the identifier that source
 * declares. songBlockAsC builds the array, its length constant and its include guard from one
 * identifier. cArrayName derives that identifier from an output path, and cNameProblem checks one
 * given on the command line against the same rules. So songBlockAsC always gets a name that holds
 * no "__", even after "_length" is appended.
 */
#include "tools/c_array.h"

#include <cstdio>
#include <set>

namespace {

bool isNameCharacter(char c)
{
    // ASCII only: each byte of a multibyte UTF-8 character falls outside every range, so it counts
    // as a non-name character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The song's name as comment text: printable, and never closing the comment.
std::string commentText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Bytes from 0x80 up pass through, so a UTF-8 song name survives; only control characters
        // become '?'.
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
    // One decimal string serves both the array's bound and the _length constant, so the two always
    // agree.
    const std::string length = std::to_string(block.size());
    std::string out = "/* The song block of " + commentText(songName) + " (" + length +
                      " bytes), written by vornel compile --format c.\n"
                      "   vornel_open(" + name + ", " + name + "_length, ...) plays it (vornel/vornel.h). */\n"
                      "#ifndef " + name + "_VORNEL_SONG\n#define " + name + "_VORNEL_SONG\n\n"
                      "static const unsigned char " + name + "[" + length + "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x,", block[i]);
        // Twelve bytes to a line, each line indented four spaces: a 13-byte block gives one full
        // line and then a line with the last byte. Every byte keeps a trailing comma, which C and
        // C++ initialisers allow.
        out += (i % 12 == 0 ? "\n    " : " ");
        out += byte;
    }
    out += "\n};\nstatic const unsigned int " + name + "_length = " + length + ";\n\n#endif\n";
    return out;
}

std::string cArrayName(const std::string& outputPath)
{
    const std::string prefix = "vornel_song_";
    if (outputPath == "-") {
        return prefix + "block";
    }
    // find_last_of gives npos when the path has no separator, and npos + 1 wraps to 0, so the
    // whole path is kept.
    std::string file = outputPath.substr(outputPath.find_last_of("/\\") + 1);
    // Cut at the first dot, so "a.b.h" gives "a".
    file = file.substr(0, file.find('.'));
    // Every other character (a byte of a non-ASCII one too) becomes '_', and
    // a run of them one: a C++ name may not hold "__".
    std::string name = prefix;
    for (char c : file) {
        const char kept = isNameCharacter(c) ? c : '_';
        // The prefix already ends in '_', so leading non-name characters merge into it: "-x.h"
        // gives the prefix followed by "x".
        if (kept != '_' || name.back() != '_') {
            name += kept;
        }
    }
    // Nor may IDENT_length.
    while (name.size() > prefix.size() && name.back() == '_') {
        name.pop_back();
    }
    // Reached when the file name held no name character, as with ".h" or "--.h".
    if (name == prefix) {
        return prefix + "block";
    }
    return name;
}

// Returns the message for the first rule the name breaks, in the order below, or an empty string
// when it passes them all; "_ x" reports the character rule, not the leading '_'.
std::string cNameProblem(const std::string& name)
{
    // The keywords of C (up to C23) and C++ (up to C++20).
    static const std::set<std::string> keywords = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default",
        "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
        "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not",
        "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "restrict", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    if (name.empty()) {
        return "an empty name";
    }
    if (name[0] >= '0' && name[0] <= '9') {
        return "a C name cannot begin with a digit";
    }
    for (char c : name) {
        if (!isNameCharacter(c)) {
            return "a C name holds only the letters A to Z and a to z, digits and '_'";
        }
    }
    if (name[0] == '_' || name.find("__") != std::string::npos) {
        return "names that begin with '_' or hold \"__\" are reserved for the compiler and its library";
    }
    // Tested on its own because the name by itself may be legal, while appending "_length" would
    // form "__".
    if (name.back() == '_') {
        return "a name that ends in '_' makes IDENT_length hold \"__\", which C++ reserves";
    }
    if (keywords.count(name) != 0) {
        return "'" + name + "' is a keyword of C or C++";
    }
    // rfind at position 0 is a starts-with test: names under the library's prefix are refused,
    // except those under the song prefix that cArrayName produces.
    if (name.rfind("vornel_", 0) == 0 && name.rfind("vornel_song_", 0) != 0) {
        return "names that begin with \"vornel_\" are the library's (\"vornel_song_\" ones are free)";
    }
    return {};
}
