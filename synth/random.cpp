#include "synth/random.h"

#include <cmath>
#include <cstdint>

#include "synth/full_turn.h"

namespace {

// Linear congruential generator with the classic rand() constants, so the
// noise is the same on every platform and every run.
std::uint32_t randomState = 1;

// 1/32768: turns a draw into a value in [0, 1).
constexpr double drawScale = 3.0517578125e-05;

}  // namespace

int nextRandom()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void restartRandom()
{
    randomState = 1;
}

float gaussianRandom()
{
    // A zero draw would make log(u1) infinite: draw u1 again.
    float u1 = 0.0f;
    do {
        u1 = static_cast<float>(static_cast<double>(nextRandom()) * drawScale);
    } while (!(u1 > 0.0f));
    const float u2 = static_cast<float>(static_cast<double>(nextRandom()) * drawScale);

    const float angle = static_cast<float>(static_cast<double>(u2) * fullTurn);
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float l = static_cast<float>(std::log(static_cast<double>(u1)));
    const float m = static_cast<float>(static_cast<double>(l) * -2.0);
    const float q = static_cast<float>(std::sqrt(static_cast<double>(m)));
    return static_cast<float>(static_cast<double>(q) * static_cast<double>(s));
}
