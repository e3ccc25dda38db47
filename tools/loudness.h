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

// One second-order section: y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y''.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of the K-weighting at a sample rate: the shelf, then the
// high pass.
std::array<Biquad, 2> kWeighting(double sampleRate);

// The integrated loudness in LUFS of 16-bit samples (full scale 32768);
// minus infinity when no block passes the gates: silence, or a signal
// shorter than one 400 ms block.
double integratedLoudness(const std::int16_t* samples, std::size_t count, double sampleRate);
