#include "sequencer/block_renderer.h"

#include <algorithm>

#include "sequencer/effect_hooks.h"
#include "sequencer/sequencer.h"
#include "synth/instrument.h"
#include "synth/simple_nodes.h"

namespace {

// Noise drawn ahead for a group of channels stays within this many values
// (32 MB); a row that would need more is rendered in smaller groups.
constexpr std::size_t noiseBudget = std::size_t{8} << 20;

bool rendersBlocks(const Instrument* tree)
{
    return tree == nullptr || treeRendersBlocks(*tree);
}

}  // namespace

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

int BlockRenderer::groupEnd(const Sequencer& sequencer, int first)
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
    const std::size_t rowSamples = std::size_t{Sequencer::ticksPerRow} * samplesPerTick_;
    std::size_t needed = 0;
    int last = first;
    while (last < channelCount) {
        const std::size_t instance = noiseNodes(sequencer.instances[last]);
        const std::size_t release = std::max(instance, noiseNodes(sequencer.releaseVoices[last].instance));
        const std::size_t channel = (instance + release) * rowSamples;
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
    for (int channel = first; channel < last; ++channel) {
        planChannel(sequencer, channel);
    }
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        renderTick(sequencer, first, last, tick);
    }
}

// ---------------------------------------------------------------- plan

void BlockRenderer::planChannel(Sequencer& sequencer, int channel)
{
    ChannelPlan& plan = plans_[static_cast<std::size_t>(channel)];
    plan.sampleBySample = !rendersBlocks(sequencer.instances[channel]) ||
                          !rendersBlocks(sequencer.releaseVoices[channel].instance);
    if (plan.sampleBySample) {
        renderSampleBySample(sequencer, channel);
        return;
    }
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        planTick(sequencer, channel, tick);
    }
}

void BlockRenderer::planTick(Sequencer& sequencer, int channel, int tick)
{
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    TickPlan& plan = plans_[static_cast<std::size_t>(channel)].ticks[static_cast<std::size_t>(tick)];

    runTickHooks(state);
    if (state.retrigger) {
        retrigger(sequencer, channel);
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
    collected_.clear();
    voice.tree->collectNoise(collected_);
    for (Instrument_Noise* node : collected_) {
        noise_.push_back(NoiseDraws{node, noisePool_.size()});
        noisePool_.resize(noisePool_.size() + voice.count);
    }
    voice.noiseEnd = noise_.size();
}

void BlockRenderer::drawNoise(const Voice& instance, const Voice& release)
{
    if (instance.noiseBegin == instance.noiseEnd && release.noiseBegin == release.noiseEnd) {
        return;
    }
    // Sample by sample: the instance's nodes in the order its tree reads
    // them, then the release voice's.
    for (std::uint32_t k = 0; k < samplesPerTick_; ++k) {
        if (k < instance.count) {
            for (std::size_t e = instance.noiseBegin; e < instance.noiseEnd; ++e) {
                noisePool_[noise_[e].offset + k] = noise_[e].node->draw();
            }
        }
        if (k < release.count) {
            for (std::size_t e = release.noiseBegin; e < release.noiseEnd; ++e) {
                noisePool_[noise_[e].offset + k] = noise_[e].node->draw();
            }
        }
    }
}

void BlockRenderer::retrigger(Sequencer& sequencer, int channel)
{
    NoteState& state = sequencer.states[channel];
    Instrument*& instance = sequencer.instances[channel];
    if (instance != nullptr) {
        Instrument* copy = instance->cloneTree();
        // The move into the release voice, with the instance that voice
        // still held kept until the row is rendered: its earlier ticks are
        // not rendered yet.
        ReleaseVoice& voice = sequencer.releaseVoices[channel];
        if (voice.instance != nullptr) {
            displaced_.push_back(voice.instance);
        }
        voice.instance = instance;
        voice.state = state;
        voice.fadeRemaining = ReleaseVoice::fadeLength;
        instance = copy;
        if (instance != nullptr) {
            instance->resetTree();
        }
        state.pitch = state.retriggerPitch;
    }
    state.retrigger = false;
}

void BlockRenderer::renderSampleBySample(Sequencer& sequencer, int channel)
{
    const std::size_t rowSamples = std::size_t{Sequencer::ticksPerRow} * samplesPerTick_;
    RowTerms& terms = rowTerms_[static_cast<std::size_t>(channel)];
    terms.instance.assign(rowSamples, 0.0f);
    terms.volume.assign(rowSamples, 0.0f);
    terms.release.assign(rowSamples, 0.0f);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        TickPlan& plan = plans_[static_cast<std::size_t>(channel)].ticks[static_cast<std::size_t>(tick)];
        runTickHooks(state);
        if (state.retrigger) {
            retrigger(sequencer, channel);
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

void BlockRenderer::renderTick(Sequencer& sequencer, int first, int last, int tick)
{
    for (std::uint32_t start = 0; start < samplesPerTick_; start += maxBlockLength) {
        renderBlock(sequencer, first, last, tick, start, std::min(maxBlockLength, samplesPerTick_ - start));
    }
}

void BlockRenderer::prepareVoice(const Voice& voice, BlockContext& context, std::uint32_t start, std::uint32_t count)
{
    context = BlockContext{};
    context.count = count;
    context.released = voice.released;
    context.scratch = &scratch_;
    context.bank = &bank_;
    context.kernels = &blockKernels();
    if (voice.hooks != noHooks) {
        context.pitch = hookValues_.data() + voice.hooks + start;
    } else {
        float* pitch = scratch_.floats(count);
        std::fill(pitch, pitch + count, voice.pitch);
        context.pitch = pitch;
        context.pitchConstant = true;
    }
    for (std::size_t e = voice.noiseBegin; e < voice.noiseEnd; ++e) {
        noise_[e].node->drawn = noisePool_.data() + noise_[e].offset + start;
    }
    voice.tree->prepareBlock(context);
}

void BlockRenderer::renderBlock(Sequencer& sequencer, int first, int last, int tick, std::uint32_t start,
                                std::uint32_t count)
{
    scratch_.clear();
    bank_.clear();
    const BlockKernels& kernels = blockKernels();
    std::array<BlockContext, channelCount> instanceContexts;
    std::array<BlockContext, channelCount> releaseContexts;
    std::array<std::uint32_t, channelCount> releaseCounts{};
    for (int channel = first; channel < last; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (plans_[c].sampleBySample) {
            continue;
        }
        const TickPlan& plan = plans_[c].ticks[static_cast<std::size_t>(tick)];
        if (plan.instance.tree != nullptr) {
            prepareVoice(plan.instance, instanceContexts[c], start, count);
        }
        if (plan.release.tree != nullptr && start < plan.release.count) {
            releaseCounts[c] = std::min(count, plan.release.count - start);
            prepareVoice(plan.release, releaseContexts[c], start, releaseCounts[c]);
        }
    }
    bank_.advance(kernels, scratch_);

    const std::uint32_t mixStart = rowStart_ + static_cast<std::uint32_t>(tick) * samplesPerTick_ + start;
    for (int channel = first; channel < last; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const TickPlan& plan = plans_[c].ticks[static_cast<std::size_t>(tick)];
        if (plans_[c].sampleBySample) {
            const RowTerms& terms = rowTerms_[c];
            const std::size_t at = static_cast<std::size_t>(tick) * samplesPerTick_ + start;
            const std::uint32_t releaseCount =
                start < plan.release.count ? std::min(count, plan.release.count - start) : 0;
            mixChannel(sequencer, channel, plan.instance.count > 0 ? terms.instance.data() + at : nullptr,
                       terms.volume.data() + at, terms.release.data() + at, releaseCount, mixStart, count);
            continue;
        }
        float* instance = nullptr;
        const float* volume = nullptr;
        if (plan.instance.tree != nullptr) {
            instance = scratch_.floats(count);
            plan.instance.tree->sampleBlock(instanceContexts[c], instance);
            if (plan.instance.hooks != noHooks) {
                volume = hookValues_.data() + plan.instance.hooks + samplesPerTick_ + start;
            } else {
                float* constant = scratch_.floats(count);
                std::fill(constant, constant + count, plan.instance.volume);
                volume = constant;
            }
        }
        float* release = nullptr;
        if (releaseCounts[c] > 0) {
            release = scratch_.floats(releaseCounts[c]);
            plan.release.tree->sampleBlock(releaseContexts[c], release);
            kernels.releaseTerms(release, release, plan.release.volume,
                                 plan.release.fade - static_cast<std::int32_t>(start), releaseCounts[c]);
        }
        mixChannel(sequencer, channel, instance, volume, release, releaseCounts[c], mixStart, count);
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
    auto add = [](float& to, double term, bool open, double gain) {
        if (open) {
            to = static_cast<float>(static_cast<double>(to) + term);
        } else if (gain != 0.0) {
            to = static_cast<float>(static_cast<double>(to) + term * gain);
        }
    };
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool open = mute.open();
        const double gain = mute.nextGain();
        if (instance != nullptr) {
            add(mix[k], static_cast<double>(instance[k]) * static_cast<double>(volume[k]), open, gain);
        }
        if (k < releaseCount) {
            add(mix[k], static_cast<double>(release[k]), open, gain);
        }
    }
}
