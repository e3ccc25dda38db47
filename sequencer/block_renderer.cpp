#include "sequencer/block_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "sequencer/row_mix.h"
#include "sequencer/sequencer.h"
#include "synth/instrument.h"
#include "synth/noise_drawer.h"

namespace {

// Rows up to this long are planned ahead (the terms of two rows are in hand,
// 12 bytes a sample and channel); longer rows are rendered one at a time.
constexpr std::uint32_t longestRowAhead = 1 << 14;

// Rows longer than this are rendered a tick at a time, so that the terms in
// hand stay small.
constexpr std::uint32_t longestSpan = 1 << 16;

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

BlockRenderer::~BlockRenderer() = default;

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
    displaced_.clear();
    convertPlannedRow(sequencer, row.start);
    sequencer.renderPosition += Sequencer::ticksPerRow * samplesPerTick_;
}

int BlockRenderer::groupEnd(const Sequencer& sequencer, int first)
{
    std::size_t needed = 0;
    int last = first;
    while (last < channelCount) {
        const std::size_t channel = planner_.noiseAhead(sequencer, last);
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
    planner_.startRow(row);
    for (int channel = first; channel < last; ++channel) {
        ChannelRow& plan = row.channels[static_cast<std::size_t>(channel)];
        // A channel with more noise than a group may draw ahead draws it as
        // it goes, sample by sample.
        plan.sampleBySample = !rendersBlocks(sequencer.instances[channel].get()) ||
                              !rendersBlocks(sequencer.releaseVoices[channel].instance.get()) ||
                              planner_.noiseAhead(sequencer, channel) > noiseBudget;
        if (plan.sampleBySample) {
            planner_.renderSampleBySample(sequencer, row, channel, &displaced_);
            continue;
        }
        planner_.planChannel(sequencer, row, channel, &displaced_, nullptr);
        // What the trees counted in the last row tells more (envelopes at 0,
        // silent harmonics) than the estimate.
        const auto c = static_cast<std::size_t>(channel);
        costs_[c] = counted_[c] > 0.0 ? counted_[c] : planner_.estimatedCost(row, channel);
        counted_[c] = 0.0;
    }
    const int ticksPerSpan = Sequencer::ticksPerRow * samplesPerTick_ <= longestSpan ? Sequencer::ticksPerRow : 1;
    for (int tick = 0; tick < Sequencer::ticksPerRow; tick += ticksPerSpan) {
        renderSpan(sequencer, first, last, TickSpan{tick, ticksPerSpan});
    }
}

void BlockRenderer::renderSpan(Sequencer& sequencer, int first, int last, TickSpan span)
{
    RowPlan& row = rows_[0];
    markMutedChannels(sequencer, row, first, last);
    sizeTerms(row, first, last, span, samplesPerTick_);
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
    renderWorkspace(workspaces_[0], row, span, samplesPerTick_, counted_);
    if (helped) {
        helper_.wait();
        helper_.rethrowFailure();
    }
    mixPlannedSpan(sequencer, row, first, last, span);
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
        return costWhenMuted(costs_[c], row.channels[c].muted);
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
    renderWorkspace(self->workspaces_[1], self->rows_[0], self->aloneSpan_, self->samplesPerTick_, self->counted_);
}

// --------------------------------------------------- rows planned ahead

bool BlockRenderer::plansAhead(const Sequencer& sequencer)
{
    std::size_t noise = 0;
    for (int channel = 0; channel < channelCount; ++channel) {
        if (!rendersBlocks(sequencer.instances[channel].get()) || !rendersBlocks(sequencer.releaseVoices[channel].instance.get())) {
            return false;
        }
        noise += planner_.noiseAhead(sequencer, channel);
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
        if (costs_[c] <= 0.0) {
            const ReleaseVoice& voice = sequencer.releaseVoices[c];
            const double fading = voice.fadeRemaining > 0 ? static_cast<double>(std::min<std::uint32_t>(
                                                                 rowSamples, static_cast<std::uint32_t>(voice.fadeRemaining)))
                                                          : 0.0;
            costs_[c] = treeCost(sequencer.instances[c].get()) * rowSamples + treeCost(voice.instance.get()) * fading;
        }
        cost[c] = costWhenMuted(costs_[c], sequencer.mutes[c].silent());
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

void BlockRenderer::keepCopies(const Sequencer& sequencer, const std::array<const Instrument*, channelCount>& before)
{
    // A new instance (a note started, or the first of a run) is not being
    // rendered: a copy of it is safe to take and stands for its instrument.
    for (std::size_t c = 0; c < channelCount; ++c) {
        const Instrument* instance = sequencer.instances[c].get();
        if (helped_[c] && instance != before[c]) {
            copies_[c].reset(instance != nullptr ? instance->cloneTree() : nullptr);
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
            progress_.planned(planned);
        }
        times.plan += secondsSince(started);
        if (rendered == planned) {
            break;
        }

        RowPlan& row = rows_[rendered % 2];
        started = std::chrono::steady_clock::now();
        renderWorkspace(workspaces_[0], row, TickSpan{0, Sequencer::ticksPerRow}, samplesPerTick_, counted_);
        times.audio += secondsSince(started);
        if (helped && !progress_.waitRendered(rendered)) {
            // The helper's row failed: what it threw ends the run here.
            ending.finish();
            helper_.rethrowFailure();
        }
        started = std::chrono::steady_clock::now();
        mixPlannedSpan(sequencer, row, 0, channelCount, TickSpan{0, Sequencer::ticksPerRow});
        convertPlannedRow(sequencer, row.start);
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
    progress_.start();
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
        progress_.planningDone();
        helper_.wait();
    }
    // Rows alone retrigger from the instances themselves: nothing else
    // renders them then.
    retriggerFromCopies_ = false;
    sequencer.heldCutOffs = nullptr;
    displaced_.clear();
}

bool BlockRenderer::planAhead(Sequencer& sequencer, RowSteps& steps, RowPlan& row)
{
    std::array<const Instrument*, channelCount> before{};
    for (std::size_t c = 0; c < channelCount; ++c) {
        before[c] = sequencer.instances[c].get();
    }
    steps.process();
    if (!plansAhead(sequencer)) {
        return false;
    }
    if (retriggerFromCopies_) {
        keepCopies(sequencer, before);
    }
    row.start = sequencer.renderPosition;
    sequencer.renderPosition += Sequencer::ticksPerRow * samplesPerTick_;
    planner_.startRow(row);
    markMutedChannels(sequencer, row, 0, channelCount);
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        row.channels[c].sampleBySample = false;
        const bool fromCopy = retriggerFromCopies_ && helped_[c] && copies_[c] != nullptr;
        planner_.planChannel(sequencer, row, channel, &displaced_, fromCopy ? copies_[c].get() : nullptr);
    }
    sizeTerms(row, 0, channelCount, TickSpan{0, Sequencer::ticksPerRow}, samplesPerTick_);
    return true;
}

void BlockRenderer::learnFromRun(std::uint32_t rendered, bool helped, const RunTimes& times)
{
    // What each channel cost a row, and how much the plan and the mix add
    // to the owner's share, for the next run.
    for (std::size_t c = 0; c < channelCount; ++c) {
        if (rendered > 0 && counted_[c] > 0.0) {
            costs_[c] = counted_[c] / rendered;
        }
        counted_[c] = 0.0;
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
                renderer.progress_.failed();
            }
        }
    } letOwnerGo{*this};
    const TickSpan wholeRow{0, Sequencer::ticksPerRow};
    for (std::uint32_t row = 0; progress_.waitPlanned(row); ++row) {
        const auto start = std::chrono::steady_clock::now();
        renderWorkspace(workspaces_[1], rows_[row % 2], wholeRow, samplesPerTick_, counted_);
        helperSeconds_ += secondsSince(start);
        progress_.rendered(row + 1);
    }
}
