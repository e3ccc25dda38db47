#include "song/node_kinds.h"

#include <utility>

#include "song/float_bits.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

template <class Node, std::uint32_t Node::*field>
void storeWhole(Instrument& node, std::uint32_t bits)
{
    static_cast<Node&>(node).*field = bits;
}

template <class Node, float Node::*field>
void storeReal(Instrument& node, std::uint32_t bits)
{
    static_cast<Node&>(node).*field = floatFromBits(bits);
}

template <std::size_t k>
void storeHarmonic(Instrument& node, std::uint32_t bits)
{
    static_cast<Instrument_Osc&>(node).harmonics[k - 1] = floatFromBits(bits);
}

template <std::size_t j>
void storePoint(Instrument& node, std::uint32_t bits)
{
    static_cast<Instrument_Interp&>(node).points[j] = floatFromBits(bits);
}

constexpr ValueType whole = ValueType::whole;
constexpr ValueType real = ValueType::real;
constexpr double turn = 6.283185;

constexpr std::array<NodeParameter, 5> adsrParameters{{
    {"attack", whole, 0, -1, true, 0, 44100, "samples", &storeWhole<Instrument_ADSR, &Instrument_ADSR::attack>},
    {"decay", whole, 1, -1, true, 0, 88200, "samples", &storeWhole<Instrument_ADSR, &Instrument_ADSR::decay>},
    {"sustain", real, 2, -1, true, 0, 1, "level", &storeReal<Instrument_ADSR, &Instrument_ADSR::sustain>},
    {"release", whole, 3, -1, true, 0, 88200, "samples", &storeWhole<Instrument_ADSR, &Instrument_ADSR::release>},
    {"gate", whole, 4, -1, false, 0, 88200, "samples", &storeWhole<Instrument_ADSR, &Instrument_ADSR::gateLength>},
}};

constexpr std::array<NodeParameter, 1> sumParameters{{
    {"gain", real, 0, -1, true, 0, 2, "", &storeReal<Instrument_Sum, &Instrument_Sum::gain>},
}};

constexpr std::array<NodeParameter, 1> amplifyParameters{{
    {"gain", real, 0, -1, true, 0, 2, "", &storeReal<Instrument_Amplify, &Instrument_Amplify::gain>},
}};

constexpr std::array<NodeParameter, 1> noiseParameters{{
    {"amplitude", real, 0, -1, true, 0, 2, "", &storeReal<Instrument_Noise, &Instrument_Noise::amplitude>},
}};

constexpr std::array<std::string_view, Instrument_Interp::pointCount> pointNames{
    "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12", "p13", "p14", "p15"};

template <std::size_t... j>
constexpr std::array<NodeParameter, 1 + sizeof...(j)> interpParameters(std::index_sequence<j...>)
{
    return {{
        {"duration", whole, 0, -1, true, 0, 176400, "samples",
         &storeWhole<Instrument_Interp, &Instrument_Interp::duration>},
        {pointNames[j], real, -1, static_cast<int>(j), false, 0, 1, "level", &storePoint<j>}...,
    }};
}

constexpr std::array<std::string_view, Instrument_Osc::harmonicCount> harmonicNames{
    "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11", "h12", "h13", "h14"};

// Entry 0 of the mask is the start phase, entry k harmonic k.
template <std::size_t... k>
constexpr std::array<NodeParameter, 2 + sizeof...(k)> oscParameters(std::index_sequence<k...>)
{
    return {{
        {"freq", real, 0, -1, true, 0, 1760, "Hz", &storeReal<Instrument_Osc, &Instrument_Osc::baseFrequency>},
        {"phase", real, -1, 0, false, 0, turn, "radians", &storeReal<Instrument_Osc, &Instrument_Osc::startPhase>},
        {harmonicNames[k], real, -1, static_cast<int>(k + 1), false, 0, 1, "level", &storeHarmonic<k + 1>}...,
    }};
}

constexpr auto pointParameters = interpParameters(std::make_index_sequence<Instrument_Interp::pointCount>());
constexpr auto harmonicParameters = oscParameters(std::make_index_sequence<Instrument_Osc::harmonicCount>());

constexpr std::array<std::string_view, 4> signalInput{"signal"};
constexpr std::array<std::string_view, 4> oscInputs{"amplitude", "frequency"};
constexpr int oscEntries = Instrument_Osc::harmonicCount + 1;

constexpr std::array<NodeKind, TypeCode::highest> kinds{{
    {TypeCode::adsr, "adsr", signalInput, 5, 0, adsrParameters},
    {TypeCode::pitch, "pitch", {"factor"}, 0, 0, {}},
    {TypeCode::sum, "sum", {"term", "term", "term", "term"}, 1, 0, sumParameters},
    {TypeCode::sumAlt, "sum4", {"term", "term", "term", "term"}, 1, 0, sumParameters},
    {TypeCode::amplify, "amplify", signalInput, 1, 0, amplifyParameters},
    {TypeCode::interp, "interp", signalInput, 1, Instrument_Interp::pointCount, pointParameters},
    {TypeCode::sine, "osc sine", oscInputs, 1, oscEntries, harmonicParameters},
    {TypeCode::saw, "osc saw", oscInputs, 1, oscEntries, harmonicParameters},
    {TypeCode::triangle, "osc triangle", oscInputs, 1, oscEntries, harmonicParameters},
    {TypeCode::square, "osc square", oscInputs, 1, oscEntries, harmonicParameters},
    {TypeCode::noise, "noise", {"amplitude"}, 1, 0, noiseParameters},
}};

}  // namespace

std::span<const NodeKind> nodeKinds()
{
    return kinds;
}

const NodeKind* findNodeKind(std::uint32_t typeCode)
{
    if (typeCode == 0 || typeCode > kinds.size()) {
        return nullptr;
    }
    return &kinds[typeCode - 1];
}
