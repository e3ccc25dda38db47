#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero to a 32-bit signed integer the way the x86
// conversion instruction does: NaN, and any value whose truncation falls
// outside the int32 range, gives INT32_MIN. A plain static_cast would be
// undefined behaviour for those values.
inline std::int32_t truncateToInt32(double value)
{
    const double truncated = std::trunc(value);
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(truncated);
}
