/*
 * Expands library references in a song text. The text is parsed once with a text map that records
 * the span of each reference. The text is then copied piece by piece, with each span replaced by
 * the tree exactly as the library file spells it. libraryTreeText parses that file with a map of
 * its own to cut out the source span of instrument 1, so its comments and layout survive.
 */
#include "song/library_write_out.h"

#include <algorithm>

#include "song/instrument_library.h"
#include "song/song_text_map.h"

namespace {

// The blanks that begin the line `at` stands on.
std::string_view indentOfLine(std::string_view text, std::size_t at)
{
    // At position 0 there is no earlier line. Searching from at - 1 keeps a line break at `at`
    // itself from counting.
    const std::size_t lineBreak = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t begin = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
    std::size_t end = begin;
    // Only the blanks that lead the line count. For the line "    0: library ..." the result is
    // four spaces.
    while (end < at && (text[end] == ' ' || text[end] == '\t')) {
        ++end;
    }
    return text.substr(begin, end - begin);
}

// `tree` with `indent` after each of its line breaks.
std::string indented(const std::string& tree, std::string_view indent)
{
    std::string out;
    for (char c : tree) {
        out += c;
        // The first line gets no indent, since it continues right after the text before the
        // reference.
        if (c == '\n') {
            out += indent;
        }
    }
    return out;
}

}  // namespace

bool libraryTreeText(const InstrumentLibrary& library, const std::string& name, std::string& tree,
                     std::string& reason)
{
    std::string text;
    std::string source;
    if (!library.findInstrument(name, text, source, reason)) {
        return false;
    }
    SongRecords records;
    SongTextMap map;
    TextError error;
    if (!parseSongText(text, records, error, nullptr, &map)) {
        reason = source + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
                 error.message;
        return false;
    }
    if (map.instruments.empty() || map.instruments[0].nodes.empty()) {
        reason = source + " has no instrument 1";
        return false;
    }
    // Node 0 of instrument 1's map is the root, the span from the kind to its end.
    const TextSpan root = map.instruments[0].nodes[0].node;
    tree = text.substr(root.begin, root.end - root.begin);
    return true;
}

bool writeOutLibrary(std::string_view text, const InstrumentLibrary& library, std::string& written,
                     TextError& error)
{
    SongRecords records;
    SongTextMap map;
    if (!parseSongText(text, records, error, &library, &map)) {
        return false;
    }
    std::string out;
    // The end of the last span copied. The loop copies the text between references, so it needs
    // them in text order.
    std::size_t copied = 0;
    for (const LibraryReferenceMap& reference : map.libraryReferences) {
        std::string tree;
        std::string reason;
        if (!libraryTreeText(library, reference.name, tree, reason)) {
            // The parser has just read the same file: only a library that
            // changed in between gets here.
            const std::string_view before = text.substr(0, reference.written.begin);
            const std::size_t lineBreak = before.rfind('\n');
            error.line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
            error.column = reference.written.begin - (lineBreak == std::string_view::npos ? 0 : lineBreak + 1) + 1;
            error.message = "library instrument \"" + reference.name + "\": " + reason;
            return false;
        }
        out.append(text.substr(copied, reference.written.begin - copied));
        out += indented(tree, indentOfLine(text, reference.written.begin));
        copied = reference.written.end;
    }
    out.append(text.substr(copied));
    written = std::move(out);
    return true;
}
