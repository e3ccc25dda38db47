/*
 * Renders one workspace's channels of a planned row, tick by tick, in blocks of at most
 * maxBlockLength samples. Within a block, each channel's instance and release voices are prepared
 * first, and muted channels forgo their outputs. The shared bank then advances once for all of
 * them. After that, muted trees only skip the block, while the others write their terms and volume
 * at the block's offset in the span.
 */
#include "sequencer/block_audio.h"

#include <algorithm>

#include "synth/block_kernels.h"
#include "synth/instrument.h"
#include "synth/simple_nodes.h"

namespace {

// Fills the context for one voice's block. Pitch comes from the hooked values at this block's
// start, or else from a scratch run filled with the voice's fixed pitch. Each of the voice's noise
// nodes is pointed at its slice of the noise pool.
void prepareVoice(Workspace& workspace, RowPlan& row, const PlannedVoice& voice, BlockContext& context,
                  std::uint32_t start, std::uint32_t count, double* work)
{
    // Starting from a fresh context means nothing, such as pitchConstant, is carried over from the
    // channel's previous block.
    context = BlockContext{};
    context.count = count;
    context.released = voice.released;
    context.scratch = &workspace.scratch;
    context.bank = &workspace.bank;
    context.kernels = &blockKernels();
    context.work = work;
    if (voice.hooks != noHooks) {
        context.pitch = row.hookValues.data() + voice.hooks + start;
    } else {
        float* pitch = workspace.scratch.floats(count);
        std::fill(pitch, pitch + count, voice.pitch);
        context.pitch = pitch;
        context.pitchConstant = true;
    }
    for (std::size_t e = voice.noiseBegin; e < voice.noiseEnd; ++e) {
        row.noise[e].node->drawn = row.noisePool.data() + row.noise[e].offset + start;
    }
    voice.tree->prepareBlock(context);
}

void renderBlock(Workspace& workspace, RowPlan& row, TickSpan span, int tick, std::uint32_t start,
                 std::uint32_t count, std::uint32_t samplesPerTick, std::array<double, channelCount>& counted)
{
    // Emptied for each block, so the pitch runs and harmonics registered below belong to this
    // block alone.
    workspace.scratch.clear();
    workspace.bank.clear();
    const BlockKernels& kernels = blockKernels();
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        const ChannelRow& channelRow = row.channels[c];
        const TickPlan& plan = channelRow.ticks[static_cast<std::size_t>(tick)];
        double* work = &counted[c];
        workspace.releaseCounts[c] = 0;
        if (plan.instance.tree != nullptr) {
            prepareVoice(workspace, row, plan.instance, workspace.instanceContexts[c], start, count, work);
        }
        // The release voice only covers the first plan.release.count samples of the tick. For
        // example, a count of 300 with start 256 and a block of 256 gives 44 samples, and a block
        // starting at 300 or later skips the release.
        if (plan.release.tree != nullptr && start < plan.release.count) {
            workspace.releaseCounts[c] = std::min(count, plan.release.count - start);
            prepareVoice(workspace, row, plan.release, workspace.releaseContexts[c], start,
                         workspace.releaseCounts[c], work);
        }
        if (channelRow.muted) {
            if (plan.instance.tree != nullptr) {
                plan.instance.tree->forgoOutputs(workspace.instanceContexts[c]);
            }
            if (workspace.releaseCounts[c] > 0) {
                plan.release.tree->forgoOutputs(workspace.releaseContexts[c]);
            }
        }
    }
    // This must follow every prepareBlock above and come before any skipBlock or sampleBlock
    // below.
    workspace.bank.advance(kernels, workspace.scratch);

    // A muted channel runs on, but nothing of it reaches the mix: its trees
    // only move their state on.
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        if (!row.channels[c].muted) {
            continue;
        }
        const TickPlan& plan = row.channels[c].ticks[static_cast<std::size_t>(tick)];
        if (plan.instance.tree != nullptr) {
            plan.instance.tree->skipBlock(workspace.instanceContexts[c]);
        }
        if (workspace.releaseCounts[c] > 0) {
            plan.release.tree->skipBlock(workspace.releaseContexts[c]);
        }
    }

    // Gives the block's position in the span-long terms. For example, a span starting at tick 2,
    // tick 3, 512 samples per tick and start 256 gives 768.
    const std::size_t at = static_cast<std::size_t>(tick - span.firstTick) * samplesPerTick + start;
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        ChannelRow& channelRow = row.channels[c];
        if (channelRow.muted) {
            continue;
        }
        const TickPlan& plan = channelRow.ticks[static_cast<std::size_t>(tick)];
        if (plan.instance.tree != nullptr) {
            plan.instance.tree->sampleBlock(workspace.instanceContexts[c], channelRow.instance.data() + at);
            float* volume = channelRow.volume.data() + at;
            if (plan.instance.hooks != noHooks) {
                // Each voice's volume hooks lie samplesPerTick after its pitch hooks.
                const float* hooked = row.hookValues.data() + plan.instance.hooks + samplesPerTick + start;
                std::copy(hooked, hooked + count, volume);
            } else {
                std::fill(volume, volume + count, plan.instance.volume);
            }
        }
        if (workspace.releaseCounts[c] > 0) {
            float* release = channelRow.release.data() + at;
            plan.release.tree->sampleBlock(workspace.releaseContexts[c], release);
            // Works in place, with the fade taken relative to this block's first sample.
            kernels.releaseTerms(release, release, plan.release.volume,
                                 plan.release.fade - static_cast<std::int32_t>(start), workspace.releaseCounts[c]);
        }
    }
}

}  // namespace

// Channels drawn sample by sample keep their terms as they are. The others get three span-long
// arrays, so 4 ticks of 512 samples gives 2048 values each.
void sizeTerms(RowPlan& row, int first, int last, TickSpan span, std::uint32_t samplesPerTick)
{
    const std::size_t samples = static_cast<std::size_t>(span.ticks) * samplesPerTick;
    for (int channel = first; channel < last; ++channel) {
        ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        if (!plan.sampleBySample) {
            plan.instance.resize(samples);
            plan.volume.resize(samples);
            plan.release.resize(samples);
        }
    }
}

void renderWorkspace(Workspace& workspace, RowPlan& row, TickSpan span, std::uint32_t samplesPerTick,
                     std::array<double, channelCount>& counted)
{
    if (workspace.channels.empty()) {
        return;
    }
    for (int tick = span.firstTick; tick < span.firstTick + span.ticks; ++tick) {
        // The last block of a tick may be short: with 600 samples per tick and blocks of 256, the
        // blocks are 256, 256 and 88 samples long.
        for (std::uint32_t start = 0; start < samplesPerTick; start += maxBlockLength) {
            renderBlock(workspace, row, span, tick, start, std::min(maxBlockLength, samplesPerTick - start),
                        samplesPerTick, counted);
        }
    }
}
