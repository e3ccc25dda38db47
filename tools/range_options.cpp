/*
 * Turns the text of the range options into a SongRange. While parsing, the command-line validators
 * check only the form of each option. resolveRange can then reread the same text with positionOf
 * and channelsOf, ignoring errors. It checks the places against the song's timeline and folds the
 * mute and solo channel masks into a ChannelMix.
 */
#include "tools/range_options.h"

#include "tools/channel_list.h"

namespace {

std::string checkPosition(const std::string& text)
{
    SongPosition position;
    std::string error;
    // An empty string accepts the text; a non-empty one is the message the command line reports as
    // wrong usage.
    return parseSongPosition(text, position, error) ? std::string() : error;
}

std::string checkChannels(const std::string& text)
{
    std::uint8_t mask = 0;
    std::string error;
    return parseChannelList(text, mask, error) ? std::string() : error;
}

// Reads an option already checked while parsing.
SongPosition positionOf(const std::string& text)
{
    SongPosition position;
    std::string unused;
    parseSongPosition(text, position, unused);
    return position;
}

std::uint8_t channelsOf(const std::string& text)
{
    std::uint8_t mask = 0;
    std::string unused;
    // An option not given stays empty and gives mask 0, no channel, without parsing.
    if (!text.empty()) {
        parseChannelList(text, mask, unused);
    }
    return mask;
}

}  // namespace

void addRangeOptions(CLI::App& command, RangeOptions& options, bool withEnd)
{
    command.add_option("--start", options.start, "Begin at this order entry and row (counted from 0)")
        ->type_name("ORDER[:ROW]")
        ->check(CLI::Validator(checkPosition, ""));
    if (withEnd) {
        command.add_option("--end", options.end, "Stop where this order entry and row begin")
            ->type_name("ORDER[:ROW]")
            ->check(CLI::Validator(checkPosition, ""));
    }
    command.add_option("--mute", options.mute, "Channels to leave out, 1 to 8, comma-separated")
        ->type_name("LIST")
        ->check(CLI::Validator(checkChannels, ""));
    command.add_option("--solo", options.solo, "Channels to hear alone, 1 to 8, comma-separated")
        ->type_name("LIST")
        ->check(CLI::Validator(checkChannels, ""));
}

bool resolveRange(const RangeOptions& options, const Song& song, SongRange& range, std::string& error)
{
    const SongTimeline timeline(song);
    SongRange resolved;
    if (!options.start.empty()) {
        resolved.start = positionOf(options.start);
        const std::string problem = timeline.check(resolved.start);
        if (!problem.empty()) {
            error = "--start " + options.start + ": " + problem;
            return false;
        }
    }
    // Without --end, the range runs to the song's last sample.
    resolved.from = timeline.sampleOf(resolved.start);
    resolved.to = timeline.totalSamples();
    if (!options.end.empty()) {
        const SongPosition end = positionOf(options.end);
        const std::string problem = timeline.checkEnd(end);
        if (!problem.empty()) {
            error = "--end " + options.end + ": " + problem;
            return false;
        }
        resolved.to = timeline.sampleOf(end);
        // The end must lie strictly after the start in samples; an equal place would write nothing
        // and is refused.
        if (resolved.to <= resolved.from) {
            error = "--end " + options.end + ": not after the start (" + positionText(resolved.start) + ")";
            return false;
        }
    }
    const std::uint8_t muted = channelsOf(options.mute);
    const std::uint8_t soloed = channelsOf(options.solo);
    // Bit k of each mask stands for channel index k: a mask of 0b101 sets channels 0 and 2.
    for (int channel = 0; channel < channelCount; ++channel) {
        resolved.mix.setMuted(channel, (muted >> channel & 1u) != 0);
        resolved.mix.setSoloed(channel, (soloed >> channel & 1u) != 0);
    }
    // The caller's range is written only on success, so a failure leaves it as it was.
    range = resolved;
    return true;
}
