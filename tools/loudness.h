#pragma once

// Integrated loudness of a mono signal as broadcasters measure it: the
// signal is K-weighted (a high shelf of about +4 dB above 2 kHz and a high
// pass below about 40 Hz), its mean square is taken over blocks of 400 ms
// that overlap by 75 %, and the blocks quieter than -70 LUFS (absolute
// gate) and then those more than 10 LU below the mean of the rest
// (relative gate) are left out. A full-scale 997 Hz sine reads -3.01 LUFS.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One second-order section: y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y''.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of the K-weighting at a sample rate: the shelf, then the
// high pass.
std::array<Biquad, 2> kWeighting(double sampleRate);

// One running section of a filter.
class BiquadSection {
public:
    explicit BiquadSection(const Biquad& c) : c_(c) {}

    double operator()(double x)
    {
        const double y = c_.b0 * x + c_.b1 * x1_ + c_.b2 * x2_ - c_.a1 * y1_ - c_.a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    Biquad c_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The integrated loudness of a signal that comes piece by piece: it keeps
// the weighted squares of each 100 ms step (8 bytes per 4410 samples), not
// the signal. Pieces of any length give what the whole signal gives.
class LoudnessMeter {
public:
    explicit LoudnessMeter(double sampleRate);

    // The next 16-bit samples (full scale 32768).
    void add(const std::int16_t* samples, std::size_t count);
    // In LUFS; minus infinity when no block passes the gates: silence, or
    // a signal shorter than one 400 ms block.
    double integrated() const;

private:
    BiquadSection shelf_;
    BiquadSection highPass_;
    std::size_t hop_;
    std::size_t added_ = 0;  // samples
    std::vector<double> steps_;  // squares summed per step, the last one perhaps partial
};

// The integrated loudness in LUFS of 16-bit samples (LoudnessMeter).
double integratedLoudness(const std::int16_t* samples, std::size_t count, double sampleRate);
