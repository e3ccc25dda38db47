/*
 * Builds at compile time the one table of node kinds, looked up by type code. Each parameter entry
 * carries a field function that finds the 32-bit node field it fills: fieldOf for a named member,
 * and harmonicOf or pointOf for an array element picked by the entry's element. The oscillator and
 * interp lists are expanded from index sequences, so every harmonic or point gets its own entry
 * and mask bit.
 */
#include "song/node_kinds.h"

#include <utility>

#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

// Splits a pointer-to-member type into its owning class and its field type, so fieldOf can cast
// and check the size from the member alone.
template <class>
struct MemberOf;
template <class Node, class Field>
struct MemberOf<Field Node::*> {
    using Class = Node;
    using Type = Field;
};

// The element argument is ignored because a named member is a single field. The node is downcast
// to the member's class, so the entry is only for nodes of that kind.
template <auto member>
void* fieldOf(Instrument& node, std::size_t)
{
    using Member = MemberOf<decltype(member)>;
    // store and bitsOf copy exactly four bytes to and from the field, so each field must be that
    // wide.
    static_assert(sizeof(typename Member::Type) == sizeof(std::uint32_t));
    return &(static_cast<typename Member::Class&>(node).*member);
}

// harmonics[0] is h1.
void* harmonicOf(Instrument& node, std::size_t element)
{
    return &static_cast<Instrument_Osc&>(node).harmonics[element];
}

void* pointOf(Instrument& node, std::size_t element)
{
    return &static_cast<Instrument_Interp&>(node).points[element];
}

// The table's entries, with or without the text's side (see node_kinds.h);
// the field function and its element come last, as template arguments hold
// commas.
#if VORNEL_NODE_TEXT
#define PARAMETER(name, type, fixed, entry, required, low, high, unit, ...) \
    {name, type, fixed, entry, required, low, high, unit, __VA_ARGS__}
// The text build keeps every column. The reader build below drops names, inputs, ranges and units,
// and keeps only what reading a block needs.
#define KIND(code, name, inputs, fixedCount, entries, parameters) {code, name, inputs, fixedCount, entries, parameters}
#else
#define PARAMETER(name, type, fixed, entry, required, low, high, unit, ...) {type, fixed, entry, required, __VA_ARGS__}
#define KIND(code, name, inputs, fixedCount, entries, parameters) {code, fixedCount, entries, parameters}
#endif

constexpr ValueType whole = ValueType::whole;
constexpr ValueType real = ValueType::real;
constexpr double turn = 6.283185;

// Five values the block always stores, at fixed indices 0 to 4. Only gate may be left out of a
// text, and it then reads as 0.
constexpr std::array<NodeParameter, 5> adsrParameters{{
    PARAMETER("attack", whole, 0, -1, true, 0, 44100, "samples", &fieldOf<&Instrument_ADSR::attack>, 0),
    PARAMETER("decay", whole, 1, -1, true, 0, 88200, "samples", &fieldOf<&Instrument_ADSR::decay>, 0),
    PARAMETER("sustain", real, 2, -1, true, 0, 1, "level", &fieldOf<&Instrument_ADSR::sustain>, 0),
    PARAMETER("release", whole, 3, -1, true, 0, 88200, "samples", &fieldOf<&Instrument_ADSR::release>, 0),
    PARAMETER("gate", whole, 4, -1, false, 0, 88200, "samples", &fieldOf<&Instrument_ADSR::gateLength>, 0),
}};

constexpr std::array<NodeParameter, 1> sumParameters{{
    PARAMETER("gain", real, 0, -1, true, 0, 2, "", &fieldOf<&Instrument_Sum::gain>, 0),
}};

constexpr std::array<NodeParameter, 1> amplifyParameters{{
    PARAMETER("gain", real, 0, -1, true, 0, 2, "", &fieldOf<&Instrument_Amplify::gain>, 0),
}};

constexpr std::array<NodeParameter, 1> noiseParameters{{
    PARAMETER("amplitude", real, 0, -1, true, 0, 2, "", &fieldOf<&Instrument_Noise::amplitude>, 0),
}};

constexpr std::array<std::string_view, Instrument_Interp::pointCount> pointNames{
    "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12", "p13", "p14", "p15"};

// Duration is always stored at fixed index 0, and point j follows as mask entry j with element j.
// With 16 points this gives 17 parameters: p5, for instance, is entry 5 and points[5].
template <std::size_t... j>
constexpr std::array<NodeParameter, 1 + sizeof...(j)> interpParameters(std::index_sequence<j...>)
{
    return {{
        PARAMETER("duration", whole, 0, -1, true, 0, 176400, "samples",
         &fieldOf<&Instrument_Interp::duration>, 0),
        PARAMETER(pointNames[j], real, -1, static_cast<int>(j), false, 0, 1, "level", &pointOf, static_cast<NodeIndex>(j))...,
    }};
}

constexpr std::array<std::string_view, Instrument_Osc::harmonicCount> harmonicNames{
    "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11", "h12", "h13", "h14"};

// Entry 0 of the mask is the start phase, entry k harmonic k.
template <std::size_t... k>
constexpr std::array<NodeParameter, 2 + sizeof...(k)> oscParameters(std::index_sequence<k...>)
{
    // freq is the one value always stored. phase takes mask entry 0, and harmonic k+1 takes entry
    // k+1 with element k. With 14 harmonics that makes 16 parameters and 15 mask entries, matching
    // oscEntries; h3 is entry 3 and harmonics[2].
    return {{
        PARAMETER("freq", real, 0, -1, true, 0, 1760, "Hz", &fieldOf<&Instrument_Osc::baseFrequency>, 0),
        PARAMETER("phase", real, -1, 0, false, 0, turn, "radians", &fieldOf<&Instrument_Osc::startPhase>, 0),
        PARAMETER(harmonicNames[k], real, -1, static_cast<int>(k + 1), false, 0, 1, "level", &harmonicOf, static_cast<NodeIndex>(k))...,
    }};
}

constexpr auto pointParameters = interpParameters(std::make_index_sequence<Instrument_Interp::pointCount>());
constexpr auto harmonicParameters = oscParameters(std::make_index_sequence<Instrument_Osc::harmonicCount>());

// Each input list has four slots; the unnamed slots stay empty strings, marking inputs the node
// never reads.
constexpr std::array<std::string_view, 4> signalInput{"signal"};
constexpr std::array<std::string_view, 4> factorInput{"factor"};
constexpr std::array<std::string_view, 4> amplitudeInput{"amplitude"};
constexpr std::array<std::string_view, 4> termInputs{"term", "term", "term", "term"};
constexpr std::array<std::string_view, 4> oscInputs{"amplitude", "frequency"};
constexpr int oscEntries = Instrument_Osc::harmonicCount + 1;

// Listed in type-code order starting from 1, because findNodeKind finds a kind at index code - 1.
// The two sum kinds share one parameter list, and so do the four oscillators.
constexpr std::array<NodeKind, TypeCode::highest> kinds{{
    KIND(TypeCode::adsr, "adsr", signalInput, 5, 0, adsrParameters),
    KIND(TypeCode::pitch, "pitch", factorInput, 0, 0, {}),
    KIND(TypeCode::sum, "sum", termInputs, 1, 0, sumParameters),
    KIND(TypeCode::sumAlt, "sum4", termInputs, 1, 0, sumParameters),
    KIND(TypeCode::amplify, "amplify", signalInput, 1, 0, amplifyParameters),
    KIND(TypeCode::interp, "interp", signalInput, 1, Instrument_Interp::pointCount, pointParameters),
    KIND(TypeCode::sine, "osc sine", oscInputs, 1, oscEntries, harmonicParameters),
    KIND(TypeCode::saw, "osc saw", oscInputs, 1, oscEntries, harmonicParameters),
    KIND(TypeCode::triangle, "osc triangle", oscInputs, 1, oscEntries, harmonicParameters),
    KIND(TypeCode::square, "osc square", oscInputs, 1, oscEntries, harmonicParameters),
    KIND(TypeCode::noise, "noise", amplitudeInput, 1, 0, noiseParameters),
}};

}  // namespace

std::span<const NodeKind> nodeKinds()
{
    return kinds;
}

const NodeKind* findNodeKind(std::uint32_t typeCode)
{
    // Code 0 would wrap to a huge index after the unsigned subtraction, so it is refused along
    // with codes past the table; code 1 gives kinds[0].
    if (typeCode == 0 || typeCode > kinds.size()) {
        return nullptr;
    }
    return &kinds[typeCode - 1];
}
