#pragma once

#include <cstdint>
#include <string>

// Reads a list of channel numbers 1 to 8, comma-separated ("1,3,5"), into a
// mask (bit 0 for channel 1). On failure returns false and sets `error`.
bool parseChannelList(const std::string& text, std::uint8_t& mask, std::string& error);

// "1,3,5" for a mask; empty for none.
std::string channelListText(std::uint8_t mask);
