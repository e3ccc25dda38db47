#include "synth/block.h"

#include <algorithm>
#include <limits>
#include <new>

#include "synth/allocation_failure.h"

// ------------------------------------------------------------- scratch

namespace {

// Cache-line aligned, so vector loads never split a line needlessly.
constexpr std::size_t scratchAlignment = 64;

// `size` bytes at least, uninitialised; the first aligned byte of them.
std::byte* alignedBlock(std::unique_ptr<std::byte[]>& block, std::size_t size)
{
    block.reset(new std::byte[size + scratchAlignment - 1]);
    const auto address = reinterpret_cast<std::uintptr_t>(block.get());
    return block.get() + ((scratchAlignment - address % scratchAlignment) % scratchAlignment);
}

}  // namespace

void BlockScratch::useBuffer(std::size_t capacity)
{
    // The old buffer goes first, so the two are never held at once; until
    // the new one is there, nothing is handed out of either.
    buffer_.reset();
    start_ = nullptr;
    capacity_ = 0;
    used_ = 0;
    start_ = alignedBlock(buffer_, capacity);
    capacity_ = capacity;
}

void* BlockScratch::bytes(std::size_t count, std::size_t size)
{
    if (count > (std::numeric_limits<std::size_t>::max() - 2 * scratchAlignment) / size) {
        failAllocation();
    }
    const std::size_t rounded = (count * size + scratchAlignment - 1) / scratchAlignment * scratchAlignment;
    taken_ += rounded;
    if (rounded <= capacity_ - used_) {
        void* result = start_ + used_;
        used_ += rounded;
        return result;
    }
    beyond_.emplace_back();
    return alignedBlock(beyond_.back(), rounded);
}

void BlockScratch::clear()
{
    // A round that went beyond the buffer gives the next one a buffer for
    // all it took, and an eighth more for rounds that grow.
    if (!beyond_.empty()) {
        beyond_.clear();
        useBuffer(taken_ + taken_ / 8);
    }
    used_ = 0;
    taken_ = 0;
}

// ---------------------------------------------------------- phase bank

std::uint32_t PhaseBank::add(float* phase, double step, std::uint32_t count, bool history, bool tame)
{
    lanes_.push_back(Lane{phase, step, nullptr, count, history, tame});
    return static_cast<std::uint32_t>(lanes_.size() - 1);
}

std::uint32_t PhaseBank::addVarying(float* phase, const double* steps, std::uint32_t count, bool history, bool tame)
{
    lanes_.push_back(Lane{phase, 0.0, steps, count, history, tame});
    return static_cast<std::uint32_t>(lanes_.size() - 1);
}

void PhaseBank::clear()
{
    lanes_.clear();
}

void PhaseBank::advance(const BlockKernels& kernels, BlockScratch& scratch)
{
    // Lanes run in groups of one kind of step and one length.
    counts_.clear();
    for (const Lane& lane : lanes_) {
        if (std::find(counts_.begin(), counts_.end(), lane.count) == counts_.end()) {
            counts_.push_back(lane.count);
        }
    }
    for (std::uint32_t count : counts_) {
        for (Kind kind : {Kind::tame, Kind::constant, Kind::tameVarying, Kind::varying}) {
            advanceGroup(kernels, scratch, kind, count);
        }
    }
}

PhaseBank::Kind PhaseBank::kindOf(const Lane& lane)
{
    if (lane.steps != nullptr) {
        return lane.tame ? Kind::tameVarying : Kind::varying;
    }
    return lane.tame ? Kind::tame : Kind::constant;
}

void PhaseBank::advanceGroup(const BlockKernels& kernels, BlockScratch& scratch, Kind kind, std::uint32_t count)
{
    const bool varying = kind == Kind::varying || kind == Kind::tameVarying;
    // The lanes whose history is wanted come first, so that only their
    // columns are turned into rows.
    group_.clear();
    for (bool history : {true, false}) {
        for (std::uint32_t l = 0; l < lanes_.size(); ++l) {
            const Lane& lane = lanes_[l];
            if (lane.count == count && kindOf(lane) == kind && lane.wantsHistory == history) {
                group_.push_back(l);
            }
        }
    }
    if (group_.empty()) {
        return;
    }
    // Gathered into padded rows; the padding lanes stand still at 0. Sizes
    // in size_t: a wide tree's matrix outgrows 32 bits long before it
    // outgrows memory.
    const auto lanes = static_cast<std::uint32_t>(group_.size());
    const std::uint32_t width = (lanes + laneMultiple - 1) / laneMultiple * laneMultiple;
    const std::size_t stepCount = varying ? std::size_t{width} * count : width;
    float* phase = scratch.floats(width);
    double* step = scratch.doubles(stepCount);
    float* matrix = scratch.floats(std::size_t{width} * count);
    std::fill(phase, phase + width, 0.0f);
    std::fill(step, step + stepCount, 0.0);
    std::uint32_t withHistory = 0;
    for (std::uint32_t g = 0; g < lanes; ++g) {
        const Lane& lane = lanes_[group_[g]];
        withHistory += lane.wantsHistory ? 1 : 0;
        phase[g] = *lane.phase;
        if (varying) {
            for (std::uint32_t n = 0; n < count; ++n) {
                step[std::size_t{n} * width + g] = lane.steps[n];
            }
        } else {
            step[g] = lane.step;
        }
    }
    if (kind == Kind::varying) {
        kernels.advancePhasesVarying(phase, step, width, count, matrix);
    } else if (kind == Kind::tameVarying) {
        kernels.advanceTamePhasesVarying(phase, step, width, count, matrix);
    } else if (kind == Kind::tame) {
        kernels.advanceTamePhases(phase, step, width, count, matrix);
    } else {
        kernels.advancePhases(phase, step, width, count, matrix);
    }
    const std::uint32_t columns = (withHistory + 7) / 8 * 8;
    float* rows = scratch.floats(std::size_t{columns} * count);
    kernels.transpose(matrix, count, width, columns, rows);
    for (std::uint32_t g = 0; g < lanes; ++g) {
        Lane& lane = lanes_[group_[g]];
        lane.history = lane.wantsHistory ? rows + std::size_t{g} * count : nullptr;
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
