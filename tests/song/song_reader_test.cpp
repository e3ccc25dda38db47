// The song reader: byte primitives, record readers and the edge cases of
// the block format.

#include <gtest/gtest.h>

#include <bit>

#include "song/song_reader.h"
#include "support/block_builder.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

// Reads the whole block as one song and returns null when the reader refuses it.
std::unique_ptr<Song> read(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

// A song with no instruments around one pattern record.
BlockBuilder withPattern(BlockBuilder pattern)
{
    BlockBuilder block;
    // No instruments and one pattern, then the given pattern's bytes unchanged.
    block.count(0).count(1);
    for (std::uint8_t b : pattern.bytes()) {
        block.byte(b);
    }
    // The tail gives an order list of {0}, tempo 125 and master volume 255. The tests check the
    // tempo of 125 to see that the pattern record used exactly its own bytes.
    return block.tail({0}, 125, 255);
}

// The float is compared bit for bit through bit_cast, so the value must come back exact. Two
// 4-byte reads leave the position at 8.
TEST(SongReaderPrimitives, ReadsLittleEndianAndFloatBits)
{
    const auto block = BlockBuilder().u32(0x11223344).f32(-2.5f).bytes();
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_EQ(reader.readU32(), 0x11223344u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(reader.readF32()), std::bit_cast<std::uint32_t>(-2.5f));
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(reader.position, 8u);
}

// Only one byte is left for readU32; it lands in the lowest byte of the result and the rest read
// as 0. The position stops at the block's end rather than moving past it, and failed stays set, so
// later reads return 0.
TEST(SongReaderPrimitives, ReadBeyondEndYieldsZeroSetsFailedAndKeepsPosition)
{
    const auto block = BlockBuilder().byte(0xaa).byte(0xbb).bytes();
    SongReader reader(block.data(), 2);
    reader.readByte();
    // Two bytes left of a u32: they stay in the low half, the rest are 0.
    EXPECT_EQ(reader.readU32(), 0xbbu);
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(reader.position, 2u);
    EXPECT_EQ(reader.readByte(), 0);
    EXPECT_TRUE(reader.failed);
}

// Present values are read one after another in bit order, and absent entries give 0. The position
// of 10 is the 2 mask bytes plus two 4-byte floats, so the trailing 0x77 is never reached.
TEST(SongReaderPrimitives, PresenceMaskReadsOnlyPresentEntries)
{
    // Entries 1 and 9 present.
    const auto block = BlockBuilder().mask16(0x0202).f32(1.5f).f32(-3.0f).byte(0x77).bytes();
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    PresenceMask mask(reader, 16);
    std::vector<float> values;
    for (int i = 0; i < 16; ++i) {
        values.push_back(mask.nextOptionalValue());
    }
    EXPECT_EQ(values[1], 1.5f);
    EXPECT_EQ(values[9], -3.0f);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[15], 0.0f);
    EXPECT_EQ(reader.position, 10u);
    EXPECT_FALSE(reader.failed);
}

TEST(SongReader, EmptyBlockFails)
{
    EXPECT_EQ(read({}), nullptr);
}

// Zero instruments, one pattern of 1 row with track mask 0 (no cells), then the tail. The master
// volume must be the block's last byte that is read.
TEST(SongReader, MinimalSongEndingExactlyAtMasterVolume)
{
    const auto block = BlockBuilder().count(0).count(1).byte(1).byte(0).tail({0}, 100, 80).bytes();
    auto song = read(block);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patternCount, 1);
    EXPECT_EQ(song->patterns[0]->rowCount, 1);
    EXPECT_EQ(song->orderLength, 1);
    EXPECT_EQ(song->tempo, 100);
    EXPECT_EQ(song->masterVolume, 80);

    // One byte short fails; extra bytes after the master volume are ignored.
    auto shortBlock = block;
    shortBlock.pop_back();
    EXPECT_EQ(read(shortBlock), nullptr);
    auto longBlock = block;
    longBlock.insert(longBlock.end(), {1, 2, 3});
    EXPECT_NE(read(longBlock), nullptr);
}

// The counts are the instruments, the patterns and the order list. The tempo bytes 0x00, 0x01 read
// as 256, followed by a master volume of 0.
TEST(SongReader, TempoIsLowByteFirst)
{
    const auto block = BlockBuilder().count(0).count(0).count(0).byte(0x00).byte(0x01).byte(0).bytes();
    auto song = read(block);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->tempo, 256);
}

// The block claims two instruments, but the ADSR stops after its attack.
TEST(SongReader, TruncationInsideATreeFails)
{
    // An Amplify whose input 0 is an ADSR, cut in the ADSR's parameters.
    auto block = BlockBuilder().count(2).node(TypeCode::amplify).leaf(TypeCode::adsr).u32(552).bytes();
    EXPECT_EQ(read(block), nullptr);

    // The same through readInstrument: the rest of the tree reads as empty.
    SongReader reader(block.data() + 1, static_cast<std::uint32_t>(block.size() - 1));
    InstrumentTree root = readInstrument(reader);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(reader.failed);
    auto* adsr = static_cast<Instrument_ADSR*>(root->inputs[0]);
    ASSERT_NE(adsr, nullptr);
    // The attack was read whole; decay comes from a failed read and is 0, and the root's later
    // inputs are never built.
    EXPECT_EQ(adsr->attack, 552u);
    EXPECT_EQ(adsr->decay, 0u);
    EXPECT_EQ(root->inputs[1], nullptr);
}

// The first instrument is the one-byte empty entry and becomes null; the second is a Noise leaf
// followed by its amplitude.
TEST(SongReader, EmptyInstrumentEntryCostsOneByte)
{
    const auto block = BlockBuilder()
                           .count(2)
                           .emptyNode()
                           .leaf(TypeCode::noise)
                           .f32(0.25f)
                           .count(1)
                           .byte(1)
                           .byte(0)
                           .tail({0}, 125, 255)
                           .bytes();
    auto song = read(block);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->instrumentCount, 2);
    EXPECT_EQ(song->instruments[0], nullptr);
    ASSERT_NE(song->instruments[1], nullptr);
    EXPECT_EQ(song->instruments[1]->typeCode, TypeCode::noise);
    EXPECT_EQ(static_cast<Instrument_Noise&>(*song->instruments[1]).amplitude, 0.25f);
}

// A node's four inputs come before its own parameters: the Sum's gain of 0.75 follows its inputs,
// and the oscillator's 440 follows its pitch input. The ADSR takes attack, decay, sustain, release
// and gate length. Interp mask 0x8001 stores points 0 and 15. Osc mask 0x0003 stores the start
// phase and then harmonic 0.
TEST(SongReader, StoresEachKindsParameters)
{
    // Sum(code 4) of ADSR, Interp and a square Osc with a Pitch on input 1.
    const auto block = BlockBuilder()
                           .count(1)
                           .node(TypeCode::sumAlt)
                           .leaf(TypeCode::adsr).u32(552).u32(3308).f32(0.95625f).u32(39414).u32(5405)
                           .leaf(TypeCode::interp).u32(100).mask16(0x8001).f32(0.5f).f32(-1.0f)
                           .node(TypeCode::square).emptyNode().leaf(TypeCode::pitch).repeat(0, 2)
                               .f32(440.0f).mask16(0x0003).f32(0.125f).f32(1.0f)
                           .emptyNode()
                           .f32(0.75f)
                           .count(0)
                           .tail({}, 1, 1)
                           .bytes();
    auto song = read(block);
    ASSERT_NE(song, nullptr);
    auto& sum = static_cast<Instrument_Sum&>(*song->instruments[0]);
    EXPECT_EQ(sum.typeCode, TypeCode::sumAlt);
    EXPECT_EQ(sum.gain, 0.75f);
    auto& adsr = static_cast<Instrument_ADSR&>(*sum.inputs[0]);
    EXPECT_EQ(adsr.attack, 552u);
    EXPECT_EQ(adsr.decay, 3308u);
    EXPECT_EQ(adsr.sustain, 0.95625f);
    EXPECT_EQ(adsr.release, 39414u);
    EXPECT_EQ(adsr.gateLength, 5405u);
    auto& interp = static_cast<Instrument_Interp&>(*sum.inputs[1]);
    EXPECT_EQ(interp.duration, 100u);
    EXPECT_EQ(interp.points[0], 0.5f);
    EXPECT_EQ(interp.points[15], -1.0f);
    EXPECT_EQ(interp.points[7], 0.0f);
    auto& osc = static_cast<Instrument_Osc&>(*sum.inputs[2]);
    EXPECT_EQ(osc.typeCode, TypeCode::square);
    EXPECT_EQ(osc.baseFrequency, 440.0f);
    EXPECT_EQ(osc.startPhase, 0.125f);
    EXPECT_EQ(osc.harmonics[0], 1.0f);
    EXPECT_EQ(osc.harmonics[1], 0.0f);
    ASSERT_NE(osc.inputs[1], nullptr);
    EXPECT_EQ(osc.inputs[1]->typeCode, TypeCode::pitch);
    EXPECT_EQ(sum.inputs[3], nullptr);
}

// length is the number of bytes a lone record must use, counted from its type code.
struct RecordLength {
    const char* name;
    BlockBuilder record;
    std::uint32_t length;
};

// A leaf takes 5 bytes, its type code and one byte for each of four empty inputs. Interp then
// takes a 4-byte duration and a 2-byte mask, plus one 4-byte float per set bit, so 64 bytes when
// all 16 bits are set. Osc takes a 4-byte frequency and a 2-byte mask.
TEST(SongReader, OptionalValueRecordLengths)
{
    const RecordLength cases[] = {
        {"Interp mask 00 00", BlockBuilder().leaf(TypeCode::interp).u32(9).mask16(0x0000), 5 + 6},
        {"Interp mask ff ff", BlockBuilder().leaf(TypeCode::interp).u32(9).mask16(0xffff).repeat(0x3f, 64), 5 + 70},
        // Bit 15 of an Osc mask names no entry: nothing is read for it.
        {"Osc mask 00 80", BlockBuilder().leaf(TypeCode::sine).f32(440).mask16(0x8000), 5 + 6},
    };
    for (const auto& c : cases) {
        auto bytes = c.record.bytes();
        // Shows the reader stops at the record's end rather than reading on.
        bytes.push_back(0xee);  // must stay unread
        SongReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        InstrumentTree node = readInstrument(reader);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(reader.position, c.length) << c.name;
        EXPECT_FALSE(reader.failed) << c.name;
    }
}

// The points must be bitwise zero, so an absent entry may not read as -0.0.
TEST(SongReader, InterpMaskNoneGivesZeroPoints)
{
    const auto bytes = BlockBuilder().leaf(TypeCode::interp).u32(9).mask16(0).bytes();
    SongReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    InstrumentTree node = readInstrument(reader);
    for (float point : static_cast<Instrument_Interp&>(*node).points) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(point), 0u);
    }
}

// The song as a whole is refused, and readInstrument alone returns null with failed set after
// reading only the type code.
TEST(SongReader, UnknownTypeCodeRefusesTheSong)
{
    for (int code : {12, 200, 255}) {
        const auto block = BlockBuilder().count(1).leaf(static_cast<std::uint32_t>(code)).count(0).tail({}, 1, 1).bytes();
        EXPECT_EQ(read(block), nullptr) << code;
        SongReader reader(block.data() + 1, static_cast<std::uint32_t>(block.size() - 1));
        EXPECT_EQ(readInstrument(reader), nullptr);
        EXPECT_TRUE(reader.failed);
        EXPECT_EQ(reader.position, 1u) << "nothing after the type code is read";
    }
}

// A chain of `levels` Amplify nodes, each the input 0 of the one above.
std::vector<std::uint8_t> chainSong(int levels)
{
    // The tree is written into one instrument.
    BlockBuilder block;
    block.count(1);
    // All type codes come first, outermost first, because each node's inputs come before its own
    // parameters.
    for (int i = 0; i < levels; ++i) {
        block.node(TypeCode::amplify);
    }
    // Finishing from the deepest node upward: the deepest gets four empty inputs and a gain of 1;
    // each node above gets empty inputs 1 to 3 after its finished input 0, then its gain.
    for (int i = 0; i < levels; ++i) {
        block.repeat(0, i == 0 ? 4 : 3).f32(1.0f);  // the deepest node's four inputs, else inputs 1 to 3
    }
    // No patterns and an empty order list, then tempo 1 and volume 1.
    return block.count(0).tail({}, 1, 1).bytes();
}

// 64 nested levels are read, and 65 refuse the whole song.
TEST(SongReader, TreesAreAtMost64LevelsDeep)
{
    EXPECT_NE(read(chainSong(64)), nullptr);
    EXPECT_EQ(read(chainSong(65)), nullptr);
}

TEST(SongReaderPatterns, ZeroRowPatternWithAllTracksCostsTwoBytes)
{
    // 0 rows with track mask 0xff: each of the 8 tracks is present but has no row mask and no
    // cells.
    auto song = read(withPattern(BlockBuilder().byte(0).byte(0xff)).bytes());
    ASSERT_NE(song, nullptr);
    const Pattern& pattern = *song->patterns[0];
    EXPECT_EQ(pattern.rowCount, 0);
    for (const auto& track : pattern.tracks) {
        EXPECT_TRUE(track.empty());
    }
    EXPECT_EQ(song->tempo, 125) << "the order list follows right after the two bytes";
}

// A row mask has one bit per row, low bit first: 255 rows need 32 bytes, and row 254 = 31 × 8 + 6.
// Flag 1 on the cell means a note follows.
TEST(SongReaderPatterns, RowMasksOf255And9Rows)
{
    // 255 rows: a 32-byte mask; only row 254 (bit 6 of byte 31) present.
    auto mask255 = BlockBuilder().byte(255).byte(0x01).repeat(0, 31).byte(0x40).cell(1, {60});
    auto song = read(withPattern(mask255).bytes());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->patterns[0]->tracks[0][254].note, 60);
    EXPECT_EQ(song->patterns[0]->tracks[0][253].note, 0);

    // 9 rows: a 2-byte mask; row 8 is bit 0 of the second byte; track 7 only.
    auto mask9 = BlockBuilder().byte(9).byte(0x80).byte(0x01).byte(0x01).cell(1, {40}).cell(1, {41});
    song = read(withPattern(mask9).bytes());
    ASSERT_NE(song, nullptr);
    const auto& track = song->patterns[0]->tracks[7];
    ASSERT_EQ(track.size(), 9u);
    EXPECT_EQ(track[0].note, 40);
    EXPECT_EQ(track[8].note, 41);
    EXPECT_EQ(song->patterns[0]->tracks[0][8].note, 0);
}

// Flag bits 0 to 3 mark the note, the instrument, the first effect and the second effect; 0x0b
// sets bits 0, 1 and 3. An effect is a letter byte followed by a parameter byte split into
// nibbles, 0xab giving 10 and 11.
TEST(SongReaderPatterns, CellFields)
{
    struct Case {
        const char* name;
        BlockBuilder cell;
        PatternCell expected;
    };
    const Case cases[] = {
        {"high flag bits read nothing", BlockBuilder().cell(0xf0), PatternCell{}},
        {"note and instrument", BlockBuilder().cell(0x03, {40, 1}), PatternCell{40, 1, {}}},
        {"parameter byte splits into nibbles", BlockBuilder().cell(0x04, {'V', 0xab}),
         PatternCell{0, 0, {EffectCommand{'V', 10, 11}, EffectCommand{}}}},
        {"second effect alone", BlockBuilder().cell(0x0b, {72, 3, 'S', 0x29}),
         PatternCell{72, 3, {EffectCommand{}, EffectCommand{'S', 2, 9}}}},
    };
    for (const auto& c : cases) {
        // One row, track mask 0x01 and row mask 0x01, so exactly one cell in track 0, row 0.
        auto pattern = BlockBuilder().byte(1).byte(0x01).byte(0x01);
        for (std::uint8_t b : c.cell.bytes()) {
            pattern.byte(b);
        }
        auto song = read(withPattern(pattern).bytes());
        ASSERT_NE(song, nullptr) << c.name;
        const PatternCell& cell = song->patterns[0]->tracks[0][0];
        EXPECT_EQ(cell.note, c.expected.note) << c.name;
        EXPECT_EQ(cell.instrumentNumber, c.expected.instrumentNumber) << c.name;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(cell.effects[slot].command, c.expected.effects[slot].command) << c.name;
            EXPECT_EQ(cell.effects[slot].paramHigh, c.expected.effects[slot].paramHigh) << c.name;
            EXPECT_EQ(cell.effects[slot].paramLow, c.expected.effects[slot].paramLow) << c.name;
        }
        EXPECT_EQ(song->tempo, 125) << c.name << ": the cell must use exactly its bytes";
    }
}

}  // namespace
