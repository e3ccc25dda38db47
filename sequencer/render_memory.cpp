#include "sequencer/render_memory.h"

#include <algorithm>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_limits.h"
#include "synth/tree_memory.h"

namespace {

// Whether a cell of the song binds one of the two effects.
bool usesEffect(const Song& song, char letter, char other)
{
    for (const auto& pattern : song.patterns) {
        for (const auto& track : pattern->tracks) {
            for (const PatternCell& cell : track) {
                for (const EffectCommand& effect : cell.effects) {
                    if (effect.command == letter || effect.command == other) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// The largest of the trees that the channel's cells name, each measure
// taken on its own.
TreeMemory largestOnChannel(const Song& song, const std::vector<TreeMemory>& trees, int channel)
{
    TreeMemory largest;
    for (const auto& pattern : song.patterns) {
        for (const PatternCell& cell : pattern->tracks[static_cast<std::size_t>(channel)]) {
            if (cell.instrumentNumber >= 1 && cell.instrumentNumber <= trees.size()) {
                const TreeMemory& tree = trees[cell.instrumentNumber - 1u];
                largest.nodes = std::max(largest.nodes, tree.nodes);
                largest.blocks = std::max(largest.blocks, tree.blocks);
                largest.noiseNodes = std::max(largest.noiseNodes, tree.noiseNodes);
            }
        }
    }
    return largest;
}

}  // namespace

std::uint64_t instrumentRenderMemory(const Song& song)
{
    const std::uint32_t samplesPerTick = samplesPerTickAt(song.tempo);
    // Vibrato and slides move the pitch from sample to sample.
    const bool pitchMoves = usesEffect(song, 'H', 'S');
    std::vector<TreeMemory> trees;
    for (const InstrumentTree& tree : song.instruments) {
        trees.push_back(tree ? treeMemory(*tree, std::min(maxBlockLength, samplesPerTick), pitchMoves) : TreeMemory{});
    }
    // A retrigger (Q, J) on every tick of a row cuts off a copy that stays
    // until the row is rendered.
    const std::uint64_t copies = 2 + (usesEffect(song, 'Q', 'J') ? Sequencer::ticksPerRow : 0);
    std::uint64_t total = 0;
    std::uint64_t noiseValues = 0;
    for (int channel = 0; channel < channelCount; ++channel) {
        const TreeMemory largest = largestOnChannel(song, trees, channel);
        total += copies * largest.nodes + 2 * 2 * largest.blocks;
        noiseValues += 2 * largest.noiseNodes * Sequencer::ticksPerRow * samplesPerTick;
    }
    const bool plays = std::any_of(trees.begin(), trees.end(), [](const TreeMemory& tree) { return tree.nodes > 0; });
    return plays ? total + BlockRenderer::ownMemory(samplesPerTick, noiseValues) : 0;
}
