#pragma once

// The node kinds a song can hold, in one table: for each type code its name
// in the song text, what its inputs are for, and its parameters in the
// order the block stores them (which is also the order the text writes
// them), each with its name, its type, where the block keeps it, whether a
// text must give it, the range an editor offers, and the node field it
// fills. The song reader, the song records, the song text and the web
// page's instrument panel all take the kinds from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

class Instrument;

// A build that only reads blocks (the size-first players) keeps none of the
// text's side of the table: with VORNEL_NODE_TEXT=0 the names, inputs,
// ranges and units are left out, and the fields stay.
#ifndef VORNEL_NODE_TEXT
#define VORNEL_NODE_TEXT 1
#endif

// How the block stores a value: an unsigned 32-bit whole number, or a
// single-precision number.
enum class ValueType : std::uint8_t { whole, real };

// Indices and counts of the table: a byte each where only the reader keeps
// the table, which is then a third smaller.
#if VORNEL_NODE_TEXT
using NodeIndex = int;
#else
using NodeIndex = std::int8_t;
#endif

struct NodeParameter {
#if VORNEL_NODE_TEXT
    std::string_view name;  // as the text writes it: "attack", "h3"
#endif
    ValueType type;
    // Exactly one of the two is >= 0: the index among the values the block
    // always stores, or the entry of the presence mask.
    NodeIndex fixedIndex;
    NodeIndex optionalEntry;
    // A text must give it. An always stored value that is not required reads
    // as 0 when the text leaves it out; an optional one is then not stored.
    bool required;
#if VORNEL_NODE_TEXT
    // The range an editor offers; the text takes any value of the type.
    double low;
    double high;
    std::string_view unit;  // "samples", "level", "Hz", "radians" or ""
#endif
    // The node field that holds it (its `element` for a harmonic or a
    // point): 32 bits, as the block stores them.
    void* (*field)(Instrument& node, std::size_t element);
    NodeIndex element;

    // Sets the field from the value's bits as the block holds them.
    void store(Instrument& node, std::uint32_t bits) const
    {
        std::memcpy(field(node, static_cast<std::size_t>(element)), &bits, sizeof bits);
    }
    // The field's bits: the same for two nodes exactly when the block would
    // store the same value.
    std::uint32_t bitsOf(const Instrument& node) const
    {
        std::uint32_t bits = 0;
        // Only read through the pointer.
        std::memcpy(&bits, field(const_cast<Instrument&>(node), static_cast<std::size_t>(element)), sizeof bits);
        return bits;
    }
};

// The most values a kind always stores (adsr's five).
inline constexpr int maxFixedValues = 5;

struct NodeKind {
    std::uint8_t typeCode;
#if VORNEL_NODE_TEXT
    std::string_view name;  // as the text writes it: "adsr", "osc sine"
    // What each input is for; empty for an input the node never reads.
    std::array<std::string_view, 4> inputs;
#endif
    NodeIndex fixedCount;  // values the block always stores
    NodeIndex optionalEntries;  // entries of the presence mask; 0 when it has none
    // In block order: the always stored values, then the mask's entries.
    std::span<const NodeParameter> parameters;
};

// Every kind, by type code from 1 to 11.
std::span<const NodeKind> nodeKinds();

// The kind of a type code; null for 0 and codes above 11.
const NodeKind* findNodeKind(std::uint32_t typeCode);
