#pragma once

#include <array>

#include "song/song.h"

// Which channels a listener hears, as trackers choose them: each channel
// can be muted, and soloed. While any channel is soloed only the soloed
// channels sound; the mute settings are kept meanwhile and count again once
// the last solo is lifted.
class ChannelChoice {
public:
    void setMuted(int channel, bool muted) { muted_[static_cast<std::size_t>(channel)] = muted; }
    void setSoloed(int channel, bool soloed) { soloed_[static_cast<std::size_t>(channel)] = soloed; }
    bool muted(int channel) const { return muted_[static_cast<std::size_t>(channel)]; }
    bool soloed(int channel) const { return soloed_[static_cast<std::size_t>(channel)]; }

    bool audible(int channel) const
    {
        for (bool soloed : soloed_) {
            if (soloed) {
                return soloed_[static_cast<std::size_t>(channel)];
            }
        }
        return !muted_[static_cast<std::size_t>(channel)];
    }

private:
    std::array<bool, channelCount> muted_{};
    std::array<bool, channelCount> soloed_{};
};
