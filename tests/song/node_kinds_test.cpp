// The node kind table: each parameter the text names lands in the node
// field of that name when the block is read, whatever order the values
// come in, and every kind is found by its type code and its text name.

#include "song/node_kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

// The node's fields by the names the song text gives them, read straight
// from the node classes: a table entry that stores into the wrong field,
// or reads its value from the wrong place of the block, shows here.
std::map<std::string, double> fieldsByName(const Instrument& node)
{
    std::map<std::string, double> fields;
    switch (node.typeCode) {
    case TypeCode::adsr: {
        const auto& adsr = static_cast<const Instrument_ADSR&>(node);
        fields = {{"attack", adsr.attack}, {"decay", adsr.decay}, {"sustain", adsr.sustain},
                  {"release", adsr.release}, {"gate", adsr.gateLength}};
        break;
    }
    case TypeCode::sum:
    case TypeCode::sumAlt:
        fields = {{"gain", static_cast<const Instrument_Sum&>(node).gain}};
        break;
    case TypeCode::amplify:
        fields = {{"gain", static_cast<const Instrument_Amplify&>(node).gain}};
        break;
    case TypeCode::noise:
        fields = {{"amplitude", static_cast<const Instrument_Noise&>(node).amplitude}};
        break;
    case TypeCode::interp: {
        const auto& interp = static_cast<const Instrument_Interp&>(node);
        fields["duration"] = interp.duration;
        for (int j = 0; j < Instrument_Interp::pointCount; ++j) {
            fields["p" + std::to_string(j)] = interp.points[static_cast<std::size_t>(j)];
        }
        break;
    }
    case TypeCode::pitch:
        break;
    default: {
        const auto& osc = static_cast<const Instrument_Osc&>(node);
        fields["freq"] = osc.baseFrequency;
        fields["phase"] = osc.startPhase;
        for (int k = 1; k <= Instrument_Osc::harmonicCount; ++k) {
            fields["h" + std::to_string(k)] = osc.harmonics[static_cast<std::size_t>(k - 1)];
        }
    }
    }
    return fields;
}

std::unique_ptr<Song> compileAndRead(const std::string& text)
{
    SongRecords records;
    TextError error;
    EXPECT_TRUE(parseSongText(text, records, error)) << error.line << ":" << error.column << ": " << error.message;
    const std::vector<std::uint8_t> block = encodeBlock(records);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

TEST(NodeKinds, EveryParameterLandsInItsField)
{
    for (const NodeKind& kind : nodeKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        // Distinct values, written last parameter first.
        std::map<std::string, double> expected;
        std::string written;
        for (std::size_t n = 0; n < kind.parameters.size(); ++n) {
            const NodeParameter& parameter = kind.parameters[n];
            const bool whole = parameter.type == ValueType::whole;
            const double value = whole ? 1000.0 + static_cast<double>(n) : 0.25 + static_cast<double>(n);
            expected[std::string(parameter.name)] = value;
            const std::string text = whole ? std::to_string(1000 + n) : std::to_string(value);
            written = " " + std::string(parameter.name) + "=" + text + written;
        }
        const auto song = compileAndRead("instrument 1 = " + std::string(kind.name) + written +
                                         "\npattern 0 rows=1\norder 0\ntempo 1\nvolume 1\n");
        ASSERT_NE(song, nullptr);
        const Instrument& node = *song->instruments[0];
        EXPECT_EQ(node.typeCode, kind.typeCode);
        EXPECT_EQ(fieldsByName(node), expected);
    }
}

TEST(NodeKinds, FoundByCodeAndName)
{
    EXPECT_EQ(findNodeKind(0), nullptr);
    EXPECT_EQ(findNodeKind(TypeCode::highest + 1), nullptr);
    for (std::uint32_t code = 1; code <= TypeCode::highest; ++code) {
        const NodeKind* kind = findNodeKind(code);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->typeCode, code);
        EXPECT_EQ(nodeKindText(static_cast<std::uint8_t>(code)), kind->name);
    }
}

}  // namespace
