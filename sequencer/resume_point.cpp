#include "sequencer/resume_point.h"

#include <algorithm>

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

Instrument* ResumePoint::copyTree(const Instrument* tree)
{
    if (tree == nullptr) {
        return nullptr;
    }
    // Not reset: the copy goes on exactly where the tree stands.
    Instrument* copy = tree->cloneTree();
    complete_ = complete_ && copy != nullptr;
    bytes_ += treeBytes(copy);
    return copy;
}

ResumePoint::ResumePoint(const Sequencer& sequencer, std::uint32_t noise)
    : row_(sequencer.renderPosition / (Sequencer::ticksPerRow * sequencer.samplesPerTick)),
      sample_(sequencer.renderPosition),
      noise_(noise),
      bytes_(sizeof(ResumePoint))
{
    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        instances_[ch] = copyTree(sequencer.instances[ch]);
        copyState(sequencer.states[ch], states_[ch]);
        const ReleaseVoice& voice = sequencer.releaseVoices[ch];
        Fading& fading = releases_[ch];
        // A voice whose fade has run out is never sampled again: its tree
        // need not be kept.
        if (voice.fadeRemaining > 0) {
            fading.instance = copyTree(voice.instance);
            fading.state = voice.state;
            fading.fadeRemaining = voice.fadeRemaining;
        }
        // Nothing reads a release voice's slots.
        fading.state.effectSlots = {};
        mutes_[ch] = sequencer.mutes[ch];
    }
}

ResumePoint::~ResumePoint()
{
    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        delete instances_[ch];
        delete releases_[ch].instance;
    }
}

void ResumePoint::restore(Sequencer& sequencer, SongPosition position) const
{
    // Rows are added into the mix: what was rendered past the point goes.
    if (sequencer.renderPosition > sample_) {
        std::fill(sequencer.mixBuffer.begin() + sample_, sequencer.mixBuffer.begin() + sequencer.renderPosition,
                  0.0f);
    }
    const Song& song = *sequencer.song;
    sequencer.orderIndex = position.entry;
    sequencer.row = position.row;
    sequencer.currentPattern = song.patterns[song.order[position.entry]].get();
    sequencer.followOrder = true;
    sequencer.renderPosition = sample_;
    sequencer.copyPosition = sample_;

    for (std::size_t ch = 0; ch < channelCount; ++ch) {
        // Each tree is let go before its copy is made, so that a copy that
        // fails (std::bad_alloc) leaves nothing deleted behind.
        delete sequencer.instances[ch];
        sequencer.instances[ch] = nullptr;
        sequencer.instances[ch] = instances_[ch] != nullptr ? instances_[ch]->cloneTreeOrFail() : nullptr;
        copyState(states_[ch], sequencer.states[ch]);
        ReleaseVoice& voice = sequencer.releaseVoices[ch];
        const Fading& fading = releases_[ch];
        delete voice.instance;
        voice.instance = nullptr;
        voice.instance = fading.instance != nullptr ? fading.instance->cloneTreeOrFail() : nullptr;
        voice.state = fading.state;
        voice.fadeRemaining = fading.fadeRemaining;
        sequencer.mutes[ch] = mutes_[ch];
    }
    setRandomState(noise_);
}
