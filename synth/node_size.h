#pragma once

#include <cstddef>
#include <cstdint>

// The bytes a node of the kind `typeCode` takes (its object alone, not its
// inputs); for a code that is no kind of the song format, those of the
// largest kind, so that a count made with it stays an upper bound.
std::size_t nodeSize(std::uint32_t typeCode);
