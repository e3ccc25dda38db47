#include "sequencer/block_renderer.h"

#include <algorithm>
#include <cstring>

#include "sequencer/effect_hooks.h"
#include "sequencer/sequencer.h"
#include "synth/instrument.h"
#include "synth/oscillator.h"
#include "synth/random.h"
#include "synth/simple_nodes.h"

namespace {

// A row at once, or a tick at once when rows are longer (slow tempos), so
// that the terms in hand stay small.
constexpr std::uint32_t longestSpan = 1 << 16;

bool rendersBlocks(const Instrument* tree)
{
    return tree == nullptr || treeRendersBlocks(*tree);
}

// What rendering one sample of a tree costs, roughly: a sine (or waveform)
// for each heard harmonic, a phase step for every harmonic, a little for
// every other node.
double treeCost(const Instrument* tree)
{
    if (tree == nullptr) {
        return 0.0;
    }
    double cost = 1.0;
    if (tree->typeCode >= TypeCode::sine && tree->typeCode <= TypeCode::square) {
        const auto& oscillator = static_cast<const Instrument_Osc&>(*tree);
        for (float amplitude : oscillator.harmonics) {
            cost += amplitude != 0.0f ? 5.0 : 0.5;
        }
    }
    for (const Instrument* child : tree->inputs) {
        cost += treeCost(child);
    }
    return cost;
}

}  // namespace

std::uint64_t BlockRenderer::ownMemory(std::uint32_t samplesPerTick, std::uint64_t noiseValues)
{
    const std::uint64_t scratch = 2 * BlockScratch::initialBytes;
    const std::uint64_t tables = noiseValues > 0 ? NoiseDrawer::tableMemory() : 0;
    // Vectors that grow may hold twice what they use.
    const std::uint64_t rowSamples = std::uint64_t{Sequencer::ticksPerRow} * samplesPerTick;
    // Pitch and volume of every sample of the row, on every channel.
    const std::uint64_t hooks = 2 * 2 * channelCount * rowSamples * sizeof(float);
    // Each channel's three terms for a span, or for the row when it is
    // rendered sample by sample.
    const std::uint64_t terms = 3 * channelCount * rowSamples * sizeof(float);
    const std::uint64_t noise = 2 * std::min<std::uint64_t>(noiseValues, noiseBudget) * sizeof(float);
    return scratch + tables + hooks + terms + noise;
}

BlockRenderer::BlockRenderer()
{
    // Chosen here, on the owner's thread, before any helper reads it.
    blockKernels();
}

void BlockRenderer::renderRow(Sequencer& sequencer)
{
    rowStart_ = sequencer.renderPosition;
    samplesPerTick_ = sequencer.samplesPerTick;
    for (int first = 0; first < channelCount;) {
        const int last = groupEnd(sequencer, first);
        renderGroup(sequencer, first, last);
        first = last;
    }
    for (Instrument* tree : displaced_) {
        delete tree;
    }
    displaced_.clear();

    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick_;
    blockKernels().convertMix(sequencer.pcmBuffer.data() + rowStart_, sequencer.mixBuffer.data() + rowStart_,
                              sequencer.song->masterVolume, rowSamples);
    sequencer.renderPosition += rowSamples;
}

std::size_t BlockRenderer::noiseAhead(const Sequencer& sequencer, int channel)
{
    // Retriggers copy the channel's instance, and a release voice holds the
    // old instance or the one it holds now: the row's trees have the shapes
    // of these two.
    auto noiseNodes = [this](Instrument* tree) {
        collected_.clear();
        if (tree != nullptr) {
            tree->collectNoise(collected_);
        }
        return collected_.size();
    };
    const std::size_t instance = noiseNodes(sequencer.instances[channel]);
    const std::size_t release = std::max(instance, noiseNodes(sequencer.releaseVoices[channel].instance));
    return (instance + release) * Sequencer::ticksPerRow * samplesPerTick_;
}

int BlockRenderer::groupEnd(const Sequencer& sequencer, int first)
{
    std::size_t needed = 0;
    int last = first;
    while (last < channelCount) {
        const std::size_t channel = noiseAhead(sequencer, last);
        if (last > first && needed + channel > noiseBudget) {
            break;
        }
        needed += channel;
        ++last;
    }
    return last;
}

void BlockRenderer::renderGroup(Sequencer& sequencer, int first, int last)
{
    hookValues_.clear();
    noisePool_.clear();
    noise_.clear();
    treeFacts_.clear();
    treeNoise_.clear();
    for (int channel = first; channel < last; ++channel) {
        planChannel(sequencer, channel);
    }
    const int ticksPerSpan = Sequencer::ticksPerRow * samplesPerTick_ <= longestSpan ? Sequencer::ticksPerRow : 1;
    for (int tick = 0; tick < Sequencer::ticksPerRow; tick += ticksPerSpan) {
        renderSpan(sequencer, first, last, Span{tick, ticksPerSpan});
    }
}

// ---------------------------------------------------------------- plan

void BlockRenderer::planChannel(Sequencer& sequencer, int channel)
{
    ChannelPlan& plan = plans_[static_cast<std::size_t>(channel)];
    // A channel with more noise than a group may draw ahead draws it as it
    // goes, sample by sample.
    plan.sampleBySample = !rendersBlocks(sequencer.instances[channel]) ||
                          !rendersBlocks(sequencer.releaseVoices[channel].instance) ||
                          noiseAhead(sequencer, channel) > noiseBudget;
    if (plan.sampleBySample) {
        renderSampleBySample(sequencer, channel);
        return;
    }
    double estimate = 0.0;
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        planTick(sequencer, channel, tick);
        const TickPlan& ticked = plan.ticks[static_cast<std::size_t>(tick)];
        estimate += (ticked.instance.tree != nullptr ? factsOf(ticked.instance.tree).cost * ticked.instance.count : 0.0) +
                    (ticked.release.tree != nullptr ? factsOf(ticked.release.tree).cost * ticked.release.count : 0.0);
    }
    // What the trees counted in the last row tells more (envelopes at 0,
    // silent harmonics) than the estimate.
    plan.cost = plan.counted > 0.0 ? plan.counted : estimate;
    plan.counted = 0.0;
}

void BlockRenderer::planTick(Sequencer& sequencer, int channel, int tick)
{
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    TickPlan& plan = plans_[static_cast<std::size_t>(channel)].ticks[static_cast<std::size_t>(tick)];

    runTickHooks(state);
    if (state.retrigger) {
        // The instance the release voice held is kept until the row is
        // rendered: its earlier ticks are not rendered yet.
        sequencer.retrigger(channel, &displaced_);
    }

    Voice& instance = plan.instance;
    instance = Voice{};
    instance.tree = sequencer.instances[channel];
    instance.released = state.released;
    if (instance.tree != nullptr) {
        instance.count = samplesPerTick_;
        if (movesPerSample(state)) {
            instance.hooks = hookValues_.size();
            hookValues_.resize(hookValues_.size() + 2 * std::size_t{samplesPerTick_});
            float* pitch = hookValues_.data() + instance.hooks;
            float* volume = pitch + samplesPerTick_;
            for (std::uint32_t k = 0; k < samplesPerTick_; ++k) {
                runSampleHooks(state);
                pitch[k] = state.pitch;
                volume[k] = state.volume;
            }
        }
    }
    instance.pitch = state.pitch;
    instance.volume = state.volume;

    Voice& release = plan.release;
    release = Voice{};
    if (voice.fadeRemaining > 0 && voice.instance != nullptr) {
        release.tree = voice.instance;
        release.count = std::min(samplesPerTick_, static_cast<std::uint32_t>(voice.fadeRemaining));
        release.fade = voice.fadeRemaining;
        release.released = voice.state.released;
        release.pitch = voice.state.pitch;
        release.volume = voice.state.volume;
        voice.fadeRemaining -= static_cast<std::int32_t>(release.count);
    }

    planNoise(instance);
    planNoise(release);
    drawNoise(instance, release);
}

void BlockRenderer::planNoise(Voice& voice)
{
    voice.noiseBegin = noise_.size();
    voice.noiseEnd = noise_.size();
    if (voice.tree == nullptr) {
        return;
    }
    const TreeFacts facts = factsOf(voice.tree);
    for (std::size_t n = facts.noiseBegin; n < facts.noiseEnd; ++n) {
        Instrument_Noise* node = treeNoise_[n];
        noise_.push_back(NoiseDraws{node, noisePool_.size(), &drawerFor(node->amplitude)});
        noisePool_.resize(noisePool_.size() + voice.count);
    }
    voice.noiseEnd = noise_.size();
}

void BlockRenderer::drawNoise(const Voice& instance, const Voice& release)
{
    const std::size_t nodes = (instance.noiseEnd - instance.noiseBegin) + (release.noiseEnd - release.noiseBegin);
    if (nodes == 0) {
        return;
    }
    if (nodes == 1) {
        // One node draws alone: all its values in a row.
        const std::size_t e = instance.noiseBegin != instance.noiseEnd ? instance.noiseBegin : release.noiseBegin;
        const std::uint32_t count = instance.noiseBegin != instance.noiseEnd ? instance.count : release.count;
        noise_[e].drawer->drawMany(noisePool_.data() + noise_[e].offset, count);
        return;
    }
    // Sample by sample: the instance's nodes in the order its tree reads
    // them, then the release voice's.
    std::uint32_t state = randomState();
    for (std::uint32_t k = 0; k < samplesPerTick_; ++k) {
        if (k < instance.count) {
            for (std::size_t e = instance.noiseBegin; e < instance.noiseEnd; ++e) {
                noisePool_[noise_[e].offset + k] = noise_[e].drawer->draw(state);
            }
        }
        if (k < release.count) {
            for (std::size_t e = release.noiseBegin; e < release.noiseEnd; ++e) {
                noisePool_[noise_[e].offset + k] = noise_[e].drawer->draw(state);
            }
        }
    }
    setRandomState(state);
}

BlockRenderer::TreeFacts BlockRenderer::factsOf(Instrument* tree)
{
    for (const TreeFacts& facts : treeFacts_) {
        if (facts.tree == tree) {
            return facts;
        }
    }
    collected_.clear();
    tree->collectNoise(collected_);
    const std::size_t begin = treeNoise_.size();
    treeNoise_.insert(treeNoise_.end(), collected_.begin(), collected_.end());
    treeFacts_.push_back(TreeFacts{tree, treeCost(tree), begin, treeNoise_.size()});
    return treeFacts_.back();
}

NoiseDrawer& BlockRenderer::drawerFor(float amplitude)
{
    for (const auto& drawer : drawers_) {
        const float known = drawer->amplitude();
        if (std::memcmp(&known, &amplitude, sizeof amplitude) == 0) {
            return *drawer;
        }
    }
    drawers_.push_back(std::make_unique<NoiseDrawer>(amplitude));
    return *drawers_.back();
}

void BlockRenderer::renderSampleBySample(Sequencer& sequencer, int channel)
{
    const std::size_t rowSamples = std::size_t{Sequencer::ticksPerRow} * samplesPerTick_;
    ChannelPlan& terms = plans_[static_cast<std::size_t>(channel)];
    terms.instance.assign(rowSamples, 0.0f);
    terms.volume.assign(rowSamples, 0.0f);
    terms.release.assign(rowSamples, 0.0f);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        TickPlan& plan = plans_[static_cast<std::size_t>(channel)].ticks[static_cast<std::size_t>(tick)];
        runTickHooks(state);
        if (state.retrigger) {
            sequencer.retrigger(channel, &displaced_);
        }
        Instrument* instance = sequencer.instances[channel];
        plan.instance = Voice{};
        plan.release = Voice{};
        plan.instance.count = instance != nullptr ? samplesPerTick_ : 0;
        plan.release.count = voice.fadeRemaining > 0
                                 ? std::min(samplesPerTick_, static_cast<std::uint32_t>(voice.fadeRemaining))
                                 : 0;
        const std::size_t tickStart = static_cast<std::size_t>(tick) * samplesPerTick_;
        for (std::uint32_t k = 0; k < samplesPerTick_; ++k) {
            if (instance != nullptr) {
                runSampleHooks(state);
                terms.instance[tickStart + k] = instance->sample(state);
                terms.volume[tickStart + k] = state.volume;
            }
            if (voice.fadeRemaining > 0) {
                terms.release[tickStart + k] = nextReleaseTerm(voice);
            }
        }
    }
}

// --------------------------------------------------------------- audio

void BlockRenderer::renderSpan(Sequencer& sequencer, int first, int last, Span span)
{
    span_ = span;
    for (int channel = first; channel < last; ++channel) {
        plans_[static_cast<std::size_t>(channel)].muted = sequencer.mutes[static_cast<std::size_t>(channel)].silent();
    }
    const std::size_t samples = static_cast<std::size_t>(span.ticks) * samplesPerTick_;
    for (int channel = first; channel < last; ++channel) {
        ChannelPlan& plan = plans_[static_cast<std::size_t>(channel)];
        if (!plan.sampleBySample) {
            plan.instance.resize(samples);
            plan.volume.resize(samples);
            plan.release.resize(samples);
        }
    }
    shareOut(first, last);
    const bool helped = !workspaces_[1].channels.empty() && helper_.start(renderWorkspaceJob, this);
    if (!helped) {
        workspaces_[0].channels.insert(workspaces_[0].channels.end(), workspaces_[1].channels.begin(),
                                       workspaces_[1].channels.end());
    }
    renderWorkspace(workspaces_[0]);
    if (helped) {
        helper_.wait();
    }
    mixSpan(sequencer, first, last);
}

void BlockRenderer::shareOut(int first, int last)
{
    // The costliest channel first, each to the thread with less to do; the
    // harmonics of one thread's channels go through one bank.
    for (Workspace& workspace : workspaces_) {
        workspace.channels.clear();
    }
    std::array<int, channelCount> order{};
    int count = 0;
    for (int channel = first; channel < last; ++channel) {
        if (!plans_[static_cast<std::size_t>(channel)].sampleBySample) {
            order[static_cast<std::size_t>(count++)] = channel;
        }
    }
    // A muted channel only moves its state on: its phases, not its sines.
    auto costOf = [this](int channel) {
        const ChannelPlan& plan = plans_[static_cast<std::size_t>(channel)];
        return plan.muted ? plan.cost * 0.2 : plan.cost;
    };
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && costOf(order[static_cast<std::size_t>(j - 1)]) < costOf(order[static_cast<std::size_t>(j)]); --j) {
            std::swap(order[static_cast<std::size_t>(j - 1)], order[static_cast<std::size_t>(j)]);
        }
    }
    std::array<double, 2> load{};
    for (int i = 0; i < count; ++i) {
        const int channel = order[static_cast<std::size_t>(i)];
        const std::size_t to = threads_ > 1 && load[1] < load[0] ? 1 : 0;
        workspaces_[to].channels.push_back(channel);
        load[to] += costOf(channel);
    }
}

void BlockRenderer::renderWorkspaceJob(void* renderer)
{
    auto* self = static_cast<BlockRenderer*>(renderer);
    self->renderWorkspace(self->workspaces_[1]);
}

void BlockRenderer::renderWorkspace(Workspace& workspace)
{
    if (workspace.channels.empty()) {
        return;
    }
    for (int tick = span_.firstTick; tick < span_.firstTick + span_.ticks; ++tick) {
        for (std::uint32_t start = 0; start < samplesPerTick_; start += maxBlockLength) {
            renderBlock(workspace, tick, start, std::min(maxBlockLength, samplesPerTick_ - start));
        }
    }
}

void BlockRenderer::prepareVoice(Workspace& workspace, const Voice& voice, BlockContext& context, std::uint32_t start,
                                 std::uint32_t count, double* work)
{
    context = BlockContext{};
    context.count = count;
    context.released = voice.released;
    context.scratch = &workspace.scratch;
    context.bank = &workspace.bank;
    context.kernels = &blockKernels();
    context.work = work;
    if (voice.hooks != noHooks) {
        context.pitch = hookValues_.data() + voice.hooks + start;
    } else {
        float* pitch = workspace.scratch.floats(count);
        std::fill(pitch, pitch + count, voice.pitch);
        context.pitch = pitch;
        context.pitchConstant = true;
    }
    for (std::size_t e = voice.noiseBegin; e < voice.noiseEnd; ++e) {
        noise_[e].node->drawn = noisePool_.data() + noise_[e].offset + start;
    }
    voice.tree->prepareBlock(context);
}

void BlockRenderer::renderBlock(Workspace& workspace, int tick, std::uint32_t start, std::uint32_t count)
{
    workspace.scratch.clear();
    workspace.bank.clear();
    const BlockKernels& kernels = blockKernels();
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        const TickPlan& plan = plans_[c].ticks[static_cast<std::size_t>(tick)];
        workspace.releaseCounts[c] = 0;
        if (plan.instance.tree != nullptr) {
            prepareVoice(workspace, plan.instance, workspace.instanceContexts[c], start, count, &plans_[c].counted);
        }
        if (plan.release.tree != nullptr && start < plan.release.count) {
            workspace.releaseCounts[c] = std::min(count, plan.release.count - start);
            prepareVoice(workspace, plan.release, workspace.releaseContexts[c], start, workspace.releaseCounts[c],
                         &plans_[c].counted);
        }
        if (plans_[c].muted) {
            if (plan.instance.tree != nullptr) {
                plan.instance.tree->forgoOutputs(workspace.instanceContexts[c]);
            }
            if (workspace.releaseCounts[c] > 0) {
                plan.release.tree->forgoOutputs(workspace.releaseContexts[c]);
            }
        }
    }
    workspace.bank.advance(kernels, workspace.scratch);

    // A muted channel runs on, but nothing of it reaches the mix: its trees
    // only move their state on.
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        if (!plans_[c].muted) {
            continue;
        }
        const TickPlan& plan = plans_[c].ticks[static_cast<std::size_t>(tick)];
        if (plan.instance.tree != nullptr) {
            plan.instance.tree->skipBlock(workspace.instanceContexts[c]);
        }
        if (workspace.releaseCounts[c] > 0) {
            plan.release.tree->skipBlock(workspace.releaseContexts[c]);
        }
    }

    const std::size_t at = static_cast<std::size_t>(tick - span_.firstTick) * samplesPerTick_ + start;
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        ChannelPlan& channelPlan = plans_[c];
        if (channelPlan.muted) {
            continue;
        }
        const TickPlan& plan = channelPlan.ticks[static_cast<std::size_t>(tick)];
        if (plan.instance.tree != nullptr) {
            plan.instance.tree->sampleBlock(workspace.instanceContexts[c], channelPlan.instance.data() + at);
            float* volume = channelPlan.volume.data() + at;
            if (plan.instance.hooks != noHooks) {
                const float* hooked = hookValues_.data() + plan.instance.hooks + samplesPerTick_ + start;
                std::copy(hooked, hooked + count, volume);
            } else {
                std::fill(volume, volume + count, plan.instance.volume);
            }
        }
        if (workspace.releaseCounts[c] > 0) {
            float* release = channelPlan.release.data() + at;
            plan.release.tree->sampleBlock(workspace.releaseContexts[c], release);
            kernels.releaseTerms(release, release, plan.release.volume,
                                 plan.release.fade - static_cast<std::int32_t>(start), workspace.releaseCounts[c]);
        }
    }
}

void BlockRenderer::mixSpan(Sequencer& sequencer, int first, int last)
{
    for (int channel = first; channel < last; ++channel) {
        const ChannelPlan& plan = plans_[static_cast<std::size_t>(channel)];
        for (int tick = span_.firstTick; tick < span_.firstTick + span_.ticks; ++tick) {
            const TickPlan& ticked = plan.ticks[static_cast<std::size_t>(tick)];
            // Terms of the whole row for a channel rendered sample by sample,
            // else of the span.
            const int termTick = plan.sampleBySample ? tick : tick - span_.firstTick;
            const std::size_t at = static_cast<std::size_t>(termTick) * samplesPerTick_;
            const std::uint32_t mixStart = rowStart_ + static_cast<std::uint32_t>(tick) * samplesPerTick_;
            mixChannel(sequencer, channel, ticked.instance.count > 0 ? plan.instance.data() + at : nullptr,
                       plan.volume.data() + at, plan.release.data() + at, ticked.release.count, mixStart,
                       samplesPerTick_);
        }
    }
}

void BlockRenderer::mixChannel(Sequencer& sequencer, int channel, const float* instance, const float* volume,
                               const float* release, std::uint32_t releaseCount, std::uint32_t mixStart,
                               std::uint32_t count)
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
