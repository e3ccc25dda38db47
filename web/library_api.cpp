// The C functions by which the page hands the library's instruments to a
// WebAssembly instance (web/page_library.h): to the editor's reader in the
// page and to each worker's player, so that `library "NAME"` reads
// everywhere.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "web/page_library.h"

namespace {

std::vector<std::uint8_t> entry;

}  // namespace

extern "C" {

// Room for `size` bytes: an instrument's name, then its text.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vornel_library_input(std::uint32_t size)
{
    entry.assign(size, 0);
    return entry.data();
}

// Adds the instrument in the input, its name its first `nameSize` bytes;
// 1 when taken, 0 for a name that is not a library name.
EMSCRIPTEN_KEEPALIVE int vornel_library_add(std::uint32_t nameSize)
{
    if (nameSize > entry.size()) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(entry.data());
    const bool added =
        pageLibrary().add(std::string(bytes, nameSize), std::string(bytes + nameSize, entry.size() - nameSize));
    entry = {};
    return added ? 1 : 0;
}

}  // extern "C"
