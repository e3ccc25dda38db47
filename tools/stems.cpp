/*
 * Chooses which channels get a stem by scanning every cell that each order entry plays, and builds
 * each stem's file path in a folder.
 */
#include "tools/stems.h"

namespace {

bool playsNotes(const Song& song, int channel)
{
    // A pattern that appears again in the order is scanned again; the first qualifying cell ends
    // the whole scan.
    for (std::uint32_t entry = 0; entry < song.orderLength; ++entry) {
        const Pattern& pattern = *song.patterns[song.order[entry]];
        for (const PatternCell& cell : pattern.tracks[static_cast<std::size_t>(channel)]) {
            // Only note values of 3 or more count as notes here.
            const bool note = cell.note >= 3;
            // Instrument numbers count from 1; 0, a number past instrumentCount, or an empty slot
            // do not count.
            const bool instrument = cell.instrumentNumber >= 1 && cell.instrumentNumber <= song.instrumentCount &&
                                    song.instruments[cell.instrumentNumber - 1u] != nullptr;
            if (note && instrument) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::vector<int> stemChannels(const Song& song, const ChannelMix& mix)
{
    std::vector<int> channels;
    for (int channel = 0; channel < channelCount; ++channel) {
        if (mix.audible(channel) && playsNotes(song, channel)) {
            channels.push_back(channel);
        }
    }
    return channels;
}

std::string stemPath(const std::string& folder, int channel, bool raw)
{
    // Avoids a doubled slash: for channel 2, both "out" and "out/" give "out/channel-3.wav".
    const bool slash = !folder.empty() && folder.back() == '/';
    return folder + (slash ? "" : "/") + "channel-" + std::to_string(channel + 1) + (raw ? ".raw" : ".wav");
}
