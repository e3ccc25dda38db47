/*
 * Mutes every channel that the mix does not leave audible, either at once with setMuted or with a
 * fade through fadeMuted.
 */
#include "sequencer/channel_mix.h"

#include "sequencer/sequencer.h"

void applyMixAtOnce(const ChannelMix& mix, Sequencer& sequencer)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        sequencer.setMuted(channel, !mix.audible(channel));
    }
}

void applyMixFading(const ChannelMix& mix, Sequencer& sequencer)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        sequencer.fadeMuted(channel, !mix.audible(channel));
    }
}
