/*
 * Serialises song records into one byte block: the instrument count and each instrument's node
 * tree, the pattern count and each pattern, then the order list, tempo and master volume.
 * BlockWriter appends to a single byte vector. encodeBlock notes where each part starts as it goes
 * and hands the bytes out at the end. Multibyte values are little-endian, and an absent part costs
 * a single zero byte or a clear bit.
 */
#include "song/song_writer.h"

namespace {

class BlockWriter {
public:
    void byte(std::uint8_t value) { bytes_.push_back(value); }

    // Little-endian, so 0x12345678 goes out as 78 56 34 12.
    void u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }

    // Writes in prefix order: the type code, each input's whole tree, the fixed values, then, for
    // kinds with optional entries, a two-byte presence mask and only the values whose bits are
    // set. A missing node or input is a single 0 byte.
    void node(const NodeRecord* record)
    {
        if (record == nullptr) {
            byte(0);
            return;
        }
        byte(record->typeCode);
        for (const auto& input : record->inputs) {
            node(input.get());
        }
        for (std::uint32_t value : record->fixedValues) {
            u32(value);
        }
        const int entries = optionalEntryCount(record->typeCode);
        if (entries > 0) {
            byte(static_cast<std::uint8_t>(record->presence));
            byte(static_cast<std::uint8_t>(record->presence >> 8));
            for (int j = 0; j < entries; ++j) {
                if ((record->presence >> j & 1) != 0) {
                    u32(record->optionalValues[static_cast<std::size_t>(j)]);
                }
            }
        }
    }

    // Flag bits gate each part: bit 0 the note, bit 1 the instrument, and bits 2 and 3 the two
    // effect slots as command then parameter. A cell with flags 0 is that byte alone.
    void cell(const CellRecord& record)
    {
        byte(record.flags);
        if ((record.flags & 1) != 0) {
            byte(record.note);
        }
        if ((record.flags & 2) != 0) {
            byte(record.instrumentNumber);
        }
        for (std::size_t slot = 0; slot < 2; ++slot) {
            if ((record.flags >> (2 + slot) & 1) != 0) {
                byte(record.effectCommand[slot]);
                byte(record.effectParameter[slot]);
            }
        }
    }

    // Only masked tracks are written. Each gets one presence byte per eight rows, with the low bit
    // for the first row, and then its present cells in row order; 20 rows give three mask bytes.
    // Rows past the track's stored cells count as absent.
    void pattern(const PatternRecord& record)
    {
        byte(record.rowCount);
        byte(record.channelMask);
        for (std::size_t t = 0; t < record.tracks.size(); ++t) {
            if ((record.channelMask >> t & 1) == 0) {
                continue;
            }
            const auto& track = record.tracks[t];
            for (std::size_t first = 0; first < record.rowCount; first += 8) {
                std::uint8_t mask = 0;
                for (std::size_t row = first; row < first + 8 && row < record.rowCount; ++row) {
                    if (row < track.size() && track[row].present) {
                        mask = static_cast<std::uint8_t>(mask | 1u << (row - first));
                    }
                }
                byte(mask);
            }
            for (std::size_t row = 0; row < record.rowCount && row < track.size(); ++row) {
                if (track[row].present) {
                    cell(track[row]);
                }
            }
        }
    }

    // The offset of the next byte, which encodeBlock stores as each part's start.
    std::uint32_t position() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> encodeBlock(const SongRecords& records, BlockOffsets* offsets)
{
    BlockWriter writer;
    BlockOffsets where;
    writer.byte(static_cast<std::uint8_t>(records.instruments.size()));
    for (const auto& instrument : records.instruments) {
        where.instruments.push_back(writer.position());
        writer.node(instrument.get());
    }
    writer.byte(static_cast<std::uint8_t>(records.patterns.size()));
    for (const auto& pattern : records.patterns) {
        where.patterns.push_back(writer.position());
        writer.pattern(pattern);
    }
    where.order = writer.position();
    writer.byte(static_cast<std::uint8_t>(records.order.size()));
    for (std::uint8_t entry : records.order) {
        writer.byte(entry);
    }
    where.tempo = writer.position();
    // Tempo takes two bytes, low byte first; the volume takes one.
    writer.byte(static_cast<std::uint8_t>(records.tempo));
    writer.byte(static_cast<std::uint8_t>(records.tempo >> 8));
    writer.byte(records.masterVolume);
    where.size = writer.position();
    if (offsets != nullptr) {
        *offsets = std::move(where);
    }
    return writer.take();
}
