#pragma once

// A song block as its records: like a Song, but keeping everything the
// bytes say about how it is stored (which optional values, tracks, rows and
// cell fields are present), so that it can be written back byte for byte.
// The song text is read into and written from this form.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NodeRecord {
    std::uint8_t typeCode = 0;  // 1 to 11
    std::array<std::unique_ptr<NodeRecord>, 4> inputs;  // null: empty input
    // The parameters that are always stored, as raw 32-bit words in stream
    // order (a float keeps its exact bits).
    std::vector<std::uint32_t> fixedValues;
    // Presence mask of the optional values (Interp: 16, Osc: 15 entries)
    // and the raw bits of each entry; absent entries hold 0.
    std::uint16_t presence = 0;
    std::array<std::uint32_t, 16> optionalValues{};

    // Deep: inputs are compared by what they hold.
    bool operator==(const NodeRecord& other) const;
};

struct CellRecord {
    bool present = false;  // the row is stored in its track
    std::uint8_t flags = 0;  // bit 0 note, 1 instrument, 2 and 3 effects
    std::uint8_t note = 0;
    std::uint8_t instrumentNumber = 0;
    std::array<std::uint8_t, 2> effectCommand{};
    std::array<std::uint8_t, 2> effectParameter{};

    bool operator==(const CellRecord&) const = default;
};

struct PatternRecord {
    std::uint8_t rowCount = 0;
    std::uint8_t channelMask = 0;  // bit t: track t is stored
    std::array<std::vector<CellRecord>, 8> tracks;  // rowCount cells each

    bool operator==(const PatternRecord&) const = default;
};

struct SongRecords {
    std::vector<std::unique_ptr<NodeRecord>> instruments;  // null: empty entry
    std::vector<PatternRecord> patterns;
    std::vector<std::uint8_t> order;
    std::uint16_t tempo = 0;
    std::uint8_t masterVolume = 0;

    // Deep: instrument trees are compared by what they hold.
    bool operator==(const SongRecords& other) const;
};

// Where each record starts in a block.
struct BlockOffsets {
    std::vector<std::uint32_t> instruments;
    std::vector<std::uint32_t> patterns;
    std::uint32_t order = 0;  // the order length byte
    std::uint32_t tempo = 0;
    std::uint32_t size = 0;  // bytes the song takes, without any trailing bytes
};

// Number of optional entries (0 for kinds without a presence mask) and of
// fixed 32-bit parameters of a node kind.
int optionalEntryCount(std::uint8_t typeCode);
int fixedValueCount(std::uint8_t typeCode);

// Decodes a block with the same rules as readSong. Returns false (and an
// empty `records`) when readSong would refuse the block. Bits that readSong
// ignores (cell flags bits 4 to 7, the unused 16th Osc mask bit) and bytes
// after the master volume are dropped. On failure `reason` (when given)
// says why, in a few words.
bool decodeBlock(const std::uint8_t* block, std::uint32_t length, SongRecords& records,
                 BlockOffsets* offsets = nullptr, std::string* reason = nullptr);
