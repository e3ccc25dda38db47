/*
 * Converts between a comma-separated list of channel numbers 1 to 8 and a bit mask in which bit 0
 * stands for channel 1.
 */
#include "tools/channel_list.h"

#include "song/song.h"

bool parseChannelList(const std::string& text, std::uint8_t& mask, std::string& error)
{
    std::uint8_t read = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Each item must be exactly one digit, so an empty text, an empty item ("1,,2" or a
        // trailing comma) or "10" fails; a repeated channel just sets its bit again.
        if (item.size() != 1 || item[0] < '1' || item[0] > '8') {
            error = "expected channel numbers 1 to 8 separated by commas, got '" + text + "'";
            return false;
        }
        read = static_cast<std::uint8_t>(read | 1u << (item[0] - '1'));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // mask is written only on success.
    mask = read;
    return true;
}

std::string channelListText(std::uint8_t mask)
{
    std::string text;
    for (int channel = 0; channel < channelCount; ++channel) {
        // Mask 0x15 gives "1,3,5".
        if ((mask >> channel & 1u) != 0) {
            text += (text.empty() ? "" : ",") + std::to_string(channel + 1);
        }
    }
    return text;
}
