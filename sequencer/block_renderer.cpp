#include "sequencer/block_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "sequencer/effect_hooks.h"
#include "sequencer/sequencer.h"
#include "sequencer/tick_samples.h"
#include "synth/instrument.h"
#include "synth/oscillator.h"
#include "synth/random.h"
#include "synth/simple_nodes.h"

namespace {

// Rows up to this long are planned ahead (the terms of two rows are in hand,
// 12 bytes a sample and channel); longer rows are rendered one at a time.
constexpr std::uint32_t longestRowAhead = 1 << 14;

// Rows longer than this are rendered a tick at a time, so that the terms in
// hand stay small.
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

// A muted channel only moves its state on: its phases, not its sines.
double costWhenMuted(double cost, bool muted)
{
    return muted ? cost * 0.2 : cost;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

BlockRenderer::~BlockRenderer()
{
    for (Instrument* copy : copies_) {
        delete copy;
    }
}

void BlockRenderer::renderRow(Sequencer& sequencer)
{
    // The row is processed already: nothing to do around it.
    class Processed final : public RowSteps {
    public:
        void process() override {}
        bool advance() override { return true; }
        bool rendered() override { return true; }
    } processed;
    renderRows(sequencer, 1, processed);
}

std::uint32_t BlockRenderer::renderRows(Sequencer& sequencer, std::uint32_t rows, RowSteps& steps)
{
    samplesPerTick_ = sequencer.samplesPerTick;
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick_;
    std::uint32_t done = 0;
    RunEnd end;
    while (done < rows && end.more && !end.stopped) {
        end.processed = false;
        if (rowSamples <= longestRowAhead) {
            done += renderAhead(sequencer, rows - done, steps, end);
            if (!end.processed || end.stopped) {
                continue;
            }
        }
        // The next row alone; renderAhead may have processed it already.
        if (!end.processed) {
            steps.process();
        }
        renderRowAlone(sequencer);
        end.more = steps.advance();
        done += 1;
        end.stopped = !steps.rendered();
    }
    return done;
}

void BlockRenderer::convertRow(Sequencer& sequencer, std::uint32_t start)
{
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick_;
    blockKernels().convertMix(sequencer.pcmBuffer.data() + start, sequencer.mixBuffer.data() + start,
                              sequencer.song->masterVolume, rowSamples);
}

// ------------------------------------------------------- a row alone

void BlockRenderer::renderRowAlone(Sequencer& sequencer)
{
    RowPlan& row = rows_[0];
    row.start = sequencer.renderPosition;
    for (int first = 0; first < channelCount;) {
        const int last = groupEnd(sequencer, first);
        renderGroup(sequencer, first, last);
        first = last;
    }
    for (Instrument* tree : displaced_) {
        delete tree;
    }
    displaced_.clear();
    convertRow(sequencer, row.start);
    sequencer.renderPosition += Sequencer::ticksPerRow * samplesPerTick_;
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
    RowPlan& row = rows_[0];
    row.hookValues.clear();
    row.noisePool.clear();
    row.noise.clear();
    treeFacts_.clear();
    treeNoise_.clear();
    for (int channel = first; channel < last; ++channel) {
        ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        // A channel with more noise than a group may draw ahead draws it as
        // it goes, sample by sample.
        plan.sampleBySample = !rendersBlocks(sequencer.instances[channel]) ||
                              !rendersBlocks(sequencer.releaseVoices[channel].instance) ||
                              noiseAhead(sequencer, channel) > noiseBudget;
        if (plan.sampleBySample) {
            renderSampleBySample(sequencer, row, channel);
            continue;
        }
        planChannel(sequencer, row, channel);
        // What the trees counted in the last row tells more (envelopes at 0,
        // silent harmonics) than the estimate.
        ChannelLoad& load = loads_[static_cast<std::size_t>(channel)];
        load.cost = load.counted > 0.0 ? load.counted : estimatedCost(row, channel);
        load.counted = 0.0;
    }
    const int ticksPerSpan = Sequencer::ticksPerRow * samplesPerTick_ <= longestSpan ? Sequencer::ticksPerRow : 1;
    for (int tick = 0; tick < Sequencer::ticksPerRow; tick += ticksPerSpan) {
        renderSpan(sequencer, first, last, Span{tick, ticksPerSpan});
    }
}

void BlockRenderer::renderSpan(Sequencer& sequencer, int first, int last, Span span)
{
    RowPlan& row = rows_[0];
    for (int channel = first; channel < last; ++channel) {
        row.channels[static_cast<std::size_t>(channel)].muted =
            sequencer.mutes[static_cast<std::size_t>(channel)].silent();
    }
    sizeTerms(row, first, last, span);
    shareOut(first, last);
    aloneSpan_ = span;
    const bool helped = !workspaces_[1].channels.empty() && helper_.start(renderWorkspaceJob, this);
    if (!helped) {
        workspaces_[0].channels.insert(workspaces_[0].channels.end(), workspaces_[1].channels.begin(),
                                       workspaces_[1].channels.end());
    }
    // However the owner's part ends (an allocation may fail), the helper's
    // is over before the span is left.
    struct Joined {
        HelperThread& helper;
        bool helped;
        ~Joined()
        {
            if (helped) {
                helper.wait();
            }
        }
    } joined{helper_, helped};
    renderWorkspace(workspaces_[0], row, span);
    if (helped) {
        helper_.wait();
        helper_.rethrowFailure();
    }
    mixSpan(sequencer, row, first, last, span);
}

void BlockRenderer::shareOut(int first, int last)
{
    // The costliest channel first, each to the thread with less to do; the
    // harmonics of one thread's channels go through one bank.
    for (Workspace& workspace : workspaces_) {
        workspace.channels.clear();
    }
    const RowPlan& row = rows_[0];
    std::array<int, channelCount> order{};
    int count = 0;
    for (int channel = first; channel < last; ++channel) {
        if (!row.channels[static_cast<std::size_t>(channel)].sampleBySample) {
            order[static_cast<std::size_t>(count++)] = channel;
        }
    }
    auto costOf = [&](int channel) {
        const auto c = static_cast<std::size_t>(channel);
        return costWhenMuted(loads_[c].cost, row.channels[c].muted);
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
    // Rows alone are rendered span by span; the span in hand is the one in
    // the first row slot's terms.
    self->renderWorkspace(self->workspaces_[1], self->rows_[0], self->aloneSpan_);
}

// --------------------------------------------------- rows planned ahead

bool BlockRenderer::plansAhead(const Sequencer& sequencer)
{
    std::size_t noise = 0;
    for (int channel = 0; channel < channelCount; ++channel) {
        if (!rendersBlocks(sequencer.instances[channel]) || !rendersBlocks(sequencer.releaseVoices[channel].instance)) {
            return false;
        }
        noise += noiseAhead(sequencer, channel);
    }
    return noise <= noiseBudget;
}

void BlockRenderer::shareOutAhead(const Sequencer& sequencer)
{
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * samplesPerTick_;
    std::array<double, channelCount> cost{};
    double total = 0.0;
    for (std::size_t c = 0; c < channelCount; ++c) {
        // Before its trees have counted any work, an estimate from them.
        if (loads_[c].cost <= 0.0) {
            const ReleaseVoice& voice = sequencer.releaseVoices[c];
            const double fading = voice.fadeRemaining > 0 ? static_cast<double>(std::min<std::uint32_t>(
                                                                 rowSamples, static_cast<std::uint32_t>(voice.fadeRemaining)))
                                                          : 0.0;
            loads_[c].cost = treeCost(sequencer.instances[c]) * rowSamples + treeCost(voice.instance) * fading;
        }
        cost[c] = costWhenMuted(loads_[c].cost, sequencer.mutes[c].silent());
        total += cost[c];
    }
    // The helper takes the channels that leave the two threads the least to
    // do at most; the owner also plans and mixes every row.
    const double overhead = ownerOverhead_ * total;
    unsigned best = 0;
    double bestLoad = overhead + total;
    if (threads_ > 1) {
        for (unsigned set = 1; set < (1u << channelCount); ++set) {
            double helper = 0.0;
            for (std::size_t c = 0; c < channelCount; ++c) {
                helper += (set >> c) & 1u ? cost[c] : 0.0;
            }
            const double load = std::max(helper, overhead + total - helper);
            if (load < bestLoad) {
                bestLoad = load;
                best = set;
            }
        }
    }
    for (Workspace& workspace : workspaces_) {
        workspace.channels.clear();
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        const bool helped = ((best >> channel) & 1u) != 0;
        helped_[static_cast<std::size_t>(channel)] = helped;
        workspaces_[helped ? 1 : 0].channels.push_back(channel);
    }
}

void BlockRenderer::keepCopies(const Sequencer& sequencer, const std::array<Instrument*, channelCount>& before)
{
    // A new instance (a note started, or the first of a run) is not being
    // rendered: a copy of it is safe to take and stands for its instrument.
    for (std::size_t c = 0; c < channelCount; ++c) {
        Instrument* instance = sequencer.instances[c];
        if (helped_[c] && instance != before[c]) {
            delete copies_[c];
            copies_[c] = instance != nullptr ? instance->cloneTree() : nullptr;
        }
    }
}

std::uint32_t BlockRenderer::renderAhead(Sequencer& sequencer, std::uint32_t rows, RowSteps& steps, RunEnd& end)
{
    const bool helped = startRun(sequencer, rows);
    // However the run ends (an allocation may fail), the helper is let go
    // and what was cut off is deleted once nothing renders it.
    struct Ending {
        BlockRenderer& renderer;
        Sequencer& sequencer;
        bool helped;
        bool ended = false;
        void finish()
        {
            if (!ended) {
                ended = true;
                renderer.endRun(sequencer, helped);
            }
        }
        ~Ending() { finish(); }
    } ending{*this, sequencer, helped};

    RunTimes times;
    std::uint32_t planned = 0;
    std::uint32_t rendered = 0;
    bool planning = true;
    for (;;) {
        // Plans up to the row after the one rendered next.
        auto started = std::chrono::steady_clock::now();
        while (planning && planned < rows && planned < rendered + 2) {
            if (!planAhead(sequencer, steps, rows_[planned % 2])) {
                end.processed = true;
                planning = false;
                break;
            }
            end.more = steps.advance();
            planning = end.more;
            planned += 1;
            {
                std::lock_guard<std::mutex> lock(progressMutex_);
                planned_ = planned;
            }
            progressChanged_.notify_all();
        }
        times.plan += secondsSince(started);
        if (rendered == planned) {
            break;
        }

        RowPlan& row = rows_[rendered % 2];
        started = std::chrono::steady_clock::now();
        renderWorkspace(workspaces_[0], row, Span{0, Sequencer::ticksPerRow});
        times.audio += secondsSince(started);
        if (helped) {
            std::unique_lock<std::mutex> lock(progressMutex_);
            progressChanged_.wait(lock, [&] { return helperRendered_ > rendered || helperFailed_; });
            if (helperRendered_ <= rendered) {
                // The helper's row failed: what it threw ends the run here.
                lock.unlock();
                ending.finish();
                helper_.rethrowFailure();
            }
        }
        started = std::chrono::steady_clock::now();
        mixSpan(sequencer, row, 0, channelCount, Span{0, Sequencer::ticksPerRow});
        convertRow(sequencer, row.start);
        times.mix += secondsSince(started);
        rendered += 1;
        if (!steps.rendered()) {
            end.stopped = true;
            break;
        }
    }
    // A run cut short leaves the helper on a row planned beyond it: its
    // counts are read once it has let go, and a failure of that row ends
    // the run as any other.
    ending.finish();
    helper_.rethrowFailure();
    learnFromRun(rendered, helped, times);
    return rendered;
}

bool BlockRenderer::startRun(Sequencer& sequencer, std::uint32_t rows)
{
    shareOutAhead(sequencer);
    planned_ = 0;
    helperRendered_ = 0;
    helperFailed_ = false;
    planningDone_ = false;
    helperSeconds_ = 0.0;
    const bool helped = !workspaces_[1].channels.empty() && helper_.start(helperJob, this);
    if (!helped) {
        helped_.fill(false);
        workspaces_[0].channels.insert(workspaces_[0].channels.end(), workspaces_[1].channels.begin(),
                                       workspaces_[1].channels.end());
        workspaces_[1].channels.clear();
    }
    // The helper may be rendering a channel's instance while the owner
    // plans a retrigger of it in a later row: the owner then copies the
    // instrument from a tree of its own. (The first row is planned before
    // the helper renders anything.)
    retriggerFromCopies_ = helped && rows > 1;
    if (retriggerFromCopies_) {
        keepCopies(sequencer, {});
    }
    sequencer.heldCutOffs = &displaced_;
    return helped;
}

void BlockRenderer::endRun(Sequencer& sequencer, bool helped)
{
    if (helped) {
        {
            std::lock_guard<std::mutex> lock(progressMutex_);
            planningDone_ = true;
        }
        progressChanged_.notify_all();
        helper_.wait();
    }
    // Rows alone retrigger from the instances themselves: nothing else
    // renders them then.
    retriggerFromCopies_ = false;
    sequencer.heldCutOffs = nullptr;
    for (Instrument* tree : displaced_) {
        delete tree;
    }
    displaced_.clear();
}

bool BlockRenderer::planAhead(Sequencer& sequencer, RowSteps& steps, RowPlan& row)
{
    const std::array<Instrument*, channelCount> before = sequencer.instances;
    steps.process();
    if (!plansAhead(sequencer)) {
        return false;
    }
    if (retriggerFromCopies_) {
        keepCopies(sequencer, before);
    }
    row.start = sequencer.renderPosition;
    sequencer.renderPosition += Sequencer::ticksPerRow * samplesPerTick_;
    row.hookValues.clear();
    row.noisePool.clear();
    row.noise.clear();
    treeFacts_.clear();
    treeNoise_.clear();
    for (int channel = 0; channel < channelCount; ++channel) {
        ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        plan.sampleBySample = false;
        plan.muted = sequencer.mutes[static_cast<std::size_t>(channel)].silent();
        planChannel(sequencer, row, channel);
    }
    sizeTerms(row, 0, channelCount, Span{0, Sequencer::ticksPerRow});
    return true;
}

void BlockRenderer::learnFromRun(std::uint32_t rendered, bool helped, const RunTimes& times)
{
    // What each channel cost a row, and how much the plan and the mix add
    // to the owner's share, for the next run.
    for (ChannelLoad& load : loads_) {
        if (rendered > 0 && load.counted > 0.0) {
            load.cost = load.counted / rendered;
        }
        load.counted = 0.0;
    }
    const double audio = times.audio + helperSeconds_;
    if (helped && rendered > 0 && audio > 0.0) {
        ownerOverhead_ = (times.plan + times.mix) / audio;
    }
}

void BlockRenderer::helperJob(void* renderer)
{
    static_cast<BlockRenderer*>(renderer)->renderHelperRows();
}

void BlockRenderer::renderHelperRows()
{
    // Should a row fail (memory), the owner waiting for it is let go; the
    // helper thread hands it what was thrown.
    struct LetOwnerGo {
        BlockRenderer& renderer;
        ~LetOwnerGo()
        {
            if (std::uncaught_exceptions() > 0) {
                {
                    std::lock_guard<std::mutex> lock(renderer.progressMutex_);
                    renderer.helperFailed_ = true;
                }
                renderer.progressChanged_.notify_all();
            }
        }
    } letOwnerGo{*this};
    const Span wholeRow{0, Sequencer::ticksPerRow};
    for (std::uint32_t row = 0;; ++row) {
        {
            std::unique_lock<std::mutex> lock(progressMutex_);
            progressChanged_.wait(lock, [&] { return planned_ > row || planningDone_; });
            if (planned_ <= row) {
                return;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        renderWorkspace(workspaces_[1], rows_[row % 2], wholeRow);
        helperSeconds_ += secondsSince(start);
        {
            std::lock_guard<std::mutex> lock(progressMutex_);
            helperRendered_ = row + 1;
        }
        progressChanged_.notify_all();
    }
}

// ---------------------------------------------------------------- plan

double BlockRenderer::estimatedCost(const RowPlan& row, int channel)
{
    double estimate = 0.0;
    for (const TickPlan& ticked : row.channels[static_cast<std::size_t>(channel)].ticks) {
        estimate += (ticked.instance.tree != nullptr ? factsOf(ticked.instance.tree).cost * ticked.instance.count : 0.0) +
                    (ticked.release.tree != nullptr ? factsOf(ticked.release.tree).cost * ticked.release.count : 0.0);
    }
    return estimate;
}

void BlockRenderer::planChannel(Sequencer& sequencer, RowPlan& row, int channel)
{
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        planTick(sequencer, row, channel, tick);
    }
}

void BlockRenderer::planTick(Sequencer& sequencer, RowPlan& row, int channel, int tick)
{
    const auto c = static_cast<std::size_t>(channel);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    TickPlan& plan = row.channels[c].ticks[static_cast<std::size_t>(tick)];

    // The instance a retrigger moves out of the release voice is kept
    // until the rows planned are rendered: their ticks are not rendered yet.
    const bool fromCopy = retriggerFromCopies_ && helped_[c] && copies_[c] != nullptr;
    sequencer.startTick(channel, &displaced_, fromCopy ? copies_[c] : nullptr);

    Voice& instance = plan.instance;
    instance = Voice{};
    instance.tree = sequencer.instances[channel];
    instance.released = state.released;
    if (instance.tree != nullptr) {
        instance.count = samplesPerTick_;
        if (movesPerSample(state)) {
            instance.hooks = row.hookValues.size();
            row.hookValues.resize(row.hookValues.size() + 2 * std::size_t{samplesPerTick_});
            float* pitch = row.hookValues.data() + instance.hooks;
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

    planNoise(row, instance);
    planNoise(row, release);
    drawNoise(row, instance, release);
}

void BlockRenderer::planNoise(RowPlan& row, Voice& voice)
{
    voice.noiseBegin = row.noise.size();
    voice.noiseEnd = row.noise.size();
    if (voice.tree == nullptr) {
        return;
    }
    const TreeFacts facts = factsOf(voice.tree);
    for (std::size_t n = facts.noiseBegin; n < facts.noiseEnd; ++n) {
        Instrument_Noise* node = treeNoise_[n];
        row.noise.push_back(NoiseDraws{node, row.noisePool.size(), &drawerFor(node->amplitude)});
        row.noisePool.resize(row.noisePool.size() + voice.count);
    }
    voice.noiseEnd = row.noise.size();
}

void BlockRenderer::drawNoise(RowPlan& row, const Voice& instance, const Voice& release)
{
    const std::size_t nodes = (instance.noiseEnd - instance.noiseBegin) + (release.noiseEnd - release.noiseBegin);
    if (nodes == 0) {
        return;
    }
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
    for (std::uint32_t k = 0; k < samplesPerTick_; ++k) {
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

void BlockRenderer::renderSampleBySample(Sequencer& sequencer, RowPlan& row, int channel)
{
    const std::size_t rowSamples = std::size_t{Sequencer::ticksPerRow} * samplesPerTick_;
    ChannelRow& terms = row.channels[static_cast<std::size_t>(channel)];
    terms.instance.assign(rowSamples, 0.0f);
    terms.volume.assign(rowSamples, 0.0f);
    terms.release.assign(rowSamples, 0.0f);
    NoteState& state = sequencer.states[channel];
    ReleaseVoice& voice = sequencer.releaseVoices[channel];
    for (int tick = 0; tick < Sequencer::ticksPerRow; ++tick) {
        TickPlan& plan = terms.ticks[static_cast<std::size_t>(tick)];
        sequencer.startTick(channel, &displaced_);
        Instrument* instance = sequencer.instances[channel];
        plan.instance = Voice{};
        plan.release = Voice{};
        plan.instance.count = instance != nullptr ? samplesPerTick_ : 0;
        plan.release.count = voice.fadeRemaining > 0
                                 ? std::min(samplesPerTick_, static_cast<std::uint32_t>(voice.fadeRemaining))
                                 : 0;
        const std::size_t tickStart = static_cast<std::size_t>(tick) * samplesPerTick_;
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
        playTickSamples(state, instance, voice, samplesPerTick_, sink);
    }
}

// --------------------------------------------------------------- audio

void BlockRenderer::sizeTerms(RowPlan& row, int first, int last, Span span)
{
    const std::size_t samples = static_cast<std::size_t>(span.ticks) * samplesPerTick_;
    for (int channel = first; channel < last; ++channel) {
        ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        if (!plan.sampleBySample) {
            plan.instance.resize(samples);
            plan.volume.resize(samples);
            plan.release.resize(samples);
        }
    }
}

void BlockRenderer::renderWorkspace(Workspace& workspace, RowPlan& row, Span span)
{
    if (workspace.channels.empty()) {
        return;
    }
    for (int tick = span.firstTick; tick < span.firstTick + span.ticks; ++tick) {
        for (std::uint32_t start = 0; start < samplesPerTick_; start += maxBlockLength) {
            renderBlock(workspace, row, span, tick, start, std::min(maxBlockLength, samplesPerTick_ - start));
        }
    }
}

void BlockRenderer::prepareVoice(Workspace& workspace, RowPlan& row, const Voice& voice, BlockContext& context,
                                 std::uint32_t start, std::uint32_t count, double* work)
{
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

void BlockRenderer::renderBlock(Workspace& workspace, RowPlan& row, Span span, int tick, std::uint32_t start,
                                std::uint32_t count)
{
    workspace.scratch.clear();
    workspace.bank.clear();
    const BlockKernels& kernels = blockKernels();
    for (int channel : workspace.channels) {
        const auto c = static_cast<std::size_t>(channel);
        const ChannelRow& channelRow = row.channels[c];
        const TickPlan& plan = channelRow.ticks[static_cast<std::size_t>(tick)];
        double* work = &loads_[c].counted;
        workspace.releaseCounts[c] = 0;
        if (plan.instance.tree != nullptr) {
            prepareVoice(workspace, row, plan.instance, workspace.instanceContexts[c], start, count, work);
        }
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

    const std::size_t at = static_cast<std::size_t>(tick - span.firstTick) * samplesPerTick_ + start;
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
                const float* hooked = row.hookValues.data() + plan.instance.hooks + samplesPerTick_ + start;
                std::copy(hooked, hooked + count, volume);
            } else {
                std::fill(volume, volume + count, plan.instance.volume);
            }
        }
        if (workspace.releaseCounts[c] > 0) {
            float* release = channelRow.release.data() + at;
            plan.release.tree->sampleBlock(workspace.releaseContexts[c], release);
            kernels.releaseTerms(release, release, plan.release.volume,
                                 plan.release.fade - static_cast<std::int32_t>(start), workspace.releaseCounts[c]);
        }
    }
}

void BlockRenderer::mixSpan(Sequencer& sequencer, const RowPlan& row, int first, int last, Span span)
{
    for (int channel = first; channel < last; ++channel) {
        const ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        for (int tick = span.firstTick; tick < span.firstTick + span.ticks; ++tick) {
            const TickPlan& ticked = plan.ticks[static_cast<std::size_t>(tick)];
            // Terms of the whole row for a channel rendered sample by sample,
            // else of the span.
            const int termTick = plan.sampleBySample ? tick : tick - span.firstTick;
            const std::size_t at = static_cast<std::size_t>(termTick) * samplesPerTick_;
            const std::uint32_t mixStart = row.start + static_cast<std::uint32_t>(tick) * samplesPerTick_;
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
