/*
 * Turns a song held in memory into its record form: each instrument tree node by node, each
 * pattern cell by cell, plus the order, tempo and volume copied as they are. Floats are stored as
 * their bit patterns. Optional values are kept only when their bits are not all zero, and presence
 * bits, cell flags and channel masks are set to match what was stored.
 */
#pragma once

// The records of a song built in memory (SongBuilder, random_song), so that
// it can be written as a block or a song text: every value that is not 0 is
// stored, and every cell and track that holds something.

#include <bit>
#include <cstdint>
#include <memory>

#include "song/song.h"
#include "song/song_records.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace records_of {

// An optional value, stored when it is not +0.
inline void optional(NodeRecord& record, int entry, float value)
{
    // Compares bits, not values. -0.0f has its sign bit set, so it is stored, and NaN is stored
    // too; only +0.0f is left out. Entry 3 sets presence bit 8.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (bits != 0) {
        record.presence = static_cast<std::uint16_t>(record.presence | 1u << entry);
        record.optionalValues[static_cast<std::size_t>(entry)] = bits;
    }
}

// Recursive, input index for index, so a null input stays a null record at the same index; a null
// tree gives a null record.
inline std::unique_ptr<NodeRecord> node(const Instrument* tree)
{
    if (tree == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<NodeRecord>();
    record->typeCode = static_cast<std::uint8_t>(tree->typeCode);
    for (std::size_t i = 0; i < tree->inputs.size(); ++i) {
        record->inputs[i] = node(tree->inputs[i]);
    }
    auto& fixed = record->fixedValues;
    switch (tree->typeCode) {
    case TypeCode::adsr: {
        const auto& adsr = static_cast<const Instrument_ADSR&>(*tree);
        fixed = {adsr.attack, adsr.decay, std::bit_cast<std::uint32_t>(adsr.sustain), adsr.release, adsr.gateLength};
        break;
    }
    case TypeCode::sum:
    case TypeCode::sumAlt:
        fixed = {std::bit_cast<std::uint32_t>(static_cast<const Instrument_Sum&>(*tree).gain)};
        break;
    case TypeCode::amplify:
        fixed = {std::bit_cast<std::uint32_t>(static_cast<const Instrument_Amplify&>(*tree).gain)};
        break;
    case TypeCode::interp: {
        const auto& interp = static_cast<const Instrument_Interp&>(*tree);
        fixed = {interp.duration};
        for (std::size_t j = 0; j < interp.points.size(); ++j) {
            optional(*record, static_cast<int>(j), interp.points[j]);
        }
        break;
    }
    // Optional entry 0 is the start phase and entry k + 1 holds harmonics[k], so the first
    // harmonic is entry 1 and entries of zero bits stay absent.
    case TypeCode::sine:
    case TypeCode::saw:
    case TypeCode::triangle:
    case TypeCode::square: {
        const auto& osc = static_cast<const Instrument_Osc&>(*tree);
        fixed = {std::bit_cast<std::uint32_t>(osc.baseFrequency)};
        optional(*record, 0, osc.startPhase);
        for (std::size_t k = 0; k < osc.harmonics.size(); ++k) {
            optional(*record, static_cast<int>(k) + 1, osc.harmonics[k]);
        }
        break;
    }
    case TypeCode::noise:
        fixed = {std::bit_cast<std::uint32_t>(static_cast<const Instrument_Noise&>(*tree).amplitude)};
        break;
    // Pitch and any other code get a type and inputs only, with no fixed or optional values.
    default:
        break;
    }
    return record;
}

inline CellRecord cell(const PatternCell& cell)
{
    CellRecord record;
    record.note = cell.note;
    record.instrumentNumber = cell.instrumentNumber;
    // Flag bits are 1 for a note and 2 for an instrument; the loop below adds 4 and 8 for effect
    // slots 0 and 1.
    record.flags = static_cast<std::uint8_t>((cell.note != 0 ? 1 : 0) | (cell.instrumentNumber != 0 ? 2 : 0));
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const EffectCommand& effect = cell.effects[slot];
        // A slot counts if any of its three parts is set, so a command of 0 with a parameter is
        // still stored. The parameter packs the two halves, so high 3 and low 7 give 0x37.
        if (effect.command != 0 || effect.paramHigh != 0 || effect.paramLow != 0) {
            record.flags = static_cast<std::uint8_t>(record.flags | 4u << slot);
            record.effectCommand[slot] = effect.command;
            record.effectParameter[slot] = static_cast<std::uint8_t>(effect.paramHigh << 4 | effect.paramLow);
        }
    }
    record.present = record.flags != 0;
    return record;
}

}  // namespace records_of

inline SongRecords songRecordsOf(const Song& song)
{
    SongRecords records;
    for (const InstrumentTree& tree : song.instruments) {
        records.instruments.push_back(records_of::node(tree.get()));
    }
    for (const auto& pattern : song.patterns) {
        PatternRecord record;
        record.rowCount = pattern->rowCount;
        // Every row gets a record, empty ones included, so each track holds rowCount records.
        // Channel t's mask bit is set once any of its cells is present.
        for (std::size_t t = 0; t < record.tracks.size(); ++t) {
            for (std::size_t row = 0; row < pattern->rowCount; ++row) {
                record.tracks[t].push_back(records_of::cell(pattern->tracks[t][row]));
                if (record.tracks[t].back().present) {
                    record.channelMask = static_cast<std::uint8_t>(record.channelMask | 1u << t);
                }
            }
        }
        records.patterns.push_back(std::move(record));
    }
    records.order = song.order;
    records.tempo = song.tempo;
    records.masterVolume = song.masterVolume;
    return records;
}
