/*
 * Plans the ticks of a row for rendering by blocks. planChannel runs planTick once per tick.
 * planTick starts the tick on the sequencer (hooks and retriggers), then records what the instance
 * and the release voice play. When effects move pitch and volume per sample, it lays them out in
 * the row's hookValues, and it reserves and fills each voice's noise. factsOf works out each
 * tree's cost and noise nodes once per row, in treeFacts_ and treeNoise_, which startRow clears
 * along with the row's arrays, while drawerFor keeps its drawers across rows. renderSampleBySample
 * is the other path: it writes a channel's terms straight into the row.
 */
#include "sequencer/row_planner.h"

#include <algorithm>
#include <cstring>

#include "sequencer/effect_hooks.h"
#include "sequencer/sequencer.h"
#include "sequencer/tick_samples.h"
#include "synth/instrument.h"
#include "synth/noise_drawer.h"
#include "synth/oscillator.h"
#include "synth/random.h"
#include "synth/simple_nodes.h"

bool rendersBlocks(const Instrument* tree)
{
    // A null tree counts as rendering by blocks, so a channel with no instance or release voice
    // never forces the sample-by-sample path.
    return tree == nullptr || treeRendersBlocks(*tree);
}

double treeCost(const Instrument* tree)
{
    if (tree == nullptr) {
        return 0.0;
    }
    double cost = 1.0;
    // Relies on the oscillator type codes lying between sine and square. Each harmonic adds a
    // phase step, and a heard one also adds a sine. Example: harmonics {1, 0, 0.5, 0} give 1 + 5 +
    // 0.5 + 5 + 0.5 = 12.
    if (tree->typeCode >= TypeCode::sine && tree->typeCode <= TypeCode::square) {
        const auto& oscillator = static_cast<const Instrument_Osc&>(*tree);
        for (float amplitude : oscillator.harmonics) {
            cost += amplitude != 0.0f ? 5.0 : 0.5;
        }
    }
    // Children are added recursively, so a tree's cost is the sum over all its nodes.
    for (const Instrument* child : tree->inputs) {
        cost += treeCost(child);
    }
    return cost;
}

RowPlanner::RowPlanner() = default;
RowPlanner::~RowPlanner() = default;

void RowPlanner::startRow(RowPlan& row)
{
    row.hookValues.clear();
    row.noisePool.clear();
    row.noise.clear();
    // Facts are learned afresh for each row, so an address matched in factsOf refers to a tree
    // seen while planning this row.
    treeFacts_.clear();
    treeNoise_.clear();
}

std::size_t RowPlanner::noiseAhead(const Sequencer& sequencer, int channel)
{
    // Retriggers copy the channel's instance, and a release voice holds the
    // old instance or the one it holds now: the row's trees have the shapes
    // of these two.
    auto noiseNodes = [this](Instrument* tree) {
        // collected_ is scratch space shared with factsOf, emptied before each use.
        collected_.clear();
        if (tree != nullptr) {
            tree->collectNoise(collected_);
        }
        return collected_.size();
    };
    const std::size_t instance = noiseNodes(sequencer.instances[channel].get());
    // During the row the release voice may hold either tree, so it is counted at the larger of the
    // two noise node counts. Example: instance 2 nodes, release voice 1 node gives (2 + 2) nodes.
    const std::size_t release = std::max(instance, noiseNodes(sequencer.releaseVoices[channel].instance.get()));
    // An upper bound: each noise node of each voice draws at most one value per sample of every
    // tick.
    return (instance + release) * Sequencer::ticksPerRow * sequencer.samplesPerTick;
}

double RowPlanner::estimatedCost(const RowPlan& row, int channel)
{
    double estimate = 0.0;
    for (const TickPlan& ticked : row.channels[static_cast<std::size_t>(channel)].ticks) {
        // Per-sample cost times the samples each voice plays, summed over the ticks. Example: a
        // tree of cost 12 playing 100 samples plus a release tree of cost 3 playing 40 adds 1320
        // for that tick.
        estimate += (ticked.instance.tree != nullptr ? factsOf(ticked.instance.tree).cost * ticked.instance.count : 0.0) +
                    (ticked.release.tree != nullptr ? factsOf(ticked.release.tree).cost * ticked.release.count : 0.0);
    }
    return estimate;
}

void RowPlanner::planChannel(Sequencer& sequencer, RowPlan& row, int channel, std::vector<InstrumentTree>* cutOff,
                             const Instrument* retriggerCopy)
{
    // Ticks go in order, because each planTick moves the sequencer's note state, fade and random
    // state on.
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        planTick(sequencer, row, channel, tick, cutOff, retriggerCopy);
    }
}

void RowPlanner::planTick(Sequencer& sequencer, RowPlan& row, int channel, int tick,
                          std::vector<InstrumentTree>* cutOff, const Instrument* retriggerCopy)
{
    const std::uint32_t samplesPerTick = sequencer.samplesPerTick;
    const auto c = static_cast<std::size_t>(channel);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    TickPlan& plan = row.channels[c].ticks[static_cast<std::size_t>(tick)];

    // The instance a retrigger moves out of the release voice is kept
    // until the rows planned are rendered: their ticks are not rendered yet.
    sequencer.startTick(channel, cutOff, retriggerCopy);

    PlannedVoice& instance = plan.instance;
    // Cleared each tick; the tree is borrowed from the sequencer's instance.
    instance = PlannedVoice{};
    instance.tree = sequencer.instances[channel].get();
    instance.released = state.released;
    if (instance.tree != nullptr) {
        instance.count = samplesPerTick;
        // The sample hooks run once per sample, here at planning time. Their pitches fill
        // hookValues[hooks, hooks + n) and their volumes fill [hooks + n, hooks + 2n). Example:
        // with n = 100 and 300 values already there, pitch takes 300..399 and volume 400..499.
        if (movesPerSample(state)) {
            instance.hooks = row.hookValues.size();
            // Grown before the pointers are taken, since growing may move the array.
            row.hookValues.resize(row.hookValues.size() + 2 * std::size_t{samplesPerTick});
            float* pitch = row.hookValues.data() + instance.hooks;
            float* volume = pitch + samplesPerTick;
            for (std::uint32_t k = 0; k < samplesPerTick; ++k) {
                runSampleHooks(state);
                pitch[k] = state.pitch;
                volume[k] = state.volume;
            }
        }
    }
    // Set even for a silent tick; after per-sample hooks these hold the last sample's values.
    instance.pitch = state.pitch;
    instance.volume = state.volume;

    PlannedVoice& release = plan.release;
    release = PlannedVoice{};
    // The release voice plays only while fade remains, clipped to the tick. Example: fadeRemaining
    // 30 and 100 samples per tick give count 30, fade 30, then 0 remaining, so the next tick has
    // no release voice.
    if (voice.fadeRemaining > 0 && voice.instance) {
        release.tree = voice.instance.get();
        release.count = std::min(samplesPerTick, static_cast<std::uint32_t>(voice.fadeRemaining));
        release.fade = voice.fadeRemaining;
        release.released = voice.state.released;
        release.pitch = voice.state.pitch;
        release.volume = voice.state.volume;
        voice.fadeRemaining -= static_cast<std::int32_t>(release.count);
    }

    // The instance's noise is reserved before the release voice's, which is the order drawNoise
    // draws them in.
    planNoise(row, instance);
    planNoise(row, release);
    drawNoise(row, instance, release, samplesPerTick);
}

void RowPlanner::planNoise(RowPlan& row, PlannedVoice& voice)
{
    // A silent voice keeps an empty range.
    voice.noiseBegin = row.noise.size();
    voice.noiseEnd = row.noise.size();
    if (voice.tree == nullptr) {
        return;
    }
    const TreeFacts facts = factsOf(voice.tree);
    for (std::size_t n = facts.noiseBegin; n < facts.noiseEnd; ++n) {
        Instrument_Noise* node = treeNoise_[n];
        // Each node gets its own stretch of voice.count values in noisePool; the offset is taken
        // before the pool grows.
        row.noise.push_back(NoiseDraws{node, row.noisePool.size(), &drawerFor(node->amplitude)});
        row.noisePool.resize(row.noisePool.size() + voice.count);
    }
    voice.noiseEnd = row.noise.size();
}

void RowPlanner::drawNoise(RowPlan& row, const PlannedVoice& instance, const PlannedVoice& release,
                           std::uint32_t samplesPerTick)
{
    const std::size_t nodes = (instance.noiseEnd - instance.noiseBegin) + (release.noiseEnd - release.noiseBegin);
    if (nodes == 0) {
        return;
    }
    // A single node draws its values in sample order either way, so one drawMany call fills the
    // whole stretch for whichever voice owns it.
    if (nodes == 1) {
        // One node draws alone: all its values in a row.
        const std::size_t e = instance.noiseBegin != instance.noiseEnd ? instance.noiseBegin : release.noiseBegin;
        const std::uint32_t count = instance.noiseBegin != instance.noiseEnd ? instance.count : release.count;
        row.noise[e].drawer->drawMany(row.noisePool.data() + row.noise[e].offset, count);
        return;
    }
    // Sample by sample: the instance's nodes in the order its tree reads
    // them, then the release voice's.
    std::uint32_t state = randomState();
    for (std::uint32_t k = 0; k < samplesPerTick; ++k) {
        if (k < instance.count) {
            for (std::size_t e = instance.noiseBegin; e < instance.noiseEnd; ++e) {
                row.noisePool[row.noise[e].offset + k] = row.noise[e].drawer->draw(state);
            }
        }
        if (k < release.count) {
            for (std::size_t e = release.noiseBegin; e < release.noiseEnd; ++e) {
                row.noisePool[row.noise[e].offset + k] = row.noise[e].drawer->draw(state);
            }
        }
    }
    setRandomState(state);
}

RowPlanner::TreeFacts RowPlanner::factsOf(Instrument* tree)
{
    // Linear search by address.
    for (const TreeFacts& facts : treeFacts_) {
        if (facts.tree == tree) {
            return facts;
        }
    }
    // First sight of the tree: its noise nodes are appended in collection order and its cost is
    // worked out once.
    collected_.clear();
    tree->collectNoise(collected_);
    const std::size_t begin = treeNoise_.size();
    treeNoise_.insert(treeNoise_.end(), collected_.begin(), collected_.end());
    treeFacts_.push_back(TreeFacts{tree, treeCost(tree), begin, treeNoise_.size()});
    return treeFacts_.back();
}

NoiseDrawer& RowPlanner::drawerFor(float amplitude)
{
    for (const auto& drawer : drawers_) {
        const float known = drawer->amplitude();
        // Compares bit patterns, not values: 0.0f and -0.0f get separate drawers, and a NaN
        // amplitude still finds its own.
        if (std::memcmp(&known, &amplitude, sizeof amplitude) == 0) {
            return *drawer;
        }
    }
    // Held by unique_ptr, so the references handed out (and stored in NoiseDraws) stay valid as
    // drawers_ grows.
    drawers_.push_back(std::make_unique<NoiseDrawer>(amplitude));
    return *drawers_.back();
}

void RowPlanner::renderSampleBySample(Sequencer& sequencer, RowPlan& row, int channel,
                                      std::vector<InstrumentTree>* cutOff)
{
    const std::uint32_t samplesPerTick = sequencer.samplesPerTick;
    const std::size_t rowSamples = std::size_t{Sequencer::ticksPerRow} * samplesPerTick;
    ChannelRow& terms = row.channels[static_cast<std::size_t>(channel)];
    // Sized for the whole row and zeroed, so samples a voice does not play stay 0.
    terms.instance.assign(rowSamples, 0.0f);
    terms.volume.assign(rowSamples, 0.0f);
    terms.release.assign(rowSamples, 0.0f);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        TickPlan& plan = terms.ticks[static_cast<std::size_t>(tick)];
        // Without a retrigger copy, a retrigger clones the current instance itself.
        sequencer.startTick(channel, cutOff);
        Instrument* instance = sequencer.instances[channel].get();
        plan.instance = PlannedVoice{};
        plan.release = PlannedVoice{};
        // Only the sample counts go into the plan; the terms themselves go into the row-long
        // arrays.
        plan.instance.count = instance != nullptr ? samplesPerTick : 0;
        plan.release.count = voice.fadeRemaining > 0
                                 ? std::min(samplesPerTick, static_cast<std::uint32_t>(voice.fadeRemaining))
                                 : 0;
        const std::size_t tickStart = static_cast<std::size_t>(tick) * samplesPerTick;
        // Receives each sample from playTickSamples, with indices relative to the tick's start.
        // The instance's output is stored with the note volume at that sample, and the release
        // term is stored as given. startSample has nothing to do: unlike the sequencer's MixSink,
        // no mute gain is applied here.
        struct TermSink {
            float* instance;
            float* volume;
            float* release;
            const NoteState& state;

            void startSample(std::uint32_t) {}
            void instanceSample(std::uint32_t k, float sample)
            {
                instance[k] = sample;
                volume[k] = state.volume;
            }
            void releaseTerm(std::uint32_t k, float term) { release[k] = term; }
        } sink{terms.instance.data() + tickStart, terms.volume.data() + tickStart, terms.release.data() + tickStart,
               state};
        playTickSamples(state, instance, voice, samplesPerTick, sink);
    }
}

