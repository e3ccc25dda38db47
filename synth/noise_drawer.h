#pragma once

#include <cstdint>
#include <vector>

#include "synth/block_kernels.h"

// Noise values exactly as Instrument_Noise::draw makes them (gaussian values
// times the amplitude, drawn again until one lies within [-1, 1]), with the
// shared generator left exactly where those draws leave it; only faster.
//
// The draws are 15-bit, so each gaussian value is the product of two table
// entries. And the larger the amplitude, the fewer draws pass: at the
// largest ones only a draw whose sine factor is 0 passes, one in 32768. A
// draw can pass only when its second value lies in a small window around the
// sine's zeros, so the drawer scans the generator ahead for such values (a
// vector kernel steps many states at once) and looks closely only at those.
// When the window holds only a few values (the largest amplitudes), it does
// not even scan: for each value it knows where in the generator's cycle the
// value comes (landmarks), and jumps to the next one.
class NoiseDrawer {
public:
    explicit NoiseDrawer(float amplitude);

    // Bytes that the tables all drawers share may take at most (made once
    // per process, as drawers need them).
    static std::uint64_t tableMemory();

    // One value, from the shared generator.
    float draw();
    // One value, from a generator state in hand (read from the shared one
    // and written back by the caller).
    float draw(std::uint32_t& state) const;
    // `count` values in a row, as many draw() calls give.
    void drawMany(float* values, std::uint32_t count);
    float amplitude() const { return amplitude_; }
    // True when it scans ahead (few draws pass).
    bool scans() const { return scans_; }

private:
    // The noise value of draws r1, r2 and whether it passes.
    float value(int r1, int r2) const;
    static bool passes(float value);
    // The redraw loop with the generator's state in hand.
    float drawOneByOne(std::uint32_t& state) const;
    float drawByScanning(std::uint32_t& state) const;
    // Steps the state on to the next value in the window; returns the steps.
    std::uint32_t stepsToWindow(std::uint32_t& state) const;

    float amplitude_;
    const float* radius_;  // the gaussian's factors of each draw
    const float* sine_;
    bool scans_ = false;
    RandomWindow window_{};
    // The landmarks of each value of the window, when it holds few.
    std::vector<const std::vector<std::uint32_t>*> landmarks_;
};
