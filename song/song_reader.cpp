/*
 * Reads a song block into a playable Song through one shared SongReader, which yields zeros past
 * the block's end and sets `failed` instead of stopping. readSong hands readSongLayout one reader
 * for instruments and one for patterns, so the block is walked in its stored order. Instruments
 * are built by readTree with InstrumentBuild. Because every read goes on regardless, `failed` is
 * checked once, at the end.
 */
#include "song/song_reader.h"

#include <algorithm>

#include "song/float_bits.h"
#include "song/node_kinds.h"

std::uint8_t SongReader::readByte()
{
    // At the end the position does not move, so every later read also yields 0.
    if (position < sourceLength) {
        return source[position++];
    }
    failed = true;
    return 0;
}

std::uint32_t SongReader::readU32()
{
    std::uint32_t value = 0;
    // Little-endian: the first byte is the lowest, so bytes 01 02 03 04 give 0x04030201.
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
    // Entry i sits at bit i % 8 of byte i / 8. The cursor moves on even for an absent entry, and
    // an entry at or past count_ reads nothing and gives 0.
    if (entry < count_ && (bytes_[entry / 8] >> (entry % 8) & 1) != 0) {
        return reader_.readU32();
    }
    return 0;
}

std::uint16_t PresenceMask::bits() const
{
    const std::uint32_t all = bytes_[0] | static_cast<std::uint32_t>(bytes_[1]) << 8;
    // Only the low count_ bits are kept: with 15 entries the mask is 0x7fff, which drops the 16th
    // bit of the second byte.
    return static_cast<std::uint16_t>(all & ((1u << count_) - 1));
}

NodeWords readNodeWords(SongReader& reader, const NodeKind& kind)
{
    NodeWords words;
    for (int i = 0; i < kind.fixedCount; ++i) {
        words.fixed[static_cast<std::size_t>(i)] = reader.readU32();
    }
    if (kind.optionalEntries > 0) {
        PresenceMask mask(reader, static_cast<std::uint32_t>(kind.optionalEntries));
        words.presence = mask.bits();
        for (int j = 0; j < kind.optionalEntries; ++j) {
            words.optional[static_cast<std::size_t>(j)] = mask.nextOptionalBits();
        }
    }
    return words;
}

CellRecord readCellRecord(SongReader& reader)
{
    CellRecord cell;
    cell.present = true;
    // The flags announce fields in their stored order: note, instrument, then command and
    // parameter for effect slot 0, then for slot 1. Flags 0x05 read a note and slot 0's effect.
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

namespace {

// Builds instruments to play: each parameter into the node field its kind
// names.
struct InstrumentBuild {
    using Node = InstrumentTree;

    static Node create(std::uint8_t typeCode) { return Node(createInstrument(typeCode)); }
    static void refuse(std::uint8_t, int, std::uint32_t) {}
    // The child leaves its InstrumentTree through release and is kept as a raw pointer in the
    // parent's input.
    static void setInput(Node& node, std::size_t input, Node child) { node->inputs[input] = child.release(); }
    static void setWords(Node& node, const NodeKind& kind, const NodeWords& words)
    {
        for (const NodeParameter& parameter : kind.parameters) {
            // A parameter with a fixedIndex of 0 or more takes that always-stored word. Any other
            // takes its optional entry's word, which is 0 when absent.
            parameter.store(*node, parameter.fixedIndex >= 0
                                       ? words.fixed[static_cast<std::size_t>(parameter.fixedIndex)]
                                       : words.optional[static_cast<std::size_t>(parameter.optionalEntry)]);
        }
    }
};

}  // namespace

InstrumentTree readInstrument(SongReader& reader, int level)
{
    InstrumentBuild build;
    return readTree(reader, build, level);
}

PatternCell readCell(SongReader& reader)
{
    // A field the cell does not store reads as 0, as a PatternCell's.
    const CellRecord record = readCellRecord(reader);
    PatternCell cell;
    cell.note = record.note;
    cell.instrumentNumber = record.instrumentNumber;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        EffectCommand& effect = cell.effects[slot];
        effect.command = record.effectCommand[slot];
        // The stored parameter byte splits into nibbles: 0x4A gives paramHigh 4 and paramLow 10.
        effect.paramHigh = static_cast<std::uint8_t>(record.effectParameter[slot] >> 4);
        effect.paramLow = static_cast<std::uint8_t>(record.effectParameter[slot] & 15);
    }
    return cell;
}

void readTrack(SongReader& reader, std::vector<PatternCell>& track)
{
    // Clearing first leaves every row that the mask does not store as an empty cell.
    std::fill(track.begin(), track.end(), PatternCell{});
    readStoredRows(reader, track.size(), [&](std::size_t row) { track[row] = readCell(reader); });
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
    SongTail tail = readSongLayout(
        reader,
        [&] { song->instruments.push_back(readInstrument(reader)); },
        [&] { song->patterns.push_back(readPattern(reader)); });
    song->instrumentCount = static_cast<std::uint8_t>(song->instruments.size());
    song->patternCount = static_cast<std::uint8_t>(song->patterns.size());
    song->order = std::move(tail.order);
    song->orderLength = static_cast<std::uint8_t>(song->order.size());
    song->tempo = tail.tempo;
    song->masterVolume = tail.masterVolume;

    // The song is filled even after a failure, since every read still returns; only here is it
    // dropped.
    if (reader.failed) {
        return nullptr;  // destroying the song releases its trees and patterns
    }
    return song;
}
