#pragma once

#include <cstring>

// Bit for bit: NaNs of one pattern are alike, +0 and -0 are not. For
// comparing what the engine stores (floats, arrays of them, whole numbers)
// exactly; not for types with padding.
template <class T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
