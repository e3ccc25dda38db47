/*
 * Gives, for each node type code, the parameters the song text writes for it, in writing order.
 * Each entry names one, says whether it holds a float, and places it either in a slot of the
 * always-stored values or in an entry of the presence mask. Codes no case matches fall to the
 * oscillator list.
 */
#include "song/song_text_names.h"

#include "synth/instrument.h"

std::vector<ParameterName> parameterNames(std::uint8_t typeCode)
{
    switch (typeCode) {
    case TypeCode::adsr:
        return {{"attack", false, 0, -1, true},
                {"decay", false, 1, -1, true},
                {"sustain", true, 2, -1, true},
                {"release", false, 3, -1, true},
                {"gate", false, 4, -1, false}};
    case TypeCode::pitch:
        return {};
    case TypeCode::sum:
    case TypeCode::sumAlt:
    case TypeCode::amplify:
        return {{"gain", true, 0, -1, true}};
    case TypeCode::noise:
        return {{"amplitude", true, 0, -1, true}};
    case TypeCode::interp: {
        std::vector<ParameterName> names{{"duration", false, 0, -1, true}};
        // Points p0 to p15 take optional entries 0 to 15, and none of them is required.
        for (int j = 0; j < 16; ++j) {
            names.push_back({"p" + std::to_string(j), true, -1, j, false});
        }
        return names;
    }
    default: {  // the four oscillators
        std::vector<ParameterName> names{{"freq", true, 0, -1, true}, {"phase", true, -1, 0, false}};
        for (int k = 1; k <= 14; ++k) {
            names.push_back({"h" + std::to_string(k), true, -1, k, false});
        }
        return names;
    }
    }
}
