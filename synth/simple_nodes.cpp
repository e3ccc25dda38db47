/*
 * Holds four stateless node kinds: Pitch, Sum, Amplify and Noise. Each computes a sample in double
 * and stores it as a float. Under block rendering, each one also fills a block through the shared
 * kernels and gives a bound on its output from its inputs' bounds. Noise takes its values from the
 * process-wide generator in random.h, so the order in which nodes draw fixes the noise. In block
 * rendering, each noise node is listed in that order and reads values drawn ahead into `drawn`.
 */
#include "synth/simple_nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#if VORNEL_BLOCK_RENDERING
#include "synth/block.h"
#endif
#include "synth/random.h"

// --------------------------------------------------------------- Pitch

Instrument* Instrument_Pitch::clone() const
{
    // With nothrow, a failed allocation gives null instead of throwing.
    return new (std::nothrow) Instrument_Pitch(*this);
}

float Instrument_Pitch::ratio(float pitch)
{
    // Pitch 57 is the reference (ratio 1); twelve semitones double it.
    const float exponent = static_cast<float>((static_cast<double>(pitch) - 57.0) / 12.0);
    // Worked numbers: pitch 69 gives exponent (69 - 57) / 12 = 1 and ratio 2; pitch 45 gives
    // exponent -1 and ratio 0.5.
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
}

float Instrument_Pitch::sample(const NoteSignals& state)
{
    const double factor = static_cast<double>(input(0, state));
    return static_cast<float>(static_cast<double>(ratio(state.pitch)) * factor);
}

#if VORNEL_BLOCK_RENDERING
void Instrument_Pitch::sampleBlock(BlockContext& block, float* out)
{
    // Every Pitch node of a block sees the same pitch: the first one works
    // out the ratios, the others take them.
    if (block.pitchRatios == nullptr) {
        // The ratios go into block scratch and their pointer is kept in block.pitchRatios, so
        // later Pitch nodes of the same block copy them instead of computing them again.
        float* ratios = block.scratch->floats(block.count);
        if (block.pitchConstant) {
            std::fill(ratios, ratios + block.count, ratio(block.pitch[0]));
        } else {
            float lastPitch = block.pitch[0];
            float lastRatio = ratio(lastPitch);
            for (std::uint32_t i = 0; i < block.count; ++i) {
                // The ratio is recomputed only when the pitch changes from the sample before.
                // Pitches 57, 57, 69 call ratio twice.
                if (block.pitch[i] != lastPitch) {
                    lastPitch = block.pitch[i];
                    lastRatio = ratio(lastPitch);
                }
                ratios[i] = lastRatio;
            }
        }
        block.pitchRatios = ratios;
    }
    std::copy(block.pitchRatios, block.pitchRatios + block.count, out);
    multiplyByInput(block, out);
}

double Instrument_Pitch::outputBound(const BlockContext& block) const
{
    // The ratio grows with the pitch.
    float highest = block.pitch[0];
    // With a constant pitch every sample equals the first, so the scan is skipped.
    for (std::uint32_t i = 1; i < block.count && !block.pitchConstant; ++i) {
        if (!(block.pitch[i] <= highest)) {
            highest = block.pitch[i];  // a NaN too, which leaves a NaN bound
        }
    }
    // ratio is increasing and positive, so the highest pitch gives the largest factor. The bound
    // is that factor times input 0's bound.
    return static_cast<double>(ratio(highest)) * inputBound(0, block);
}
#endif

// ----------------------------------------------------------------- Sum

Instrument* Instrument_Sum::clone() const
{
    return new (std::nothrow) Instrument_Sum(*this);
}

#if VORNEL_BLOCK_RENDERING
int Instrument_Sum::inputsRead(int order[inputCount]) const
{
    int read = 0;
    for (int i = 0; i < inputCount; ++i) {
        if (inputs[static_cast<std::size_t>(i)] != nullptr) {
            // The indices of the non-empty inputs, in increasing order: with inputs 0 and 2
            // filled, order is {0, 2} and 2 is returned.
            order[read++] = i;
        }
    }
    return read;
}

void Instrument_Sum::sampleBlock(BlockContext& block, float* out)
{
    // With no inputs the result stays 0, and 0 times the gain is 0.
    std::fill(out, out + block.count, 0.0f);
    int order[inputCount];
    const int read = inputsRead(order);
    for (int i = 0; i < read; ++i) {
        // Inputs are added in increasing index order, as sample() adds them.
        block.kernels->addInto(out, inputBlock(order[i], block), block.count);
    }
    block.kernels->multiplyBy(out, out, gain, block.count);
}

double Instrument_Sum::outputBound(const BlockContext& block) const
{
    double total = 0.0;
    for (int i = 0; i < inputCount; ++i) {
        if (inputs[static_cast<std::size_t>(i)] != nullptr) {
            total += inputBound(i, block);
        }
    }
    // The gain may be negative, so its magnitude scales the inputs' total bound.
    return std::fabs(static_cast<double>(gain)) * total;
}
#endif

float Instrument_Sum::sample(const NoteSignals& state)
{
    // Empty inputs are skipped, not read as the neutral 1.0.
    float sum = 0.0f;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] != nullptr) {
            const double value = static_cast<double>(input(static_cast<int>(i), state));
            // Each partial sum is rounded to float before the next input is added.
            sum = static_cast<float>(value + static_cast<double>(sum));
        }
    }
    return static_cast<float>(static_cast<double>(gain) * static_cast<double>(sum));
}

// ------------------------------------------------------------- Amplify

Instrument* Instrument_Amplify::clone() const
{
    return new (std::nothrow) Instrument_Amplify(*this);
}

float Instrument_Amplify::sample(const NoteSignals& state)
{
    return static_cast<float>(static_cast<double>(input(0, state)) * static_cast<double>(gain));
}

#if VORNEL_BLOCK_RENDERING
void Instrument_Amplify::sampleBlock(BlockContext& block, float* out)
{
    block.kernels->multiplyBy(out, inputBlock(0, block), gain, block.count);
}

double Instrument_Amplify::outputBound(const BlockContext& block) const
{
    return std::fabs(static_cast<double>(gain)) * inputBound(0, block);
}
#endif

// --------------------------------------------------------------- Noise

Instrument* Instrument_Noise::clone() const
{
    return new (std::nothrow) Instrument_Noise(*this);
}

float Instrument_Noise::draw() const
{
    // Values beyond +-1 are drawn again rather than clipped. A NaN value
    // (from a non-finite amplitude) fails the test and is kept.
    float noise;
    do {
        // Each attempt calls gaussianRandom again and moves the shared generator. With amplitude 0
        // the first draw is 0 and is kept.
        noise = static_cast<float>(static_cast<double>(gaussianRandom()) *
                                   static_cast<double>(amplitude));
    } while (std::fabs(static_cast<double>(noise)) > 1.0);
    return noise;
}

float Instrument_Noise::sample(const NoteSignals& state)
{
    // The draw comes before the input is read, so this node takes its generator values before any
    // noise node below it.
    const float noise = draw();
    const double level = static_cast<double>(input(0, state));
    return static_cast<float>(level * static_cast<double>(noise));
}

#if VORNEL_BLOCK_RENDERING
void Instrument_Noise::sampleBlock(BlockContext& block, float* out)
{
    // drawn must hold at least block.count values for this block.
    std::copy(drawn, drawn + block.count, out);
    multiplyByInput(block, out);
}

double Instrument_Noise::outputBound(const BlockContext& block) const
{
    // Drawn values lie within [-1, 1], unless the amplitude makes them NaN.
    if (!std::isfinite(amplitude)) {
        return std::numeric_limits<double>::infinity();
    }
    return inputBound(0, block);
}

void Instrument_Noise::collectNoise(std::vector<Instrument_Noise*>& noise)
{
    // A noise node draws before it reads its input.
    noise.push_back(this);
    // This node is pushed before the base class is called, which keeps it ahead of whatever the
    // base adds and matches the order in which sample() draws.
    Instrument::collectNoise(noise);
}
#endif
