/*
 * Reads a song text and writes what it holds as JSON for the page's editor, pairing each record
 * read with the spans that the text map gives for it. utf16Offsets builds one table per text from
 * UTF-8 byte offsets to UTF-16 offsets, and JsonWriter passes every span and offset through that
 * table. Instruments come out with their nodes in depth-first order, matched by index against the
 * map's nodes. Patterns list only their present cells, each with its row and channel. The records
 * read replace the caller's only once parsing has succeeded.
 */
#include "web/song_text_json.h"

#include <cstdint>
#include <vector>

#include "song/float_bits.h"
#include "song/json_text.h"
#include "song/node_kinds.h"
#include "song/song_text.h"
#include "song/song_text_map.h"

namespace {

// For each byte offset of a UTF-8 text, the UTF-16 offset of the character
// it belongs to; one more entry for the end of the text.
std::vector<std::uint32_t> utf16Offsets(std::string_view text)
{
    // One entry per byte plus one for the end. For "aé" (bytes 61 C3 A9), the table is [0,1,1,2]:
    // the continuation byte A9 takes the offset of C3.
    std::vector<std::uint32_t> units(text.size() + 1);
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        units[i] = unit;
        // A lead byte of 0xF0 or above starts a four-byte character, which a JavaScript string
        // counts as two units. Any other lead or single byte counts as one.
        if ((byte & 0xc0) != 0x80) {  // a character begins here
            unit += byte >= 0xf0 ? 2 : 1;  // four bytes take a surrogate pair
        } else if (i > 0) {
            // A continuation byte takes its character's offset, so a span ending inside a
            // character maps to where that character starts. A continuation byte at offset 0 keeps
            // 0.
            units[i] = units[i - 1];
        }
    }
    units[text.size()] = unit;
    return units;
}

class JsonWriter {
public:
    explicit JsonWriter(std::string_view text) : units_(utf16Offsets(text)) {}

    std::string span(const TextSpan& span) const
    {
        // The span's offsets index the table directly, so each must lie between 0 and the text's
        // size.
        return "[" + std::to_string(units_[span.begin]) + "," + std::to_string(units_[span.end]) + "]";
    }
    std::string offset(std::size_t at) const { return std::to_string(units_[at]); }

private:
    std::vector<std::uint32_t> units_;
};

// Joins, with commas and inside brackets, what `write` returns for each item. An empty range gives
// [].
template <class Items, class Write>
std::string list(const Items& items, Write write)
{
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += first ? "" : ",";
        out += write(item);
        first = false;
    }
    return out + "]";
}

std::string number(std::uint32_t value) { return std::to_string(value); }

// The nodes of a tree depth first, the root first: the order of the map.
void collectNodes(const NodeRecord& node, std::vector<const NodeRecord*>& nodes)
{
    // The node is listed before its inputs, and null inputs are skipped, so an absent input takes
    // no place in the order.
    nodes.push_back(&node);
    for (const auto& input : node.inputs) {
        if (input) {
            collectNodes(*input, nodes);
        }
    }
}

// Each parameter's value as the text writes it, or null when the node
// leaves an optional one out.
std::string parameterValues(const NodeRecord& node)
{
    // The kind is used directly, so the node's type code must be one that findNodeKind knows.
    const NodeKind* kind = findNodeKind(node.typeCode);
    return list(kind->parameters, [&](const NodeParameter& parameter) -> std::string {
        std::uint32_t bits = 0;
        // A fixed parameter always has a value. An optional one has a value only when bit
        // optionalEntry of presence is set; for example, optionalEntry 2 needs bit value 4.
        if (parameter.fixedIndex >= 0) {
            bits = node.fixedValues[static_cast<std::size_t>(parameter.fixedIndex)];
        } else if ((node.presence >> parameter.optionalEntry & 1) != 0) {
            bits = node.optionalValues[static_cast<std::size_t>(parameter.optionalEntry)];
        } else {
            return "null";
        }
        // Real values are written by floatText from their stored bits, and whole values as the
        // decimal number of the bits. Both kinds are written as JSON strings.
        return jsonString(parameter.type == ValueType::real ? floatText(bits) : std::to_string(bits));
    });
}

// The comment that names an instrument, without its '#' and outer spaces.
std::string nameOf(std::string_view text, const InstrumentMap& where)
{
    if (!where.hasComment) {
        return "";
    }
    std::string_view name = text.substr(where.comment.begin, where.comment.end - where.comment.begin);
    // Strips leading '#', spaces, tabs and returns, then trailing spaces, tabs and returns. "#
    // Bass \r" gives "Bass". A comment made only of those characters gives "".
    const std::size_t first = name.find_first_not_of("# \t\r");
    if (first == std::string_view::npos) {
        return "";
    }
    name.remove_prefix(first);
    return std::string(name.substr(0, name.find_last_not_of(" \t\r") + 1));
}

std::string instrumentJson(std::string_view text, const JsonWriter& json, const InstrumentMap& where,
                           const NodeRecord* root)
{
    std::vector<const NodeRecord*> nodes;
    // With no root there are no nodes, and the instrument is written with an empty node list.
    if (root != nullptr) {
        collectNodes(*root, nodes);
    }
    std::string out = "{\"at\":" + json.span(where.statement) + ",\"lineEnd\":" + json.offset(where.firstLineEnd) +
                      ",\"name\":" + jsonString(nameOf(text, where)) +
                      ",\"commentAt\":" + (where.hasComment ? json.span(where.comment) : "null") + ",\"nodes\":[";
    // Walks the records' nodes and the map's nodes together and stops at the shorter, so the n-th
    // node in depth-first order pairs with the n-th node map.
    for (std::size_t n = 0; n < nodes.size() && n < where.nodes.size(); ++n) {
        const NodeMap& node = where.nodes[n];
        out += n == 0 ? "" : ",";
        // "inputs" holds the map's input indices as written. "written" lists each parameter as
        // [parameter index, span as written, span of its value].
        out += "{\"type\":" + number(nodes[n]->typeCode) + ",\"kindAt\":" + json.span(node.kind) +
               ",\"at\":" + json.span(node.node) +
               ",\"inputs\":" + list(node.inputs, [](int input) { return std::to_string(input); }) +
               ",\"values\":" + parameterValues(*nodes[n]) + ",\"written\":" +
               list(node.parameters, [&](const ParameterMap& parameter) {
                   return "[" + std::to_string(parameter.parameter) + "," + json.span(parameter.written) + "," +
                          json.span(parameter.value) + "]";
               }) +
               "}";
    }
    return out + "]}";
}

std::string cellJson(std::size_t row, std::size_t channel, const CellRecord& cell)
{
    // A flat array: row, channel, flags, note, instrument, the two command and parameter pairs,
    // then the cell's text.
    return "[" + std::to_string(row) + "," + std::to_string(channel) + "," + number(cell.flags) + "," +
           number(cell.note) + "," + number(cell.instrumentNumber) + "," + number(cell.effectCommand[0]) + "," +
           number(cell.effectParameter[0]) + "," + number(cell.effectCommand[1]) + "," +
           number(cell.effectParameter[1]) + "," + jsonString(cellText(cell)) + "]";
}

std::string patternJson(const JsonWriter& json, const PatternMap& where, const PatternRecord& pattern)
{
    std::string cells = "[";
    // Rows form the outer loop and tracks the inner one, so cells come out in row order and by
    // channel within a row. Each track must hold at least rowCount cells.
    for (std::size_t row = 0; row < pattern.rowCount; ++row) {
        for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
            if (pattern.tracks[t][row].present) {
                // A size above 1 means the opening bracket is already followed by a cell, so a
                // comma is needed.
                cells += (cells.size() > 1 ? "," : "") + cellJson(row, t, pattern.tracks[t][row]);
            }
        }
    }
    return "{\"rows\":" + number(pattern.rowCount) + ",\"mask\":" + number(pattern.channelMask) +
           ",\"at\":" + json.span(where.statement) + ",\"rowsAt\":" + json.span(where.rows) +
           ",\"tracksAt\":" + (where.hasTracks ? json.span(where.tracks) : "null") + ",\"cells\":" + cells +
           "],\"lines\":" + list(where.lines, [&](const RowLineMap& line) {
               return "[" + number(line.row) + "," + json.span(line.line) + "," +
                      list(line.cells, [&](const TextSpan& cell) { return json.span(cell); }) + "]";
           }) +
           "}";
}

std::string rangeNumber(double value)
{
    // std::to_string writes six decimals. The trailing zeros are cut, and then a bare point:
    // 20.000000 gives "20" and 0.500000 gives "0.5". A value below a millionth shows as "0".
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string textErrorJson(const TextError& error)
{
    return "{\"ok\":false,\"error\":{\"line\":" + std::to_string(error.line) +
           ",\"column\":" + std::to_string(error.column) + ",\"message\":" + jsonString(error.message) + "}}";
}

std::string writtenTextJson(std::string_view text) { return "{\"ok\":true,\"text\":" + jsonString(text) + "}"; }

std::string songTextJson(std::string_view text, SongRecords& records, const InstrumentLibrary* library)
{
    SongRecords read;
    SongTextMap where;
    TextError error;
    // Parses into locals, so a failure returns the error before the caller's records are touched.
    if (!parseSongText(text, read, error, library, &where)) {
        return textErrorJson(error);
    }
    const JsonWriter json(text);
    std::string out = "{\"ok\":true,\"tempo\":" + std::to_string(read.tempo) +
                      ",\"volume\":" + number(read.masterVolume) +
                      ",\"order\":" + list(read.order, [](std::uint8_t entry) { return std::to_string(entry); }) +
                      ",\"orderAt\":" + json.span(where.order) + ",\"tempoAt\":" + json.span(where.tempo) +
                      ",\"volumeAt\":" + json.span(where.volume) + ",\"instruments\":[";
    for (std::size_t i = 0; i < read.instruments.size(); ++i) {
        // The map's instrument and pattern lists are indexed alongside the records, so the map
        // must have an entry for each one read.
        out += (i == 0 ? "" : ",") + instrumentJson(text, json, where.instruments[i], read.instruments[i].get());
    }
    out += "],\"patterns\":[";
    for (std::size_t p = 0; p < read.patterns.size(); ++p) {
        out += (p == 0 ? "" : ",") + patternJson(json, where.patterns[p], read.patterns[p]);
    }
    records = std::move(read);
    return out + "]}";
}

std::string nodeKindsJson()
{
    // Each kind becomes one object. The range bounds go through rangeNumber, so whole bounds print
    // with no decimals.
    return list(nodeKinds(), [](const NodeKind& kind) {
        return "{\"type\":" + number(kind.typeCode) + ",\"name\":" + jsonString(kind.name) + ",\"inputs\":" +
               list(kind.inputs, [](std::string_view input) { return jsonString(input); }) + ",\"parameters\":" +
               list(kind.parameters, [](const NodeParameter& parameter) {
                   // "optional" depends only on whether the parameter has an optional entry, and
                   // it is written apart from "required".
                   return "{\"name\":" + jsonString(parameter.name) + ",\"whole\":" +
                          (parameter.type == ValueType::whole ? "true" : "false") +
                          ",\"required\":" + (parameter.required ? "true" : "false") +
                          ",\"optional\":" + (parameter.optionalEntry >= 0 ? "true" : "false") +
                          ",\"low\":" + rangeNumber(parameter.low) + ",\"high\":" + rangeNumber(parameter.high) +
                          ",\"unit\":" + jsonString(parameter.unit) + "}";
               }) +
               "}";
    });
}
