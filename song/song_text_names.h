#pragma once

// Names the song text gives to node kinds and their parameters; shared by
// the text's reader and writer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ParameterName {
    std::string name;
    bool isFloat = false;
    // Exactly one of the two is >= 0: the index among the node's always
    // stored values, or the entry of its presence mask.
    int fixedIndex = -1;
    int optionalEntry = -1;
    bool required = false;  // fixed values left out are an error unless false (then 0)
};

struct KindName {
    std::string_view text;  // as written, e.g. "osc sine"
    std::uint8_t typeCode;
};

inline constexpr std::array<KindName, 11> kindNames{{
    {"adsr", 1},
    {"pitch", 2},
    {"sum", 3},
    {"sum4", 4},
    {"amplify", 5},
    {"interp", 6},
    {"osc sine", 7},
    {"osc saw", 8},
    {"osc triangle", 9},
    {"osc square", 10},
    {"noise", 11},
}};

// The parameters of a kind, in the order the text writes them.
std::vector<ParameterName> parameterNames(std::uint8_t typeCode);
