#include "synth/block.h"

#include <algorithm>
#include <new>

// ------------------------------------------------------------- scratch

void* BlockScratch::bytes(std::size_t size)
{
    // Cache-line aligned, so vector loads never split a line needlessly.
    size = (size + 63) & ~std::size_t{63};
    if (chunk_ < chunks_.size() && used_ + size > chunkSize) {
        chunk_ += 1;
        used_ = 0;
    }
    if (chunk_ == chunks_.size()) {
        chunks_.push_back(std::make_unique<std::byte[]>(std::max(chunkSize, size) + 64));
        used_ = 0;
    }
    std::byte* base = chunks_[chunk_].get();
    const auto aligned = (reinterpret_cast<std::uintptr_t>(base) + 63) & ~std::uintptr_t{63};
    void* result = reinterpret_cast<std::byte*>(aligned) + used_;
    used_ += size;
    return result;
}

void BlockScratch::clear()
{
    chunk_ = 0;
    used_ = 0;
}

// ---------------------------------------------------------- phase bank

std::uint32_t PhaseBank::add(float* phase, double step, std::uint32_t count)
{
    lanes_.push_back(Lane{phase, step, nullptr, count});
    return static_cast<std::uint32_t>(lanes_.size() - 1);
}

std::uint32_t PhaseBank::addVarying(float* phase, const double* steps, std::uint32_t count)
{
    lanes_.push_back(Lane{phase, 0.0, steps, count});
    return static_cast<std::uint32_t>(lanes_.size() - 1);
}

void PhaseBank::clear()
{
    lanes_.clear();
}

void PhaseBank::advance(const BlockKernels& kernels, BlockScratch& scratch)
{
    // Lanes run in groups of one kind of step and one length.
    std::vector<std::uint32_t> counts;
    for (const Lane& lane : lanes_) {
        counts.push_back(lane.count);
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (std::uint32_t count : counts) {
        advanceGroup(kernels, scratch, false, count);
        advanceGroup(kernels, scratch, true, count);
    }
}

void PhaseBank::advanceGroup(const BlockKernels& kernels, BlockScratch& scratch, bool varying, std::uint32_t count)
{
    group_.clear();
    for (std::uint32_t l = 0; l < lanes_.size(); ++l) {
        if (lanes_[l].count == count && (lanes_[l].steps != nullptr) == varying) {
            group_.push_back(l);
        }
    }
    if (group_.empty()) {
        return;
    }
    // Gather into padded rows; the padding lanes stand still at 0.
    const auto width = static_cast<std::uint32_t>((group_.size() + laneMultiple - 1) / laneMultiple * laneMultiple);
    float* phase = scratch.floats(width);
    double* step = scratch.doubles(varying ? width * count : width);
    float* history = scratch.floats(width * count);
    std::fill(phase, phase + width, 0.0f);
    std::fill(step, step + (varying ? width * count : width), 0.0);
    for (std::uint32_t g = 0; g < group_.size(); ++g) {
        const Lane& lane = lanes_[group_[g]];
        phase[g] = *lane.phase;
        if (varying) {
            for (std::uint32_t n = 0; n < count; ++n) {
                step[n * width + g] = lane.steps[n];
            }
        } else {
            step[g] = lane.step;
        }
    }
    if (varying) {
        kernels.advancePhasesVarying(phase, step, width, count, history);
    } else {
        kernels.advancePhases(phase, step, width, count, history);
    }
    // Each lane's phases in a row of their own, and its last phase back to
    // its oscillator.
    for (std::uint32_t g = 0; g < group_.size(); ++g) {
        Lane& lane = lanes_[group_[g]];
        float* own = scratch.floats(count);
        for (std::uint32_t n = 0; n < count; ++n) {
            own[n] = history[n * width + g];
        }
        lane.history = own;
        *lane.phase = phase[g];
    }
}

// ---------------------------------------------------------------- ones

const float* onesBlock()
{
    static const auto ones = [] {
        std::vector<float> values(maxBlockLength, 1.0f);
        return values;
    }();
    return ones.data();
}
