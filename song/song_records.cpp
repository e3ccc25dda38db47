#include "song/song_records.h"

#include "song/node_kinds.h"
#include "song/song_reader.h"
#include "synth/instrument.h"

int optionalEntryCount(std::uint8_t typeCode)
{
    const NodeKind* kind = findNodeKind(typeCode);
    return kind == nullptr ? 0 : kind->optionalEntries;
}

int fixedValueCount(std::uint8_t typeCode)
{
    const NodeKind* kind = findNodeKind(typeCode);
    return kind == nullptr ? 0 : kind->fixedCount;
}

namespace {

// Both empty, or both present and equal.
bool sameNode(const std::unique_ptr<NodeRecord>& a, const std::unique_ptr<NodeRecord>& b)
{
    return a == nullptr || b == nullptr ? a == b : *a == *b;
}

}  // namespace

bool NodeRecord::operator==(const NodeRecord& other) const
{
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!sameNode(inputs[i], other.inputs[i])) {
            return false;
        }
    }
    return typeCode == other.typeCode && fixedValues == other.fixedValues && presence == other.presence &&
           optionalValues == other.optionalValues;
}

bool SongRecords::operator==(const SongRecords& other) const
{
    if (instruments.size() != other.instruments.size()) {
        return false;
    }
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        if (!sameNode(instruments[i], other.instruments[i])) {
            return false;
        }
    }
    return patterns == other.patterns && order == other.order && tempo == other.tempo &&
           masterVolume == other.masterVolume;
}

namespace {

// Mirrors readInstrument; sets `failed` when the tree cannot be followed
// and keeps the first such reason.
std::unique_ptr<NodeRecord> decodeNode(SongReader& reader, int level, std::string& reason)
{
    const std::uint32_t at = reader.position;
    const std::uint8_t typeCode = reader.readByte();
    if (typeCode == 0) {
        return nullptr;
    }
    if (typeCode > TypeCode::highest || level > maxTreeDepth) {
        if (reason.empty()) {
            reason = typeCode > TypeCode::highest
                         ? "unknown node type code " + std::to_string(typeCode) + " at byte " + std::to_string(at)
                         : "instrument tree deeper than " + std::to_string(maxTreeDepth) + " levels at byte " +
                               std::to_string(at);
        }
        reader.failed = true;
        return nullptr;
    }
    auto node = std::make_unique<NodeRecord>();
    node->typeCode = typeCode;
    for (auto& input : node->inputs) {
        input = decodeNode(reader, level + 1, reason);
    }
    for (int i = 0; i < fixedValueCount(typeCode); ++i) {
        node->fixedValues.push_back(reader.readU32());
    }
    const int entries = optionalEntryCount(typeCode);
    if (entries > 0) {
        const std::uint8_t low = reader.readByte();
        const std::uint8_t high = reader.readByte();
        node->presence = static_cast<std::uint16_t>((low | high << 8) & ((1u << entries) - 1));
        for (int j = 0; j < entries; ++j) {
            if ((node->presence >> j & 1) != 0) {
                node->optionalValues[static_cast<std::size_t>(j)] = reader.readU32();
            }
        }
    }
    return node;
}

CellRecord decodeCell(SongReader& reader)
{
    CellRecord cell;
    cell.present = true;
    cell.flags = reader.readByte() & 0x0f;
    if ((cell.flags & 1) != 0) {
        cell.note = reader.readByte();
    }
    if ((cell.flags & 2) != 0) {
        cell.instrumentNumber = reader.readByte();
    }
    for (std::size_t slot = 0; slot < 2; ++slot) {
        if ((cell.flags >> (2 + slot) & 1) != 0) {
            cell.effectCommand[slot] = reader.readByte();
            cell.effectParameter[slot] = reader.readByte();
        }
    }
    return cell;
}

PatternRecord decodePattern(SongReader& reader)
{
    PatternRecord pattern;
    pattern.rowCount = reader.readByte();
    pattern.channelMask = reader.readByte();
    for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
        auto& track = pattern.tracks[t];
        track.assign(pattern.rowCount, CellRecord{});
        if ((pattern.channelMask >> t & 1) == 0) {
            continue;
        }
        std::array<std::uint8_t, 32> rowMask{};
        for (std::size_t i = 0; i < (track.size() + 7) / 8; ++i) {
            rowMask[i] = reader.readByte();
        }
        for (std::size_t row = 0; row < track.size(); ++row) {
            if ((rowMask[row / 8] >> (row % 8) & 1) != 0) {
                track[row] = decodeCell(reader);
            }
        }
    }
    return pattern;
}

}  // namespace

bool decodeBlock(const std::uint8_t* block, std::uint32_t length, SongRecords& records, BlockOffsets* offsets,
                 std::string* reason)
{
    SongReader reader(block, length);
    std::string why;
    SongRecords result;
    BlockOffsets where;

    const std::uint8_t instrumentCount = reader.readByte();
    for (int i = 0; i < instrumentCount; ++i) {
        where.instruments.push_back(reader.position);
        result.instruments.push_back(decodeNode(reader, 1, why));
    }
    const std::uint8_t patternCount = reader.readByte();
    for (int i = 0; i < patternCount; ++i) {
        where.patterns.push_back(reader.position);
        result.patterns.push_back(decodePattern(reader));
    }
    where.order = reader.position;
    result.order.resize(reader.readByte());
    for (std::uint8_t& entry : result.order) {
        entry = reader.readByte();
    }
    where.tempo = reader.position;
    const std::uint8_t tempoLow = reader.readByte();
    const std::uint8_t tempoHigh = reader.readByte();
    result.tempo = static_cast<std::uint16_t>(tempoLow + 256 * tempoHigh);
    result.masterVolume = reader.readByte();
    where.size = reader.position;

    if (reader.failed) {
        records = SongRecords{};
        if (reason != nullptr) {
            *reason = why.empty() ? "the song block ends early (" + std::to_string(length) + " bytes)" : why;
        }
        return false;
    }
    records = std::move(result);
    if (offsets != nullptr) {
        *offsets = std::move(where);
    }
    return true;
}
