/*
 * Turns a song block into SongRecords that keep how each part is stored, and compares such records
 * by content. decodeBlock walks the block through the same readSongLayout and readTree as
 * readSong. It builds NodeRecord trees through RecordBuild and PatternRecords through
 * decodePattern, noting where each record starts. Results go into locals and reach the caller only
 * after the whole walk succeeds.
 */
#include "song/song_records.h"

#include <algorithm>

#include "song/node_kinds.h"
#include "song/song_reader.h"
#include "synth/instrument.h"

int optionalEntryCount(std::uint8_t typeCode)
{
    // An unknown type code counts as a kind with none.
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
    // With a null pointer, a == b compares the pointers, which is true only when both are null.
    // Otherwise the nodes are compared deeply.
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
    // Each tree is compared through sameNode, since the vector's own == would compare only the
    // pointers.
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        if (!sameNode(instruments[i], other.instruments[i])) {
            return false;
        }
    }
    return patterns == other.patterns && order == other.order && tempo == other.tempo &&
           masterVolume == other.masterVolume;
}

namespace {

// Keeps each node's record as stored, and the first reason a tree cannot
// be followed.
struct RecordBuild {
    using Node = std::unique_ptr<NodeRecord>;

    std::string& reason;

    // make_unique throws rather than returning null, so readTree's check for a node that could not
    // be made never fires with this build.
    static Node create(std::uint8_t typeCode)
    {
        auto node = std::make_unique<NodeRecord>();
        node->typeCode = typeCode;
        return node;
    }
    void refuse(std::uint8_t typeCode, int, std::uint32_t at) const
    {
        // Only the first refusal is kept. A kind that findNodeKind knows was refused for its
        // depth.
        if (!reason.empty()) {
            return;
        }
        reason = findNodeKind(typeCode) == nullptr
                     ? "unknown node type code " + std::to_string(typeCode) + " at byte " + std::to_string(at)
                     : "instrument tree deeper than " + std::to_string(maxTreeDepth) + " levels at byte " +
                           std::to_string(at);
    }
    static void setInput(Node& node, std::size_t input, Node child) { node->inputs[input] = std::move(child); }
    static void setWords(Node& node, const NodeKind& kind, const NodeWords& words)
    {
        // Only the kind's fixedCount words are kept. All 16 optional words are copied, with absent
        // and unused entries as 0, so equal records compare alike.
        node->fixedValues.assign(words.fixed.begin(), words.fixed.begin() + kind.fixedCount);
        node->presence = words.presence;
        std::copy(words.optional.begin(), words.optional.end(), node->optionalValues.begin());
    }
};

PatternRecord decodePattern(SongReader& reader)
{
    PatternRecord pattern;
    pattern.rowCount = reader.readByte();
    pattern.channelMask = reader.readByte();
    for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
        auto& track = pattern.tracks[t];
        // Every track gets rowCount cells, stored or not, so an unstored track or row stays a
        // CellRecord with present false.
        track.assign(pattern.rowCount, CellRecord{});
        if ((pattern.channelMask >> t & 1) != 0) {
            readStoredRows(reader, track.size(), [&](std::size_t row) { track[row] = readCellRecord(reader); });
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

    SongTail tail = readSongLayout(
        reader,
        [&] {
            where.instruments.push_back(reader.position);
            RecordBuild build{why};
            result.instruments.push_back(readTree(reader, build));
        },
        [&] {
            where.patterns.push_back(reader.position);
            result.patterns.push_back(decodePattern(reader));
        });
    result.order = std::move(tail.order);
    result.tempo = tail.tempo;
    result.masterVolume = tail.masterVolume;
    where.order = tail.orderAt;
    where.tempo = tail.tempoAt;
    where.size = tail.end;

    // A refused node sets `why` before `failed` is set, so with `why` still empty the only other
    // failure is a read past the block's end. `records` is emptied and `offsets` is left
    // untouched.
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
