#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/node_kinds.h"
#include "song/song.h"
#include "song/song_records.h"

// Cursor over a song block. A read beyond the end yields 0 and sets
// `failed`, which stays set; the reader never stops early.
struct SongReader {
    SongReader(const std::uint8_t* block, std::uint32_t length) : source(block), sourceLength(length) {}

    std::uint8_t readByte();
    std::uint32_t readU32();
    float readF32();

    const std::uint8_t* source;
    std::uint32_t sourceLength;
    std::uint32_t position = 0;
    bool failed = false;
};

// The presence mask in front of a node's optional values: one bit per
// entry; a present entry is followed by its 32-bit value, an absent one
// costs nothing and reads as 0.0.
class PresenceMask {
public:
    static constexpr std::uint32_t maxEntries = 16;

    // Reads the (entryCount + 7) / 8 mask bytes.
    PresenceMask(SongReader& reader, std::uint32_t entryCount);

    // The value of the entry at the cursor; moves the cursor on by one.
    float nextOptionalValue();
    // The same value as its 32 bits (0 for an absent entry).
    std::uint32_t nextOptionalBits();
    // The mask's bits of its entries.
    std::uint16_t bits() const;

private:
    SongReader& reader_;
    std::uint32_t count_;
    std::uint32_t cursor_ = 0;
    std::array<std::uint8_t, (maxEntries + 7) / 8> bytes_{};
};

// Trees deeper than this are refused; the root is level 1.
inline constexpr int maxTreeDepth = 64;

// Reads a whole song block; null when the block is cut short or holds a
// node the reader cannot follow. No partial song is ever returned.
std::unique_ptr<Song> readSong(SongReader& reader);

// The record layout, read alike by every reader of blocks: readSong, which
// builds a Song to play, and decodeBlock (song_records.h), which keeps how
// the block stores it.

// A node's parameter record as stored: the kind's always stored 32-bit
// values, then its presence mask and the present entries' values (an absent
// entry holds 0).
struct NodeWords {
    std::array<std::uint32_t, maxFixedValues> fixed{};
    std::uint16_t presence = 0;
    std::array<std::uint32_t, PresenceMask::maxEntries> optional{};
};
NodeWords readNodeWords(SongReader& reader, const NodeKind& kind);

// Reads the tree record at the reader (its root at `level`) through
// `build`, which makes what its caller keeps of it: build.create(typeCode)
// makes a node (an empty one when memory runs out), then
// build.setInput(node, index, child) and build.setWords(node, kind, words)
// fill it in. Gives an empty node for an empty input, and, setting
// `failed`, for a node that cannot be followed: an unknown type code or a
// node below level maxTreeDepth (build.refuse(typeCode, level, at) hears of
// it first), or one that could not be made.
template <class Build>
typename Build::Node readTree(SongReader& reader, Build& build, int level = 1)
{
    const std::uint32_t at = reader.position;
    const std::uint8_t typeCode = reader.readByte();
    if (typeCode == 0) {
        return {};
    }
    // An unknown code has no defined record length and a too-deep node
    // could recurse without bound: neither can be followed, so the song is
    // refused and nothing more of this record is read.
    const NodeKind* kind = findNodeKind(typeCode);
    if (kind == nullptr || level > maxTreeDepth) {
        build.refuse(typeCode, level, at);
        reader.failed = true;
        return {};
    }
    typename Build::Node node = build.create(typeCode);
    if (!node) {
        reader.failed = true;
        return {};
    }
    for (std::size_t input = 0; input < 4; ++input) {
        build.setInput(node, input, readTree(reader, build, level + 1));
    }
    build.setWords(node, *kind, readNodeWords(reader, *kind));
    return node;
}

// A cell as stored: its flags (bits 4 to 7 dropped), then the fields they
// announce; a field not stored holds 0.
CellRecord readCellRecord(SongReader& reader);

// Reads a track's row mask for `rowCount` rows, then calls
// readStored(row) for each row it stores, in row order.
template <class ReadStored>
void readStoredRows(SongReader& reader, std::size_t rowCount, ReadStored&& readStored)
{
    std::array<std::uint8_t, 32> rowMask{};
    for (std::size_t i = 0; i < (rowCount + 7) / 8; ++i) {
        rowMask[i] = reader.readByte();
    }
    for (std::size_t row = 0; row < rowCount; ++row) {
        if ((rowMask[row / 8] >> (row % 8) & 1) != 0) {
            readStored(row);
        }
    }
}

// What a song block stores after its instruments and patterns, and where
// each of its parts starts.
struct SongTail {
    std::vector<std::uint8_t> order;
    std::uint16_t tempo = 0;
    std::uint8_t masterVolume = 0;
    std::uint32_t orderAt = 0;  // the order length byte
    std::uint32_t tempoAt = 0;
    std::uint32_t end = 0;  // bytes the song takes, without any trailing bytes
};

// Walks a song block in its stored order, the one walk every reader of
// blocks takes: readInstrument() once for each instrument and
// readPattern() once for each pattern, each reading its record at the
// reader; then the order list, tempo and master volume, returned.
template <class ReadInstrument, class ReadPattern>
SongTail readSongLayout(SongReader& reader, ReadInstrument&& readInstrument, ReadPattern&& readPattern)
{
    const std::uint8_t instrumentCount = reader.readByte();
    for (int i = 0; i < instrumentCount; ++i) {
        readInstrument();
    }
    const std::uint8_t patternCount = reader.readByte();
    for (int i = 0; i < patternCount; ++i) {
        readPattern();
    }
    SongTail tail;
    tail.orderAt = reader.position;
    tail.order.resize(reader.readByte());
    for (std::uint8_t& entry : tail.order) {
        entry = reader.readByte();
    }
    tail.tempoAt = reader.position;
    const std::uint8_t tempoLow = reader.readByte();
    const std::uint8_t tempoHigh = reader.readByte();
    tail.tempo = static_cast<std::uint16_t>(tempoLow + 256 * tempoHigh);
    tail.masterVolume = reader.readByte();
    tail.end = reader.position;
    return tail;
}

// The record readers readSong is made of. readInstrument gives null for an
// empty node, and also (setting `failed`) for an unknown type code or a
// node below level maxTreeDepth.
InstrumentTree readInstrument(SongReader& reader, int level = 1);
std::unique_ptr<Pattern> readPattern(SongReader& reader);
void readTrack(SongReader& reader, std::vector<PatternCell>& track);
PatternCell readCell(SongReader& reader);
