/*
 * Computes stereo gains for a pan angle by the balance law, and caches them for all 256 P
 * parameters in a table built on first use.
 */
#include "sequencer/pan_gains.h"

#include "sequencer/play_effects.h"
#include "synth/phase_sine.h"

StereoGains panGains(float angle)
{
    if (!(angle < 0.0f) && !(angle > 0.0f)) {
        return {};  // the middle (and, for want of a side, NaN)
    }
    // The outermost angle, that of FF (and, mirrored, of 01).
    static constexpr double hardest = 127.0 * static_cast<double>(panQuarterTurn) * 0.0078125;
    const double off = angle < 0.0f ? -static_cast<double>(angle) : static_cast<double>(angle);
    const double shortOfHardest = static_cast<double>(static_cast<float>(hardest)) - off;
    // The shortfall is scaled by 128/127, so the whole of h maps to a quarter turn; at or beyond h
    // it is clamped to 0.
    const float towardMiddle =
        shortOfHardest > 0.0 ? static_cast<float>(shortOfHardest * (128.0 / 127.0)) : 0.0f;
    const float far = phaseSine(towardMiddle);
    return angle < 0.0f ? StereoGains{1.0f, far} : StereoGains{far, 1.0f};
}

const std::array<StereoGains, 256>& panGainTable()
{
    // A local static is initialised once, even when several threads call at the same time.
    static const std::array<StereoGains, 256> table = [] {
        std::array<StereoGains, 256> gains{};
        for (int parameter = 0; parameter < 256; ++parameter) {
            gains[static_cast<std::size_t>(parameter)] = panGains(panAngle(parameter));
        }
        return gains;
    }();
    return table;
}
