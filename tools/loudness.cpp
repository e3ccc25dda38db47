/*
 * Computes integrated loudness. It derives the two K-weighting biquads for a sample rate and then
 * meters 16-bit samples in three stages. `add` filters each sample through the shelf and then the
 * high pass, and sums the squares into 100 ms steps. `integrated` builds 400 ms blocks from four
 * consecutive steps and applies the absolute gate and then the relative gate. integratedLoudness
 * runs one meter over a single buffer.
 */
#include "tools/loudness.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The analogue prototypes of the two stages, made digital by the bilinear
// transform with the frequency warped to the given rate. At 48 kHz they
// give the published coefficients of the K-weighting.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

Biquad shelf(double sampleRate)
{
    // k = tan(π f / fs) prewarps the bilinear transform so that the prototype's frequency lands
    // exactly at that frequency in the digital filter.
    const double k = std::tan(std::numbers::pi * shelfFrequency / sampleRate);
    const double vh = std::pow(10.0, shelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / shelfQ + k * k;
    // Every coefficient is divided by a0, so the section's own a0 is 1, which is the form
    // BiquadSection evaluates.
    return {(vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0};
}

Biquad highPass(double sampleRate)
{
    const double k = std::tan(std::numbers::pi * highPassFrequency / sampleRate);
    const double a0 = 1.0 + k / highPassQ + k * k;
    // The published form keeps the numerator at 1, -2, 1 (no gain term).
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0};
}

// Callers test meanSquare > 0 first, because log10(0) would give minus infinity.
double loudnessOf(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

}  // namespace

std::array<Biquad, 2> kWeighting(double sampleRate) { return {shelf(sampleRate), highPass(sampleRate)}; }

LoudnessMeter::LoudnessMeter(double sampleRate)
    : shelf_(shelf(sampleRate)),
      highPass_(highPass(sampleRate)),
      hop_(static_cast<std::size_t>(std::lround(sampleRate * 0.1)))
{
}

void LoudnessMeter::add(const std::int16_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, ++added_) {
        const double y = highPass_(shelf_(samples[i] / 32768.0));
        // Steps are counted over all samples ever added, so split calls fill the same steps as a
        // single call; the first sample always pushes, so back() exists.
        if (added_ % hop_ == 0) {
            steps_.push_back(0.0);
        }
        steps_.back() += y * y;
    }
}

double LoudnessMeter::integrated() const
{
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    // Squares of the weighted signal summed per 100 ms step (whole steps
    // only); a block is four neighbouring steps.
    const std::size_t blockLength = 4 * hop_;
    // A partial last step is ignored. For example, 1 s at 44100 Hz gives 10 steps and blocks j =
    // 0..6, which is 7 blocks overlapping by three steps.
    const std::size_t wholeSteps = added_ / hop_;
    std::vector<double> blocks;
    for (std::size_t j = 0; j + 4 <= wholeSteps; ++j) {
        // Dividing by the block length in samples turns the summed squares into a mean square.
        const double meanSquare = (steps_[j] + steps_[j + 1] + steps_[j + 2] + steps_[j + 3]) / blockLength;
        if (meanSquare > 0 && loudnessOf(meanSquare) > -70.0) {
            blocks.push_back(meanSquare);
        }
    }
    if (blocks.empty()) {
        return minusInfinity;
    }
    double sum = 0;
    for (double block : blocks) {
        sum += block;
    }
    // The relative gate is taken from the mean of the blocks' mean squares, not from the mean of
    // their loudness values.
    const double relativeGate = loudnessOf(sum / static_cast<double>(blocks.size())) - 10.0;
    double gatedSum = 0;
    std::size_t gatedCount = 0;
    for (double block : blocks) {
        if (loudnessOf(block) > relativeGate) {
            gatedSum += block;
            gatedCount += 1;
        }
    }
    return gatedCount == 0 ? minusInfinity : loudnessOf(gatedSum / static_cast<double>(gatedCount));
}

double integratedLoudness(const std::int16_t* samples, std::size_t count, double sampleRate)
{
    LoudnessMeter meter(sampleRate);
    meter.add(samples, count);
    return meter.integrated();
}
