#include "sequencer/row_mix.h"

#include "sequencer/sequencer.h"
#include "synth/block_kernels.h"

namespace {

void mixChannel(Sequencer& sequencer, int channel, const float* instance, const float* volume,
                const float* release, std::uint32_t releaseCount, std::uint32_t mixStart, std::uint32_t count)
{
    ChannelMute& mute = sequencer.mutes[static_cast<std::size_t>(channel)];
    float* mix = sequencer.mixBuffer.data() + mixStart;
    const BlockKernels& kernels = blockKernels();
    if (mute.open()) {
        if (instance != nullptr) {
            kernels.mixVoice(mix, instance, volume, count);
        }
        if (releaseCount > 0) {
            kernels.mixTerm(mix, release, releaseCount);
        }
        return;
    }
    if (mute.silent()) {
        return;
    }
    // A mute fading in or out: sample by sample, as the channel renders.
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool open = mute.open();
        const double gain = mute.nextGain();
        if (instance != nullptr) {
            ChannelMute::addTerm(mix[k], static_cast<double>(instance[k]) * static_cast<double>(volume[k]), open, gain);
        }
        if (k < releaseCount) {
            ChannelMute::addTerm(mix[k], static_cast<double>(release[k]), open, gain);
        }
    }
}

}  // namespace

void markMutedChannels(const Sequencer& sequencer, RowPlan& row, int first, int last)
{
    for (int channel = first; channel < last; ++channel) {
        row.channels[static_cast<std::size_t>(channel)].muted =
            sequencer.mutes[static_cast<std::size_t>(channel)].silent();
    }
}

double costWhenMuted(double cost, bool muted)
{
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
            const std::uint32_t mixStart = row.start + static_cast<std::uint32_t>(tick) * samplesPerTick;
            mixChannel(sequencer, channel, ticked.instance.count > 0 ? plan.instance.data() + at : nullptr,
                       plan.volume.data() + at, plan.release.data() + at, ticked.release.count, mixStart,
                       samplesPerTick);
        }
    }
}

void convertPlannedRow(Sequencer& sequencer, std::uint32_t start)
{
    const std::uint32_t samplesPerTick = sequencer.samplesPerTick;
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick;
    blockKernels().convertMix(sequencer.pcmBuffer.data() + start, sequencer.mixBuffer.data() + start,
                              sequencer.song->masterVolume, rowSamples);
}
