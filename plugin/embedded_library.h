#pragma once

// The library's instruments carried inside the program (a plugin has no
// folder of its own to search), written into a source while building
// (cmake/embed_library.cmake), sorted by name.

#include <span>
#include <string>

#include "song/instrument_library.h"

struct EmbeddedInstrument {
    const char* name;
    const char* text;  // the instrument's song text; its instrument 1 is the instrument
};

std::span<const EmbeddedInstrument> embeddedInstruments();

// `library "NAME"` in a song text, taken from the instruments carried.
class EmbeddedLibrary final : public InstrumentLibrary {
public:
    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string& reason) const override;
};
