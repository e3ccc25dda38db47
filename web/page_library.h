#pragma once

// The instrument library as the page has it: the engine in the browser has
// no folders to search, so the page hands it the texts of the library's
// instruments (served beside it), and `library "NAME"` in a song text is
// taken from those.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "song/instrument_library.h"

class PageLibrary final : public InstrumentLibrary {
public:
    // The instrument `name` is `text` (a library instrument's song text);
    // false, and nothing kept, for a name that is not a library name.
    bool add(const std::string& name, std::string text);

    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string& reason) const override;

    std::size_t size() const { return instruments_.size(); }

    // The names of the instruments it has, sorted.
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::string, std::less<>> instruments_;
};

// The library of this WebAssembly instance, which its song text readers
// use.
PageLibrary& pageLibrary();
