#include "song/song_difference.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "song/song_limits.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

// Bit for bit: NaNs of one pattern are alike, +0 and -0 are not.
template <class T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The parameters the song block gives each kind; running state is set by
// reset and plays no part.
bool sameParameters(const Instrument& a, const Instrument& b)
{
    switch (a.typeCode) {
    case TypeCode::adsr: {
        const auto& x = static_cast<const Instrument_ADSR&>(a);
        const auto& y = static_cast<const Instrument_ADSR&>(b);
        return x.attack == y.attack && x.decay == y.decay && sameBits(x.sustain, y.sustain) &&
               x.release == y.release && x.gateLength == y.gateLength;
    }
    case TypeCode::sum:
    case TypeCode::sumAlt:
        return sameBits(static_cast<const Instrument_Sum&>(a).gain, static_cast<const Instrument_Sum&>(b).gain);
    case TypeCode::amplify:
        return sameBits(static_cast<const Instrument_Amplify&>(a).gain, static_cast<const Instrument_Amplify&>(b).gain);
    case TypeCode::interp: {
        const auto& x = static_cast<const Instrument_Interp&>(a);
        const auto& y = static_cast<const Instrument_Interp&>(b);
        return x.duration == y.duration && sameBits(x.points, y.points);
    }
    case TypeCode::sine:
    case TypeCode::saw:
    case TypeCode::triangle:
    case TypeCode::square: {
        const auto& x = static_cast<const Instrument_Osc&>(a);
        const auto& y = static_cast<const Instrument_Osc&>(b);
        return sameBits(x.harmonics, y.harmonics) && sameBits(x.baseFrequency, y.baseFrequency) &&
               sameBits(x.startPhase, y.startPhase);
    }
    case TypeCode::noise:
        return sameBits(static_cast<const Instrument_Noise&>(a).amplitude,
                        static_cast<const Instrument_Noise&>(b).amplitude);
    default:
        return true;  // Pitch, and kinds outside the song format: nothing to set
    }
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

// Walks the rows of a song in playing order.
class RowWalk {
public:
    explicit RowWalk(const Song& song) : song_(song) {}

    bool done() const { return entry_ >= song_.orderLength; }
    const PatternCell& cell(int channel) const
    {
        return pattern().tracks[static_cast<std::size_t>(channel)][row_];
    }
    void next()
    {
        if (++row_ >= pattern().rowCount) {
            row_ = 0;
            ++entry_;
        }
    }

private:
    const Pattern& pattern() const { return *song_.patterns[song_.order[entry_]]; }

    const Song& song_;
    std::uint32_t entry_ = 0;
    std::uint32_t row_ = 0;
};

}  // namespace

bool sameInstrumentTree(const Instrument* a, const Instrument* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (a->typeCode != b->typeCode || !sameParameters(*a, *b)) {
        return false;
    }
    for (std::size_t i = 0; i < a->inputs.size(); ++i) {
        if (!sameInstrumentTree(a->inputs[i], b->inputs[i])) {
            return false;
        }
    }
    return true;
}

std::uint32_t rowsRenderedAlike(const Song& original, const Song& edited)
{
    if (samplesPerTickAt(original.tempo) != samplesPerTickAt(edited.tempo)) {
        return 0;
    }
    // A note starts on a changed instrument where the two trees differ, or
    // where one song has a tree and the other none (a cut there).
    std::array<bool, 256> changed{};
    for (int number = 1; number < 256; ++number) {
        changed[static_cast<std::size_t>(number)] =
            !sameInstrumentTree(prototype(original, number), prototype(edited, number));
    }
    std::uint32_t rows = 0;
    for (RowWalk a(original), b(edited); !a.done() && !b.done(); a.next(), b.next(), ++rows) {
        for (int channel = 0; channel < channelCount; ++channel) {
            const PatternCell& cell = b.cell(channel);
            if (!sameCell(a.cell(channel), cell) || (cell.note > 2 && changed[cell.instrumentNumber])) {
                return rows;
            }
        }
    }
    return rows;
}
