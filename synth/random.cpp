#include "synth/random.h"

#include <cmath>
#include <cstdint>

#include "synth/full_turn.h"
#include "synth/phase_sine.h"

namespace {

// Linear congruential generator with the classic rand() constants, so the
// noise is the same on every platform and every run.
std::uint32_t generatorState = 1;

// 1/32768: turns a draw into a value in [0, 1).
constexpr double drawScale = 3.0517578125e-05;

}  // namespace

int nextRandom()
{
    generatorState = nextRandomState(generatorState);
    return randomValue(generatorState);
}

void restartRandom()
{
    generatorState = 1;
}

std::uint32_t randomState()
{
    return generatorState;
}

void setRandomState(std::uint32_t state)
{
    generatorState = state;
}

float gaussianRadius(int r1)
{
    const float u1 = static_cast<float>(static_cast<double>(r1) * drawScale);
    const float l = static_cast<float>(std::log(static_cast<double>(u1)));
    const float m = static_cast<float>(static_cast<double>(l) * -2.0);
    return static_cast<float>(std::sqrt(static_cast<double>(m)));
}

float gaussianSine(int r2)
{
    const float u2 = static_cast<float>(static_cast<double>(r2) * drawScale);
    const float angle = static_cast<float>(static_cast<double>(u2) * fullTurn);
    return phaseSine(angle);
}

float gaussianRandom()
{
    // A zero draw would make log(u1) infinite: draw u1 again.
    int r1 = 0;
    do {
        r1 = nextRandom();
    } while (r1 == 0);
    const int r2 = nextRandom();
    return static_cast<float>(static_cast<double>(gaussianRadius(r1)) * static_cast<double>(gaussianSine(r2)));
}
