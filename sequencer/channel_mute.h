#pragma once

#include <cstdint>

// How one channel enters the mix: open, muted, or fading between the two.
// A muted channel keeps running (its notes, effects and noise draws go on as
// in the full mix); only its terms stay out of the mix. A mute set with
// `set` takes effect at once, so the other channels sum exactly as they do
// in the full mix; `fadeTo` ramps the channel's terms over a few
// milliseconds instead, for a change made while the song plays.
class ChannelMute {
public:
    static constexpr std::int32_t fadeLength = 220;  // 5 ms

    void set(bool muted)
    {
        muted_ = muted;
        fadeRemaining_ = 0;
    }

    void fadeTo(bool muted)
    {
        if (muted == muted_) {
            return;
        }
        muted_ = muted;
        // A fade that turns back starts from the gain reached so far.
        fadeRemaining_ = fadeLength - fadeRemaining_;
    }

    bool muted() const { return muted_; }
    // The terms go into the mix unchanged.
    bool open() const { return !muted_ && fadeRemaining_ == 0; }
    // The terms stay out of the mix.
    bool silent() const { return muted_ && fadeRemaining_ == 0; }
    std::int32_t fadeRemaining() const { return fadeRemaining_; }

    // The factor for the channel's terms at the next sample; moves a running
    // fade on by one sample.
    double nextGain()
    {
        if (fadeRemaining_ == 0) {
            return muted_ ? 0.0 : 1.0;
        }
        const double left = static_cast<double>(fadeRemaining_) / fadeLength;
        fadeRemaining_ -= 1;
        return muted_ ? left : 1.0 - left;
    }

    // Adds a term of the channel to a mix value, rounded to single
    // precision: whole while open, times the gain while fading, not at all
    // while silent. `open` and `gain` are those of the sample (open(), then
    // nextGain()).
    static void addTerm(float& mix, double term, bool open, double gain)
    {
        if (open) {
            mix = static_cast<float>(static_cast<double>(mix) + term);
        } else if (gain != 0.0) {
            mix = static_cast<float>(static_cast<double>(mix) + term * gain);
        }
    }

private:
    bool muted_ = false;
    std::int32_t fadeRemaining_ = 0;
};
