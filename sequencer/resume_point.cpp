#include "sequencer/resume_point.h"

#include "sequencer/sequencer.h"
#include "synth/node_size.h"
#include "synth/random.h"

namespace {

// The effect of `to` of the kind that `effect`, one of `from`'s, is: a copied
// NoteState's slots still designate the effects of the state it was copied
// from.
PlayEffect* counterpart(PlayEffect* effect, const NoteState& from, NoteState& to)
{
    if (effect == &from.volumeEffect) return &to.volumeEffect;
    if (effect == &from.vibraEffect) return &to.vibraEffect;
    if (effect == &from.panEffect) return &to.panEffect;
    if (effect == &from.tremoloEffect) return &to.tremoloEffect;
    if (effect == &from.c64Effect) return &to.c64Effect;
    if (effect == &from.slideEffect) return &to.slideEffect;
    if (effect == &from.fadeEffect) return &to.fadeEffect;
    return nullptr;
}

// to = from, with to's slots bound to its own effects.
void copyState(const NoteState& from, NoteState& to)
{
    to = from;
    for (PlayEffect*& slot : to.effectSlots) {
        slot = counterpart(slot, from, to);
    }
}

}  // namespace

std::size_t treeBytes(const Instrument* tree)
{
    if (tree == nullptr) {
        return 0;
    }
    std::size_t bytes = nodeSize(tree->typeCode);
    for (const Instrument* child : tree->inputs) {
        bytes += treeBytes(child);
    }
    return bytes;
}

InstrumentTree ResumePoint::copyTree(const Instrument* tree)
{
    if (tree == nullptr) {
        return {};
    }
    // Not reset: the copy goes on exactly where the tree stands.
    InstrumentTree copy(tree->cloneTree());
    complete_ = complete_ && copy != nullptr;
    bytes_ += treeBytes(copy.get());
    return copy;
}

ResumePoint::ResumePoint(const Sequencer& sequencer, std::uint32_t noise)
    : row_(sequencer.renderPosition / (Sequencer::ticksPerRow * sequencer.samplesPerTick)),
      sample_(sequencer.renderPosition),
      noise_(noise),
      bytes_(sizeof(ResumePoint))
{
    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        instances_[ch] = copyTree(sequencer.instances[ch].get());
        copyState(sequencer.states[ch], states_[ch]);
        const ReleaseVoice& voice = sequencer.releaseVoices[ch];
        Fading& fading = releases_[ch];
        // A voice whose fade has run out is never sampled again: its tree
        // need not be kept.
        if (voice.fadeRemaining > 0) {
            fading.instance = copyTree(voice.instance.get());
            fading.state = voice.state;
            fading.fadeRemaining = voice.fadeRemaining;
        }
        // Nothing reads a release voice's slots.
        fading.state.effectSlots = {};
        mutes_[ch] = sequencer.mutes[ch];
    }
}

void ResumePoint::restore(Sequencer& sequencer, SongPosition position) const
{
    // Rows are added into the mix: what was rendered past the point goes.
    sequencer.clearFrom(sample_);
    const Song& song = *sequencer.song;
    sequencer.orderIndex = position.entry;
    sequencer.row = position.row;
    sequencer.currentPattern = song.patterns[song.order[position.entry]].get();
    sequencer.followOrder = true;
    sequencer.renderPosition = sample_;
    sequencer.copyPosition = sample_;

    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        sequencer.instances[ch].reset(instances_[ch] ? instances_[ch]->cloneTreeOrFail() : nullptr);
        copyState(states_[ch], sequencer.states[ch]);
        ReleaseVoice& voice = sequencer.releaseVoices[ch];
        const Fading& fading = releases_[ch];
        voice.instance.reset(fading.instance ? fading.instance->cloneTreeOrFail() : nullptr);
        voice.state = fading.state;
        voice.fadeRemaining = fading.fadeRemaining;
        sequencer.mutes[ch] = mutes_[ch];
    }
    setRandomState(noise_);
}
