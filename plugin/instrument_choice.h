#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/prepared_instrument.h"

// The instruments instrument mode plays: every instrument of the library,
// all prepared up front, so that choosing one (a parameter, which a host
// may change on its audio thread) allocates nothing; and an instrument of a
// song text that the musician loads (prepareSongTextInstrument).
class InstrumentChoice {
public:
    // Reads the library's instruments and prepares them: allocates.
    InstrumentChoice();

    std::size_t libraryCount() const { return library_.size(); }
    std::string_view libraryName(std::size_t index) const;
    // The library instrument `index`; an index past the list is the last.
    PreparedInstrument& library(std::size_t index);
    // The index of the library instrument `name`, or -1.
    int libraryIndex(std::string_view name) const;

private:
    std::vector<std::unique_ptr<PreparedInstrument>> library_;
};

// Instrument `number` (from 1) of a song text, prepared; its `library
// "NAME"` instruments come from the library carried. Null when the text does
// not read or the instrument is missing or empty, with `error` saying why in
// one line.
std::unique_ptr<PreparedInstrument> prepareSongTextInstrument(std::string_view text, int number,
                                                              std::string& error);
