// Whether two resume points hold the same state, bit for bit: the test that
// lets an edited song's render take up the points of the song before it.

#include "sequencer/resume_point.h"
#include "song/song_difference.h"
#include "synth/running_state.h"
#include "synth/same_bits.h"

namespace {

// Which of the state's own effects a slot holds: 1 to 7, 0 for none.
int effectIn(const PlayEffect* slot, const NoteState& state)
{
    // Each state's effects sit at its own addresses, so two points never share slot pointers; a
    // slot is instead reduced to which of its own state's effects it designates, with index 0
    // standing for an empty slot.
    const PlayEffect* const effects[] = {nullptr,
                                         &state.volumeEffect,
                                         &state.vibraEffect,
                                         &state.panEffect,
                                         &state.tremoloEffect,
                                         &state.c64Effect,
                                         &state.slideEffect,
                                         &state.fadeEffect};
    for (int i = 0; i < 8; ++i) {
        if (slot == effects[i]) {
            return i;
        }
    }
    return -1;  // another state's: never in a point
}

bool sameEffects(const NoteState& a, const NoteState& b)
{
    const C64& x = a.c64Effect;
    const C64& y = b.c64Effect;
    // Float fields go through sameBits rather than ==, keeping the bit-for-bit promise of
    // ResumePoint::sameState. Vibra is checked through its own sameState, so its kept sine counts
    // as well.
    return sameBits(a.volumeEffect.level, b.volumeEffect.level) && a.vibraEffect.sameState(b.vibraEffect) &&
           sameBits(a.panEffect.angle, b.panEffect.angle) &&
           a.tremoloEffect.period == b.tremoloEffect.period &&
           a.tremoloEffect.countdown == b.tremoloEffect.countdown && x.countdown == y.countdown &&
           x.baseNote == y.baseNote && x.interval1 == y.interval1 && x.interval2 == y.interval2 &&
           x.step == y.step && sameBits(a.slideEffect.target, b.slideEffect.target) &&
           sameBits(a.slideEffect.speed, b.slideEffect.speed) && sameBits(a.fadeEffect.target, b.fadeEffect.target) &&
           sameBits(a.fadeEffect.speed, b.fadeEffect.speed);
}

bool sameNoteState(const NoteState& a, const NoteState& b)
{
    // Slot by slot: if both slots hold their own vibraEffect, both give 2 and match; if one holds
    // panEffect (3) and the other is empty (0), the states differ even when every field agrees.
    for (std::size_t slot = 0; slot < a.effectSlots.size(); ++slot) {
        if (effectIn(a.effectSlots[slot], a) != effectIn(b.effectSlots[slot], b)) {
            return false;
        }
    }
    return sameBits(a.pitch, b.pitch) && sameBits(a.volume, b.volume) && sameBits(a.pan, b.pan) &&
           a.retrigger == b.retrigger && sameBits(a.retriggerPitch, b.retriggerPitch) && a.released == b.released &&
           sameEffects(a, b);
}

// Parameters and running state.
bool sameVoice(const Instrument* a, const Instrument* b)
{
    // Equal parameters are not enough: two trees alike in settings can stand at different points
    // of their running state and render differently from here on.
    return sameInstrumentTree(a, b) && sameRunningState(a, b);
}

}  // namespace

bool ResumePoint::sameState(const ResumePoint& other) const
{
    // The cheap scalar checks come first, so a point at another row, sample or noise state is
    // rejected before any tree is walked.
    if (row_ != other.row_ || sample_ != other.sample_ || noise_ != other.noise_) {
        return false;
    }
    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        const Fading& x = releases_[ch];
        const Fading& y = other.releases_[ch];
        // A release voice whose fade had run out was left with a null tree and a zero count when
        // the point was taken. Two such voices therefore compare alike, whatever state they last
        // held.
        if (!sameVoice(instances_[ch].get(), other.instances_[ch].get()) || !sameNoteState(states_[ch], other.states_[ch]) ||
            x.fadeRemaining != y.fadeRemaining || !sameVoice(x.instance.get(), y.instance.get()) ||
            !sameNoteState(x.state, y.state) || mutes_[ch].muted() != other.mutes_[ch].muted() ||
            mutes_[ch].fadeRemaining() != other.mutes_[ch].fadeRemaining()) {
            return false;
        }
    }
    return true;
}
