#pragma once

#include <string>
#include <vector>

#include "song/song.h"
#include "sequencer/channel_mix.h"

// The channels (counted from 0) that get a stem: those that play a note
// somewhere in the order list (a note with an instrument that exists) and
// are heard under `mix`.
std::vector<int> stemChannels(const Song& song, const ChannelMix& mix);

// FOLDER/channel-N.wav, N counted from 1 (.raw for raw samples).
std::string stemPath(const std::string& folder, int channel, bool raw);
