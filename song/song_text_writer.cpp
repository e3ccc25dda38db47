/*
 * Renders song records as text: instruments as indented node trees, patterns as rows of
 * fixed-width cells, then the order list, tempo and master volume. writeSongText drives the whole
 * song, while writePatternText and writeNodeText render one piece alone, and cellText, noteText,
 * floatText and nodeKindText give the text of single values. The private writers append to one
 * string that is passed down to them. Node inputs recurse two spaces deeper per level.
 */
#include <cmath>
#include <cstdio>

#include "song/float_bits.h"
#include "song/float_text.h"
#include "song/node_kinds.h"
#include "song/song_text.h"

namespace {

// Indexed by note modulo 12, with the octave taken from note divided by 12; every name is two
// characters, so cells line up.
constexpr std::array<std::string_view, 12> noteLetters{"C-", "C#", "D-", "D#", "E-", "F-",
                                                       "F#", "G-", "G#", "A-", "A#", "B-"};

std::string hexByte(std::uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Pads with zeros to at least width; longer text stays as it is, so row 123 prints whole.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// Slot 0 is present under flag bit 2 and slot 1 under bit 3. A letter command prints with its
// parameter in hex, so V with 0x40 gives "V40"; any other byte gives "$" and both bytes, so 0x07
// with 0x10 gives "$0710".
std::string effectText(const CellRecord& cell, std::size_t slot)
{
    if ((cell.flags >> (2 + slot) & 1) == 0) {
        return "...";
    }
    const std::uint8_t command = cell.effectCommand[slot];
    const std::uint8_t parameter = cell.effectParameter[slot];
    const bool letter = (command >= 'A' && command <= 'Z') || (command >= 'a' && command <= 'z');
    if (letter) {
        return static_cast<char>(command) + hexByte(parameter);
    }
    return "$" + hexByte(command) + hexByte(parameter);
}

// The tracks a pattern stores when its text leaves out tracks=: those with
// a stored cell.
std::uint8_t impliedChannelMask(const PatternRecord& pattern)
{
    std::uint8_t mask = 0;
    for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
        for (const CellRecord& cell : pattern.tracks[t]) {
            if (cell.present) {
                mask = static_cast<std::uint8_t>(mask | 1u << t);
                break;
            }
        }
    }
    return mask;
}

// Fixed parameters are always written, and optional ones only when their presence bit is set; real
// values go through floatText. Braces follow only if some input exists. An unknown type code has
// no parameter list, so it writes just its "type N" name.
void writeNode(std::string& out, const NodeRecord& node, int indent)
{
    out += nodeKindText(node.typeCode);
    const NodeKind* kind = findNodeKind(node.typeCode);
    for (const NodeParameter& parameter : kind != nullptr ? kind->parameters : std::span<const NodeParameter>()) {
        std::uint32_t bits = 0;
        if (parameter.fixedIndex >= 0) {
            bits = node.fixedValues.at(static_cast<std::size_t>(parameter.fixedIndex));
        } else if ((node.presence >> parameter.optionalEntry & 1) != 0) {
            bits = node.optionalValues[static_cast<std::size_t>(parameter.optionalEntry)];
        } else {
            continue;
        }
        out += ' ' + std::string(parameter.name) + '=' +
               (parameter.type == ValueType::real ? floatText(bits) : std::to_string(bits));
    }
    bool anyInput = false;
    for (const auto& input : node.inputs) {
        anyInput = anyInput || input != nullptr;
    }
    if (!anyInput) {
        out += '\n';
        return;
    }
    out += " {\n";
    for (std::size_t i = 0; i < node.inputs.size(); ++i) {
        if (node.inputs[i]) {
            // Empty input slots are skipped, but the printed index keeps each input's slot number,
            // so "2: " can follow "0: ".
            out += std::string(static_cast<std::size_t>(indent + 2), ' ') + std::to_string(i) + ": ";
            writeNode(out, *node.inputs[i], indent + 2);
        }
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + "}\n";
}

void writePattern(std::string& out, const PatternRecord& pattern, std::size_t number)
{
    out += "pattern " + std::to_string(number) + " rows=" + std::to_string(pattern.rowCount);
    // tracks= is written only when the mask differs from what the stored cells imply; an explicit
    // empty mask prints as "none".
    if (pattern.channelMask != impliedChannelMask(pattern)) {
        std::string list;
        for (int t = 0; t < 8; ++t) {
            if ((pattern.channelMask >> t & 1) != 0) {
                list += (list.empty() ? "" : ",") + std::to_string(t);
            }
        }
        out += " tracks=" + (list.empty() ? std::string("none") : list);
    }
    out += '\n';
    // Columns run from track 0 to the highest masked track, so unmasked tracks below it still
    // show. One column stays even for an empty mask. For example, mask 0b0101 gives 3 columns.
    std::size_t columns = 1;
    for (std::size_t t = 0; t < 8; ++t) {
        if ((pattern.channelMask >> t & 1) != 0) {
            columns = t + 1;
        }
    }
    for (std::size_t row = 0; row < pattern.rowCount; ++row) {
        out += padded(std::to_string(row), 2);
        for (std::size_t t = 0; t < columns; ++t) {
            out += " | " + cellText(pattern.tracks[t][row]);
        }
        out += '\n';
    }
}

}  // namespace

// A present cell with flags 0 shows "---"; otherwise bit 0 selects the note and bit 1 the
// instrument, padded to two digits, so instrument 5 shows "05".
std::string cellText(const CellRecord& cell)
{
    std::string text;
    if (!cell.present) {
        return "... .. ... ...";
    }
    if (cell.flags == 0) {
        text = "---";
    } else if ((cell.flags & 1) != 0) {
        text = noteText(cell.note);
    } else {
        text = "...";
    }
    text += ' ';
    text += (cell.flags & 2) != 0 ? padded(std::to_string(cell.instrumentNumber), 2) : "..";
    text += ' ' + effectText(cell, 0) + ' ' + effectText(cell, 1);
    return text;
}

std::string writePatternText(const PatternRecord& pattern, std::size_t number)
{
    std::string out;
    writePattern(out, pattern, number);
    return out;
}

std::string writeNodeText(const NodeRecord& root, int indent)
{
    std::string out;
    writeNode(out, root, indent);
    return out;
}

// Notes 1 and 2 are markers; the others split into name and octave, so 26 gives "D-2".
std::string noteText(std::uint8_t note)
{
    if (note == 1) {
        return "===";
    }
    if (note == 2) {
        return "^^^";
    }
    return std::string(noteLetters[note % 12]) + std::to_string(note / 12);
}

// A NaN prints as its raw bits in eight hex digits, which keeps its exact payload; the buffer of
// ten holds "$", the eight digits and the null.
std::string floatText(std::uint32_t bits)
{
    const float value = floatFromBits(bits);
    if (std::isnan(value)) {
        char text[10];
        std::snprintf(text, sizeof text, "$%08x", static_cast<unsigned>(bits));
        return text;
    }
    return writeFloatText(value);
}

std::string nodeKindText(std::uint8_t typeCode)
{
    const NodeKind* kind = findNodeKind(typeCode);
    return kind != nullptr ? std::string(kind->name) : "type " + std::to_string(typeCode);
}

// Instruments are numbered from 1 and patterns from 0, each by its place in its list; an absent
// instrument is written "empty".
std::string writeSongText(const SongRecords& records)
{
    std::string out = "# vornel song text (see docs/song-text.md)\n";
    for (std::size_t i = 0; i < records.instruments.size(); ++i) {
        out += "\ninstrument " + std::to_string(i + 1) + " = ";
        if (records.instruments[i]) {
            writeNode(out, *records.instruments[i], 0);
        } else {
            out += "empty\n";
        }
    }
    for (std::size_t p = 0; p < records.patterns.size(); ++p) {
        out += '\n';
        writePattern(out, records.patterns[p], p);
    }
    out += "\norder";
    for (std::uint8_t entry : records.order) {
        out += ' ' + std::to_string(entry);
    }
    out += "\ntempo " + std::to_string(records.tempo);
    out += "\nvolume " + std::to_string(records.masterVolume) + '\n';
    return out;
}
