#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "synth/block_kernels.h"

// Block rendering: a playing tree renders a block of samples at once, node
// by node, instead of one sample through the whole tree at a time. Each
// node's state goes through exactly the steps that as many calls of `sample`
// would take it through; what makes this possible is that every node samples
// the same inputs on every sample whatever the values, and that the one
// thing nodes share, the noise generator, is drawn ahead in the order the
// samples would draw it (the sequencer does that).

// Blocks are at most this long; the sequencer cuts ticks into such blocks.
inline constexpr std::uint32_t maxBlockLength = 128;

// Working memory for one round of blocks: buffers handed out in turn and all
// taken back at once. Buffers stay where they are until then, and any size
// may be asked for: what does not fit in the buffer at hand gets memory of
// its own from the heap for the round, and the next round starts from a
// buffer that holds all this one took. The buffer is left uninitialised,
// so pages a round never touches cost nothing.
class BlockScratch {
public:
    // What a round may take before it first goes beyond the buffer.
    static constexpr std::size_t initialBytes = std::size_t{256} << 10;

    BlockScratch() { useBuffer(initialBytes); }

    float* floats(std::size_t count) { return static_cast<float*>(bytes(count, sizeof(float))); }
    double* doubles(std::size_t count) { return static_cast<double*>(bytes(count, sizeof(double))); }
    // Takes every buffer back.
    void clear();

private:
    void* bytes(std::size_t count, std::size_t size);
    void useBuffer(std::size_t capacity);

    std::unique_ptr<std::byte[]> buffer_;
    std::byte* start_ = nullptr;  // buffer_'s first aligned byte
    std::size_t capacity_ = 0;  // bytes from start_ on
    std::size_t used_ = 0;  // of them handed out
    std::size_t taken_ = 0;  // bytes handed out since the last clear, beyond the buffer too
    std::vector<std::unique_ptr<std::byte[]>> beyond_;  // what did not fit in this round
};

// The harmonics of many oscillators advanced together: one phase step per
// harmonic and sample is a short chain of conversions, and chains of
// different harmonics run side by side only when they come in one loop.
// Oscillators add their harmonics while they prepare a block; `advance`
// runs them all; each oscillator then reads its phases back.
class PhaseBank {
public:
    // Adds a harmonic whose phase advances by `step` on each of `count`
    // samples; returns its lane. `history`: the oscillator needs the phase
    // of every sample, not only the last. `tame`: the phase and the step are
    // tame (tamePhase, tamePhaseStep).
    std::uint32_t add(float* phase, double step, std::uint32_t count, bool history, bool tame);
    // Adds one with a step per sample (`steps` holds count values and must
    // stay valid until advance).
    std::uint32_t addVarying(float* phase, const double* steps, std::uint32_t count, bool history, bool tame);

    // The lane's phase of every sample will not be read after all.
    void forgoHistory(std::uint32_t lane) { lanes_[lane].wantsHistory = false; }

    // Advances every lane; the phases go back to the oscillators.
    void advance(const BlockKernels& kernels, BlockScratch& scratch);
    // The phase of a lane after each of its samples (lanes added with
    // history).
    const float* phases(std::uint32_t lane) const { return lanes_[lane].history; }

    void clear();
    bool empty() const { return lanes_.empty(); }

private:
    struct Lane {
        float* phase;
        double step;
        const double* steps;  // null for a constant step
        std::uint32_t count;
        bool wantsHistory;
        bool tame;  // tame steps from a tame phase
        const float* history = nullptr;
    };
    // Lanes advance in groups of one length and one kind of step.
    enum class Kind { tame, constant, tameVarying, varying };
    static Kind kindOf(const Lane& lane);
    void advanceGroup(const BlockKernels& kernels, BlockScratch& scratch, Kind kind, std::uint32_t count);

    std::vector<Lane> lanes_;
    std::vector<std::uint32_t> group_;
    std::vector<std::uint32_t> counts_;
};

// What the nodes of one playing tree need for a block.
struct BlockContext {
    std::uint32_t count = 0;  // samples in the block, 1 to maxBlockLength
    const float* pitch = nullptr;  // the note's pitch at each sample
    bool pitchConstant = false;  // every entry of pitch is the same
    bool released = false;  // the note state's `released`, fixed for a block
    BlockScratch* scratch = nullptr;
    // Oscillators prepared with a bank leave their phases to it; without one
    // they advance their own.
    PhaseBank* bank = nullptr;
    const BlockKernels* kernels = nullptr;
    // Pitch nodes share the ratios of one block: all of them see the same
    // pitch.
    const float* pitchRatios = nullptr;
    // Where oscillators count the work they do (harmonic samples), for
    // sharing channels out between threads; none when null.
    double* work = nullptr;
};

// A buffer of maxBlockLength ones: the block of an empty input.
const float* onesBlock();

// An output bound below this keeps every product with 0 a zero.
inline constexpr double silentBound = 1e30;
