/*
 * Adds a planned row's rendered terms into the sequencer's mix buffers, then turns the mix into
 * PCM. mixPlannedSpan walks the channels and ticks of a span, finds each tick's slice of a
 * channel's instance, volume and release terms, and hands it to mixChannel. mixChannel adds the
 * slice through the block kernels while the channel's mute is open, skips it while the mute is
 * silent, and goes sample by sample through the mute's gain while it fades. With VORNEL_STEREO and
 * stereo rendering, the same terms also go into left and right mixes, weighted by pan gains.
 * convertPlannedRow converts one whole row of each mix at the song's master volume.
 */
#include "sequencer/row_mix.h"

#include "sequencer/sequencer.h"
#include "synth/block_kernels.h"
#if VORNEL_STEREO
#include "sequencer/pan_gains.h"
#endif

namespace {

// One channel's terms of a tick: its instance's outputs and volumes (none
// when silent) and its release voice's terms.
struct ChannelTerms {
    // Null when the channel's instance made no output this tick. volume holds a per-sample factor
    // for the instance's outputs.
    const float* instance;
    const float* volume;
    // Holds releaseCount terms, which can be fewer than the tick's samples; every loop over
    // release terms stops at that count.
    const float* release;
    std::uint32_t releaseCount;
};

// One side of the stereo mix, and the gains that side gives the channel's
// instance and release voice.
struct Side {
    float* mix;
    float instanceGain;
    float releaseGain;
};

#if VORNEL_STEREO
// The terms into an open side: at gain 1 through the mono mix's kernels,
// at gain 0 not at all, else sample by sample as addSideTerm adds them.
void mixOpenSide(const Side& side, const ChannelTerms& terms, std::uint32_t count)
{
    const BlockKernels& kernels = blockKernels();
    if (terms.instance != nullptr) {
        // A gain of exactly 1 adds the same sums as the mono mix, so it can use the vectorised
        // kernel. Other gains go sample by sample with the mute open and at gain 1.0, since this
        // path is reached only when the mute is open.
        if (side.instanceGain == 1.0f) {
            kernels.mixVoice(side.mix, terms.instance, terms.volume, count);
        } else if (side.instanceGain != 0.0f) {
            for (std::uint32_t k = 0; k < count; ++k) {
                addSideTerm(side.mix[k],
                            static_cast<double>(terms.instance[k]) * static_cast<double>(terms.volume[k]),
                            side.instanceGain, true, 1.0);
            }
        }
    }
    if (terms.releaseCount > 0) {
        if (side.releaseGain == 1.0f) {
            kernels.mixTerm(side.mix, terms.release, terms.releaseCount);
        } else if (side.releaseGain != 0.0f) {
            for (std::uint32_t k = 0; k < terms.releaseCount; ++k) {
                addSideTerm(side.mix[k], static_cast<double>(terms.release[k]), side.releaseGain, true, 1.0);
            }
        }
    }
}
#endif

// `stereo` (the left and right sides) may be null: the mono mix alone.
void mixChannel(Sequencer& sequencer, int channel, const ChannelTerms& terms, std::uint32_t mixStart,
                std::uint32_t count, const Side* stereo)
{
    ChannelMute& mute = sequencer.mutes[static_cast<std::size_t>(channel)];
    float* mix = sequencer.at(sequencer.mixBuffer, mixStart);
    const BlockKernels& kernels = blockKernels();
#if !VORNEL_STEREO
    (void)stereo;
#endif
    // An open mute scales nothing, so a whole tick is added at once.
    if (mute.open()) {
        if (terms.instance != nullptr) {
            kernels.mixVoice(mix, terms.instance, terms.volume, count);
        }
        if (terms.releaseCount > 0) {
            kernels.mixTerm(mix, terms.release, terms.releaseCount);
        }
#if VORNEL_STEREO
        if (stereo != nullptr) {
            mixOpenSide(stereo[0], terms, count);
            mixOpenSide(stereo[1], terms, count);
        }
#endif
        return;
    }
    // A silent mute adds nothing to the mono mix or to either side.
    if (mute.silent()) {
        return;
    }
    // A mute fading in or out: sample by sample, as the channel renders.
    for (std::uint32_t k = 0; k < count; ++k) {
        // open is read before nextGain, which advances the fade. The fade takes one step per
        // sample even where the channel has no term, so it keeps pace with the samples.
        const bool open = mute.open();
        const double gain = mute.nextGain();
        if (terms.instance != nullptr) {
            const double term = static_cast<double>(terms.instance[k]) * static_cast<double>(terms.volume[k]);
            ChannelMute::addTerm(mix[k], term, open, gain);
#if VORNEL_STEREO
            if (stereo != nullptr) {
                for (int s = 0; s < 2; ++s) {
                    addSideTerm(stereo[s].mix[k], term, stereo[s].instanceGain, open, gain);
                }
            }
#endif
        }
        // The release voice's terms end where its fade ran out, so samples past releaseCount add
        // only the instance's term.
        if (k < terms.releaseCount) {
            ChannelMute::addTerm(mix[k], static_cast<double>(terms.release[k]), open, gain);
#if VORNEL_STEREO
            if (stereo != nullptr) {
                for (int s = 0; s < 2; ++s) {
                    addSideTerm(stereo[s].mix[k], static_cast<double>(terms.release[k]), stereo[s].releaseGain,
                                open, gain);
                }
            }
#endif
        }
    }
}

}  // namespace

void markMutedChannels(const Sequencer& sequencer, RowPlan& row, int first, int last)
{
    for (int channel = first; channel < last; ++channel) {
        // Only fully silent channels are marked; a channel whose mute is still fading is rendered
        // as usual.
        row.channels[static_cast<std::size_t>(channel)].muted =
            sequencer.mutes[static_cast<std::size_t>(channel)].silent();
    }
}

double costWhenMuted(double cost, bool muted)
{
    // A muted channel is weighed at a fifth of its cost: a cost of 10 becomes 2.
    return muted ? cost * 0.2 : cost;
}

void mixPlannedSpan(Sequencer& sequencer, const RowPlan& row, int first, int last, TickSpan span)
{
    const std::uint32_t samplesPerTick = sequencer.samplesPerTick;
    for (int channel = first; channel < last; ++channel) {
        const ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        for (int tick = span.firstTick; tick < span.firstTick + span.ticks; ++tick) {
            const TickPlan& ticked = plan.ticks[static_cast<std::size_t>(tick)];
            // Terms of the whole row for a channel rendered sample by sample,
            // else of the span.
            const int termTick = plan.sampleBySample ? tick : tick - span.firstTick;
            const std::size_t at = static_cast<std::size_t>(termTick) * samplesPerTick;
            // mixStart is the tick's first sample within the whole mix, not within the span.
            const std::uint32_t mixStart = row.start + static_cast<std::uint32_t>(tick) * samplesPerTick;
            // The volume and release pointers are always set; mixChannel reads release terms only
            // up to the tick's release count.
            const ChannelTerms terms{ticked.instance.count > 0 ? plan.instance.data() + at : nullptr,
                                     plan.volume.data() + at, plan.release.data() + at, ticked.release.count};
#if VORNEL_STEREO
            if (sequencer.rendersStereo()) {
                // Gains are taken per tick from two separate pans, because the release voice keeps
                // the pan of its own note-state snapshot.
                const StereoGains instance = panGains(ticked.instance.pan);
                const StereoGains release = panGains(ticked.release.pan);
                const Side sides[2] = {
                    {sequencer.at(sequencer.mixLeft, mixStart), instance.left, release.left},
                    {sequencer.at(sequencer.mixRight, mixStart), instance.right, release.right},
                };
                mixChannel(sequencer, channel, terms, mixStart, samplesPerTick, sides);
                continue;
            }
#endif
            mixChannel(sequencer, channel, terms, mixStart, samplesPerTick, nullptr);
        }
    }
}

void convertPlannedRow(Sequencer& sequencer, std::uint32_t start)
{
    const std::uint32_t samplesPerTick = sequencer.samplesPerTick;
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick;
    const BlockKernels& kernels = blockKernels();
    const std::uint8_t masterVolume = sequencer.song->masterVolume;
    // Converts the row's ticksPerRow × samplesPerTick samples from `start` in one call, for the
    // mono mix and, under stereo, for each side.
    kernels.convertMix(sequencer.at(sequencer.pcmBuffer, start), sequencer.at(sequencer.mixBuffer, start), masterVolume,
                       rowSamples);
#if VORNEL_STEREO
    if (sequencer.rendersStereo()) {
        kernels.convertMix(sequencer.at(sequencer.pcmLeft, start), sequencer.at(sequencer.mixLeft, start), masterVolume,
                           rowSamples);
        kernels.convertMix(sequencer.at(sequencer.pcmRight, start), sequencer.at(sequencer.mixRight, start), masterVolume,
                           rowSamples);
    }
#endif
}
