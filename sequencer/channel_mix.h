#pragma once

#include <cstdint>

class Sequencer;

// Which channels are heard, as a tracker's mute and solo buttons set it.
// Channels count from 0 here; people see them as 1 to 8. Solo leaves the
// mute settings alone: while any channel is soloed exactly the soloed ones
// are heard, and once none is the mutes hold again. Several channels can be
// soloed at once.
class ChannelMix {
public:
    void setMuted(int channel, bool muted) { set(muted_, channel, muted); }
    void setSoloed(int channel, bool soloed) { set(soloed_, channel, soloed); }
    void toggleMute(int channel) { setMuted(channel, !muted(channel)); }
    void toggleSolo(int channel) { setSoloed(channel, !soloed(channel)); }
    void clearSolos() { soloed_ = 0; }

    bool muted(int channel) const { return (muted_ >> channel & 1u) != 0; }
    bool soloed(int channel) const { return (soloed_ >> channel & 1u) != 0; }
    bool anySoloed() const { return soloed_ != 0; }
    bool audible(int channel) const { return anySoloed() ? soloed(channel) : !muted(channel); }

    std::uint8_t mutedMask() const { return muted_; }
    std::uint8_t soloedMask() const { return soloed_; }

private:
    static void set(std::uint8_t& mask, int channel, bool on)
    {
        const auto bit = static_cast<std::uint8_t>(1u << channel);
        mask = static_cast<std::uint8_t>(on ? mask | bit : mask & ~bit);
    }

    std::uint8_t muted_ = 0;
    std::uint8_t soloed_ = 0;
};

// Sets every channel of the sequencer to be heard or not as `mix` says:
// at once (exact), or fading over a few milliseconds (while playing).
void applyMixAtOnce(const ChannelMix& mix, Sequencer& sequencer);
void applyMixFading(const ChannelMix& mix, Sequencer& sequencer);
