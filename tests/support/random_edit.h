/*
 * Applies one random change per call to a song held in memory: a node parameter, a whole
 * instrument tree, a pattern cell, the order list, a pattern's length, the tempo, the master
 * volume, or an added instrument. Every choice comes from one seeded Random, so a seed gives the
 * same edits for the same songs. Inserted trees and cells are copied from a donor song generated
 * once at construction. Edits that change the instrument or order vectors reset instrumentCount or
 * orderLength from the vector's size.
 */
#pragma once

// Random edits of a song, as a musician makes them between two saves: a
// parameter of one node, an instrument's whole tree, a cell, the order
// list, a pattern's length, the tempo, the master volume, an instrument
// added. New trees and cells come from another random song, so they are
// of every kind the generator makes.

#include <memory>
#include <string>
#include <vector>

#include "support/random_song.h"

namespace random_song {

class Editor {
public:
    // The edit stream is seeded from the given seed XORed with a constant, and the donor from seed
    // + 7919, so the two draw from different seeds.
    explicit Editor(std::uint32_t seed) : random_(seed ^ 0x5bd1e995u), donor_(randomSong(seed + 7919)) {}

    // Applies one edit to `song`; says what it did.
    std::string edit(Song& song)
    {
        // below(9) weights the cases: node parameters and cells each take two of the nine values
        // (about 22% each), every other kind takes one (about 11%).
        switch (random_.below(9)) {
        case 0:
        case 1:
            return editNode(song);
        case 2:
            return replaceTree(song);
        case 3:
        case 4:
            return editCell(song);
        case 5:
            return editOrder(song);
        case 6:
            return resizePattern(song);
        case 7:
            return editTempo(song);
        default:
            return editVolumeOrAddInstrument(song);
        }
    }

private:
    // Walks in pre-order: the node, then each input in index order, skipping null inputs.
    static void collect(Instrument* node, std::vector<Instrument*>& nodes)
    {
        if (node == nullptr) {
            return;
        }
        nodes.push_back(node);
        for (Instrument* child : node->inputs) {
            collect(child, nodes);
        }
    }

    // Tries each donor instrument in turn and takes a non-null one with 60% odds, returning a
    // clone so the donor keeps its own tree. With two donor trees, nothing is taken 0.4 × 0.4 =
    // 16% of the time, and the fixed saw at 330 with a Pitch input is returned.
    InstrumentTree donorTree()
    {
        for (const InstrumentTree& tree : donor_->instruments) {
            if (tree && random_.chance(60)) {
                return InstrumentTree(tree->cloneTree());
            }
        }
        return InstrumentTree(build::osc(TypeCode::saw).base(330).harmonic(1, 0.5f).in(1, build::pitch()));
    }

    PatternCell donorCell()
    {
        const Pattern& pattern = *donor_->patterns[random_.below(donor_->patternCount)];
        // Up to 20 random draws look for a cell with a note or a first-slot effect; a cell with
        // only a second-slot effect is passed over.
        for (int tries = 0; tries < 20; ++tries) {
            const PatternCell& cell =
                pattern.tracks[random_.below(channelCount)][random_.below(pattern.rowCount)];
            if (cell.note != 0 || cell.effects[0].command != 0) {
                return cell;
            }
        }
        return CellBuilder(40 + static_cast<int>(random_.below(20)), 1);
    }

    std::string editNode(Song& song)
    {
        std::vector<Instrument*> nodes;
        for (const InstrumentTree& tree : song.instruments) {
            collect(tree.get(), nodes);
        }
        // No nodes means no instruments or only empty ones, so a whole tree goes in instead;
        // replaceTree adds one when the list is empty.
        if (nodes.empty()) {
            return replaceTree(song);
        }
        Instrument& node = *nodes[random_.below(static_cast<std::uint32_t>(nodes.size()))];
        // Halves or grows by half; scaling alone leaves a zero unchanged, which is why the amplify
        // gain and noise amplitude below get an offset added.
        const float scale = random_.chance(50) ? 0.5f : 1.5f;
        switch (node.typeCode) {
        case TypeCode::adsr:
            static_cast<Instrument_ADSR&>(node).attack += 1 + random_.below(300);
            return "adsr attack";
        case TypeCode::interp:
            static_cast<Instrument_Interp&>(node).points[random_.below(16)] += 0.25f;
            return "interp point";
        case TypeCode::sum:
        case TypeCode::sumAlt:
            static_cast<Instrument_Sum&>(node).gain *= scale;
            return "sum gain";
        case TypeCode::amplify:
            static_cast<Instrument_Amplify&>(node).gain = static_cast<Instrument_Amplify&>(node).gain * scale + 0.125f;
            return "amplify gain";
        case TypeCode::noise:
            static_cast<Instrument_Noise&>(node).amplitude = static_cast<Instrument_Noise&>(node).amplitude * scale + 0.1f;
            return "noise amplitude";
        // A Pitch node has no parameter edited here, so the edit becomes a tree replacement.
        case TypeCode::pitch:
            return replaceTree(song);
        // Every type code not listed above is treated as an oscillator.
        default: {
            auto& osc = static_cast<Instrument_Osc&>(node);
            if (random_.chance(50)) {
                osc.harmonics[random_.below(14)] += 0.25f;
                return "osc harmonic";
            }
            osc.baseFrequency *= scale;
            return "osc frequency";
        }
        }
    }

    std::string replaceTree(Song& song)
    {
        if (song.instruments.empty()) {
            return addInstrument(song);
        }
        song.instruments[random_.below(song.instrumentCount)] = donorTree();
        return "tree replaced";
    }

    std::string addInstrument(Song& song)
    {
        song.instruments.push_back(donorTree());
        // Keeps the count equal to the vector's size, so later picks in replaceTree and the 255
        // check see the new entry.
        song.instrumentCount = static_cast<std::uint8_t>(song.instruments.size());
        return "instrument added";
    }

    std::string editCell(Song& song)
    {
        Pattern& pattern = *song.patterns[random_.below(song.patternCount)];
        PatternCell& cell = pattern.tracks[random_.below(channelCount)][random_.below(pattern.rowCount)];
        const std::uint32_t kind = random_.below(4);
        // A quarter of the time the cell is cleared, a quarter a note-off, and half a cell copied
        // from the donor.
        cell = kind == 0 ? PatternCell{} : kind == 1 ? PatternCell(noteOff()) : donorCell();
        return "cell";
    }

    std::string editOrder(Song& song)
    {
        // An append is blocked at 255 entries and a removal at one entry; a blocked choice falls
        // through to overwriting a random entry, so the length stays from 1 to 255.
        const std::uint32_t kind = random_.below(3);
        if (kind == 0 && song.orderLength < 255) {
            song.order.push_back(static_cast<std::uint8_t>(random_.below(song.patternCount)));
        } else if (kind == 1 && song.orderLength > 1) {
            song.order.pop_back();
        } else {
            song.order[random_.below(song.orderLength)] = static_cast<std::uint8_t>(random_.below(song.patternCount));
        }
        song.orderLength = static_cast<std::uint8_t>(song.order.size());
        return "order list";
    }

    std::string resizePattern(Song& song)
    {
        auto& slot = song.patterns[random_.below(song.patternCount)];
        // Takes a new length of 1 to 16 and copies the overlapping rows of every channel, so
        // shrinking 8 rows to 3 keeps rows 0 to 2.
        const int rows = 1 + static_cast<int>(random_.below(16));
        auto resized = std::make_unique<Pattern>(static_cast<std::uint8_t>(rows));
        for (std::size_t t = 0; t < channelCount; ++t) {
            for (int row = 0; row < rows && row < slot->rowCount; ++row) {
                resized->tracks[t][static_cast<std::size_t>(row)] = slot->tracks[t][static_cast<std::size_t>(row)];
            }
        }
        slot = std::move(resized);
        return "pattern of " + std::to_string(rows) + " rows";
    }

    // Adds one beat 70% of the time, otherwise takes the donor's tempo. With 110250 / tempo
    // samples a tick, 3000 and 3001 both give 36.
    std::string editTempo(Song& song)
    {
        // One more beat a minute often keeps the tick's length.
        song.tempo = static_cast<std::uint16_t>(random_.chance(70) ? song.tempo + 1 : donor_->tempo);
        return "tempo " + std::to_string(song.tempo);
    }

    std::string editVolumeOrAddInstrument(Song& song)
    {
        // Adds an instrument with 50% odds while the uint8 count is below 255; otherwise the
        // volume changes.
        if (random_.chance(50) && song.instrumentCount < 255) {
            return addInstrument(song);
        }
        // Adding 1 to 200 and wrapping through uint8 never gives back the old value: 250 + 10
        // gives 4.
        song.masterVolume = static_cast<std::uint8_t>(song.masterVolume + 1 + random_.below(200));
        return "master volume";
    }

    Random random_;
    std::unique_ptr<Song> donor_;
};

}  // namespace random_song
