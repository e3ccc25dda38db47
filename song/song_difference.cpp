#include "song/song_difference.h"

#include <algorithm>
#include <array>

#include "song/node_kinds.h"
#include "song/song_limits.h"
#include "song/song_position.h"
#include "synth/same_trees.h"

namespace {

// The parameters the song block gives each kind; running state is set by
// reset and plays no part. Kinds outside the song format have none.
bool sameParameters(const Instrument& a, const Instrument& b)
{
    const NodeKind* kind = findNodeKind(a.typeCode);
    return kind == nullptr ||
           std::all_of(kind->parameters.begin(), kind->parameters.end(), [&](const NodeParameter& parameter) {
               return parameter.bitsOf(a) == parameter.bitsOf(b);
           });
}

const Instrument* prototype(const Song& song, int number)
{
    if (number < 1 || number > song.instrumentCount) {
        return nullptr;
    }
    return song.instruments[static_cast<std::size_t>(number - 1)].get();
}

bool sameCell(const PatternCell& a, const PatternCell& b)
{
    if (a.note != b.note || a.instrumentNumber != b.instrumentNumber) {
        return false;
    }
    for (std::size_t slot = 0; slot < a.effects.size(); ++slot) {
        const EffectCommand& x = a.effects[slot];
        const EffectCommand& y = b.effects[slot];
        if (x.command != y.command || x.paramHigh != y.paramHigh || x.paramLow != y.paramLow) {
            return false;
        }
    }
    return true;
}

// The position of the row after `position`'s.
void nextRow(const SongTimeline& timeline, SongPosition& position)
{
    if (++position.row == timeline.rowsOf(position.entry)) {
        position.row = 0;
        ++position.entry;
    }
}

}  // namespace

bool sameInstrumentTree(const Instrument* a, const Instrument* b)
{
    return sameTrees(a, b, sameParameters);
}

std::uint32_t rowsRenderedAlike(const Song& original, const Song& edited)
{
    return DifferingRows(original, edited).next(0);
}

DifferingRows::DifferingRows(const Song& original, const Song& edited)
{
    if (samplesPerTickAt(original.tempo) != samplesPerTickAt(edited.tempo)) {
        return;  // every sample moves
    }
    // A note starts on a changed instrument where the two trees differ, or
    // where one song has a tree and the other none (a cut there).
    std::array<bool, 256> changed{};
    for (int number = 1; number < 256; ++number) {
        changed[static_cast<std::size_t>(number)] =
            !sameInstrumentTree(prototype(original, number), prototype(edited, number));
    }
    // Both order lists walked side by side, an entry's rows at a time.
    const SongTimeline a(original);
    const SongTimeline b(edited);
    end_ = std::min(a.totalRows(), b.totalRows());
    SongPosition at{};
    SongPosition bt{};
    for (std::uint32_t row = 0; row < end_; ++row) {
        const Pattern& pa = *original.patterns[a.patternOf(at.entry)];
        const Pattern& pb = *edited.patterns[b.patternOf(bt.entry)];
        for (std::size_t channel = 0; channel < channelCount; ++channel) {
            const PatternCell& cell = pb.tracks[channel][bt.row];
            if (!sameCell(pa.tracks[channel][at.row], cell) || (cell.note > 2 && changed[cell.instrumentNumber])) {
                rows_.push_back(row);
                break;
            }
        }
        nextRow(a, at);
        nextRow(b, bt);
    }
}

std::uint32_t DifferingRows::next(std::uint32_t row) const
{
    if (row >= end_) {
        return row;
    }
    const auto differing = std::lower_bound(rows_.begin(), rows_.end(), row);
    return differing == rows_.end() ? end_ : *differing;
}
