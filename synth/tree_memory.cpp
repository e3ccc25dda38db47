#include "synth/tree_memory.h"

#include <vector>

#include "synth/block.h"
#include "synth/node_size.h"
#include "synth/oscillator.h"

namespace {

// What the heap adds to each node it holds.
constexpr std::uint64_t heapOverhead = 16;
// What aligning a buffer may add to it.
constexpr std::uint64_t alignment = 64;
// A lane's records in the phase bank (in vectors that may have doubled).
constexpr std::uint64_t laneRecords = 128;

bool isOscillator(std::uint32_t typeCode)
{
    return typeCode >= TypeCode::sine && typeCode <= TypeCode::square;
}

// Whether an oscillator's frequency factor may change within a block.
bool frequencyMayVary(const Instrument& oscillator, bool pitchMoves)
{
    const Instrument* factor = oscillator.inputs[1];
    if (factor == nullptr) {
        return false;
    }
    const bool plainPitch = factor->typeCode == TypeCode::pitch && factor->inputs[0] == nullptr;
    return !plainPitch || pitchMoves;
}

}  // namespace

TreeMemory treeMemory(const Instrument& root, std::uint32_t blockLength, bool pitchMoves)
{
    const std::uint64_t length = blockLength;
    // A buffer of a block's values.
    const std::uint64_t blockBuffer = length * sizeof(float) + alignment;
    // One harmonic in the phase bank: its phase after every sample and that
    // phase turned into a row, and its step.
    const std::uint64_t harmonic = length * 2 * sizeof(float) + 3 * alignment + sizeof(double) + laneRecords;
    // For a block whose steps vary, the bank holds the step of every
    // sample, and the oscillator its own copy.
    const std::uint64_t varyingSteps = 2 * (length * sizeof(double) + alignment);
    TreeMemory memory;
    // Without recursion: a tree built in memory may be deeper than a song
    // file allows.
    std::vector<const Instrument*> pending = {&root};
    while (!pending.empty()) {
        const Instrument& node = *pending.back();
        pending.pop_back();
        memory.nodes += nodeSize(node.typeCode) + heapOverhead;
        // Its own block of values, and one for each input it reads.
        memory.blocks += blockBuffer;
        for (const Instrument* input : node.inputs) {
            if (input != nullptr) {
                memory.blocks += blockBuffer;
                pending.push_back(input);
            }
        }
        if (isOscillator(node.typeCode)) {
            const bool varies = frequencyMayVary(node, pitchMoves);
            memory.blocks += Instrument_Osc::harmonicCount * (harmonic + (varies ? varyingSteps : 0));
        }
        memory.noiseNodes += node.typeCode == TypeCode::noise ? 1 : 0;
    }
    return memory;
}
