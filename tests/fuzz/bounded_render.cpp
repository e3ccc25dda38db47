#include "bounded_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "song/song_limits.h"
#include "synth/random.h"
#include "synth/simple_nodes.h"

namespace {

// A noise node draws again while |gaussian x amplitude| > 1: about
// 1.25 x |amplitude| draws, and at most about 32768 (one gaussian in 32768
// is exactly 0). A NaN amplitude is kept at once.
double noiseDraws(float amplitude)
{
    if (std::isnan(amplitude)) {
        return 1.0;
    }
    return std::clamp(1.25 * std::fabs(static_cast<double>(amplitude)), 1.0, 32768.0);
}

double treeWork(const Instrument* node)
{
    if (node == nullptr) {
        return 0.0;
    }
    double work = 1.0;
    if (node->typeCode == TypeCode::noise) {
        work = noiseDraws(static_cast<const Instrument_Noise*>(node)->amplitude);
    }
    for (const Instrument* input : node->inputs) {
        work += treeWork(input);
    }
    return work;
}

// The first rows of the song in playing order: (order entry, rows of it).
std::vector<std::pair<std::uint8_t, std::uint32_t>> firstRows(const Song& song, std::uint32_t maxRows)
{
    std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;
    std::uint32_t rows = 0;
    for (std::uint8_t pattern : song.order) {
        if (rows == maxRows) {
            break;
        }
        const std::uint32_t take = std::min<std::uint32_t>(song.patterns[pattern]->rowCount, maxRows - rows);
        entries.emplace_back(pattern, take);
        rows += take;
    }
    return entries;
}

// Work per sample: on each channel the costliest instrument its cells name
// may sound twice (the live instance and the fading one), plus the effects.
double workPerSample(const Song& song, const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries)
{
    std::vector<double> instrumentWork;
    for (const InstrumentTree& tree : song.instruments) {
        instrumentWork.push_back(treeWork(tree.get()));
    }
    double work = 0.0;
    for (int ch = 0; ch < channelCount; ++ch) {
        double costliest = 0.0;
        for (const auto& [pattern, rows] : entries) {
            const auto& track = song.patterns[pattern]->tracks[static_cast<std::size_t>(ch)];
            for (std::uint32_t row = 0; row < rows; ++row) {
                const std::uint8_t number = track[row].instrumentNumber;
                if (number >= 1 && number <= instrumentWork.size()) {
                    costliest = std::max(costliest, instrumentWork[number - 1u]);
                }
            }
        }
        work += 2.0 * costliest + 2.0;
    }
    return work;
}

// The lowest tempo, not below `tempo`, whose ticks are at most
// `samplesPerTick` long.
std::uint16_t tempoForTickLength(std::uint16_t tempo, std::uint32_t samplesPerTick)
{
    if (samplesPerTickAt(tempo) <= samplesPerTick) {
        return tempo;
    }
    // samplesPerTickAt(t) = 110250 / t, rounded down.
    return static_cast<std::uint16_t>(110250u / (samplesPerTick + 1) + 1);
}

}  // namespace

std::unique_ptr<Song> boundedSongStart(const Song& song, const RenderBudget& budget)
{
    auto entries = firstRows(song, budget.maxRows);
    const double perSample = workPerSample(song, entries);
    std::uint32_t rows = 0;
    for (const auto& entry : entries) {
        rows += entry.second;
    }

    // Fewer samples per tick first, then fewer rows at one sample per tick.
    const double affordable = budget.maxWork / perSample;
    const double tickLength = affordable / (6.0 * rows);
    std::uint32_t samplesPerTick = 1;
    if (tickLength >= 1.0) {
        samplesPerTick = static_cast<std::uint32_t>(std::min(tickLength, 110250.0));
    } else {
        // One row of six samples is always rendered unless it alone would
        // take many budgets (many loud noise nodes on many channels).
        if (6.0 * perSample > budget.hardLimitFactor * budget.maxWork) {
            return nullptr;
        }
        entries = firstRows(song, std::max(static_cast<std::uint32_t>(affordable / 6.0), 1u));
    }

    auto start = std::make_unique<Song>();
    for (const InstrumentTree& tree : song.instruments) {
        start->instruments.emplace_back(tree ? tree->cloneTree() : nullptr);
    }
    start->instrumentCount = song.instrumentCount;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const auto& [pattern, take] = entries[e];
        auto copy = std::make_unique<Pattern>(static_cast<std::uint8_t>(take));
        for (std::size_t t = 0; t < copy->tracks.size(); ++t) {
            const auto& source = song.patterns[pattern]->tracks[t];
            std::copy_n(source.begin(), take, copy->tracks[t].begin());
        }
        start->patterns.push_back(std::move(copy));
        start->order.push_back(static_cast<std::uint8_t>(e));
    }
    start->patternCount = static_cast<std::uint8_t>(start->patterns.size());
    start->orderLength = static_cast<std::uint8_t>(start->order.size());
    start->tempo = tempoForTickLength(song.tempo, samplesPerTick);
    start->masterVolume = song.masterVolume;
    return start;
}

Rendering renderWholeSong(const Song& song, RenderPath path)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    const RenderOutput output = sequencer.start(song);
    Rendering rendering;
    rendering.sampleCount = output.sampleCount;
    rendering.samples.resize(output.sampleCount);
    rendering.rows = 1;
    while (stepRow(sequencer, rendering.samples.data(), output)) {
        ++rendering.rows;
    }
    rendering.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
    return rendering;
}
