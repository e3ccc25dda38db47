#pragma once

// The node kinds a song can hold, in one table: for each type code its name
// in the song text, what its inputs are for, and its parameters in the
// order the block stores them (which is also the order the text writes
// them), each with its name, its type, where the block keeps it, whether a
// text must give it, the range an editor offers, and the node field it
// fills. The song reader, the song records, the song text and the web
// page's instrument panel all take the kinds from here.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class Instrument;

// How the block stores a value: an unsigned 32-bit whole number, or a
// single-precision number.
enum class ValueType : std::uint8_t { whole, real };

struct NodeParameter {
    std::string_view name;  // as the text writes it: "attack", "h3"
    ValueType type;
    // Exactly one of the two is >= 0: the index among the values the block
    // always stores, or the entry of the presence mask.
    int fixedIndex;
    int optionalEntry;
    // A text must give it. An always stored value that is not required reads
    // as 0 when the text leaves it out; an optional one is then not stored.
    bool required;
    // The range an editor offers; the text takes any value of the type.
    double low;
    double high;
    std::string_view unit;  // "samples", "level", "Hz", "radians" or ""
    // Sets the node's field from the value's 32 bits as the block holds them.
    void (*store)(Instrument& node, std::uint32_t bits);
};

struct NodeKind {
    std::uint8_t typeCode;
    std::string_view name;  // as the text writes it: "adsr", "osc sine"
    // What each input is for; empty for an input the node never reads.
    std::array<std::string_view, 4> inputs;
    int fixedCount;  // values the block always stores
    int optionalEntries;  // entries of the presence mask; 0 when it has none
    // In block order: the always stored values, then the mask's entries.
    std::span<const NodeParameter> parameters;
};

// Every kind, by type code from 1 to 11.
std::span<const NodeKind> nodeKinds();

// The kind of a type code; null for 0 and codes above 11.
const NodeKind* findNodeKind(std::uint32_t typeCode);
