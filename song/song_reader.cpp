#include "song/song_reader.h"

#include "song/float_bits.h"
#include "song/node_kinds.h"

std::uint8_t SongReader::readByte()
{
    if (position < sourceLength) {
        return source[position++];
    }
    failed = true;
    return 0;
}

std::uint32_t SongReader::readU32()
{
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(readByte()) << shift;
    }
    return value;
}

float SongReader::readF32()
{
    return floatFromBits(readU32());
}

PresenceMask::PresenceMask(SongReader& reader, std::uint32_t entryCount)
    : reader_(reader), count_(entryCount)
{
    for (std::uint32_t i = 0; i < (count_ + 7) / 8; ++i) {
        bytes_[i] = reader_.readByte();
    }
}

float PresenceMask::nextOptionalValue()
{
    return floatFromBits(nextOptionalBits());
}

std::uint32_t PresenceMask::nextOptionalBits()
{
    const std::uint32_t entry = cursor_++;
    if (entry < count_ && (bytes_[entry / 8] >> (entry % 8) & 1) != 0) {
        return reader_.readU32();
    }
    return 0;
}

namespace {

// The kind's parameter record: the always stored values, then the presence
// mask and its present entries, each into the node field the kind names.
void readParameters(SongReader& reader, Instrument& node)
{
    const NodeKind* kind = findNodeKind(node.typeCode);
    if (kind == nullptr) {
        return;
    }
    for (const NodeParameter& parameter : kind->parameters) {
        if (parameter.fixedIndex >= 0) {
            parameter.store(node, reader.readU32());
        }
    }
    if (kind->optionalEntries == 0) {
        return;
    }
    PresenceMask mask(reader, static_cast<std::uint32_t>(kind->optionalEntries));
    for (const NodeParameter& parameter : kind->parameters) {
        if (parameter.optionalEntry >= 0) {
            parameter.store(node, mask.nextOptionalBits());
        }
    }
}

}  // namespace

InstrumentTree readInstrument(SongReader& reader, int level)
{
    const std::uint8_t typeCode = reader.readByte();
    if (typeCode == 0) {
        return nullptr;
    }
    // An unknown code has no defined record length and a too-deep node
    // could recurse without bound: neither can be followed, so the song is
    // refused and nothing more of this record is read.
    if (typeCode > TypeCode::highest || level > maxTreeDepth) {
        reader.failed = true;
        return nullptr;
    }
    InstrumentTree node(createInstrument(typeCode));
    if (!node) {
        reader.failed = true;  // out of memory
        return nullptr;
    }
    for (Instrument*& input : node->inputs) {
        input = readInstrument(reader, level + 1).release();
    }
    readParameters(reader, *node);
    return node;
}

PatternCell readCell(SongReader& reader)
{
    PatternCell cell;
    const std::uint8_t flags = reader.readByte();
    if ((flags & 1) != 0) {
        cell.note = reader.readByte();
    }
    if ((flags & 2) != 0) {
        cell.instrumentNumber = reader.readByte();
    }
    for (int slot = 0; slot < 2; ++slot) {
        if ((flags >> (2 + slot) & 1) == 0) {
            continue;
        }
        EffectCommand& effect = cell.effects[static_cast<std::size_t>(slot)];
        effect.command = reader.readByte();
        const std::uint8_t parameter = reader.readByte();
        effect.paramHigh = static_cast<std::uint8_t>(parameter >> 4);
        effect.paramLow = static_cast<std::uint8_t>(parameter & 15);
    }
    return cell;
}

void readTrack(SongReader& reader, std::vector<PatternCell>& track)
{
    std::array<std::uint8_t, 32> rowMask{};
    const std::size_t rowCount = track.size();
    for (std::size_t i = 0; i < (rowCount + 7) / 8; ++i) {
        rowMask[i] = reader.readByte();
    }
    for (std::size_t row = 0; row < rowCount; ++row) {
        track[row] = (rowMask[row / 8] >> (row % 8) & 1) != 0 ? readCell(reader) : PatternCell{};
    }
}

std::unique_ptr<Pattern> readPattern(SongReader& reader)
{
    auto pattern = std::make_unique<Pattern>(reader.readByte());
    const std::uint8_t channelMask = reader.readByte();
    for (int t = 0; t < channelCount; ++t) {
        if ((channelMask >> t & 1) != 0) {
            readTrack(reader, pattern->tracks[static_cast<std::size_t>(t)]);
        }
    }
    return pattern;
}

std::unique_ptr<Song> readSong(SongReader& reader)
{
    auto song = std::make_unique<Song>();

    song->instrumentCount = reader.readByte();
    song->instruments.reserve(song->instrumentCount);
    for (int i = 0; i < song->instrumentCount; ++i) {
        song->instruments.push_back(readInstrument(reader));
    }

    song->patternCount = reader.readByte();
    song->patterns.reserve(song->patternCount);
    for (int i = 0; i < song->patternCount; ++i) {
        song->patterns.push_back(readPattern(reader));
    }

    song->orderLength = reader.readByte();
    song->order.resize(song->orderLength);
    for (std::uint8_t& entry : song->order) {
        entry = reader.readByte();
    }

    const std::uint8_t tempoLow = reader.readByte();
    const std::uint8_t tempoHigh = reader.readByte();
    song->tempo = static_cast<std::uint16_t>(tempoLow + 256 * tempoHigh);
    song->masterVolume = reader.readByte();

    if (reader.failed) {
        return nullptr;  // destroying the song releases its trees and patterns
    }
    return song;
}
