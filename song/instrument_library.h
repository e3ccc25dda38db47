#pragma once

// Where `library "NAME"` in a song text finds its instrument. A library
// instrument is a song text of its own, instruments/NAME.txt in a library
// folder, whose instrument 1 is the instrument (the rest of it, a short
// pattern, lets it be played by itself). The text is read when the song is
// compiled, so a block holds the whole tree and needs no library to play.

#include <string>
#include <string_view>
#include <vector>

class InstrumentLibrary {
public:
    virtual ~InstrumentLibrary() = default;

    // The text of the instrument `name` (a library name, see
    // isLibraryName) and `source`, what messages call it (its path). False
    // with `reason` in a few words when there is no such instrument.
    virtual bool findInstrument(const std::string& name, std::string& text, std::string& source,
                                std::string& reason) const = 0;
};

// A library name: 1 to 64 lower-case letters, digits, '-' and '_', not
// starting with '-'. Nothing else can reach a file name.
bool isLibraryName(std::string_view name);

// A library on disk: folders searched in the order given, each holding an
// instruments/ folder; the first that has the name wins.
class FolderLibrary final : public InstrumentLibrary {
public:
    explicit FolderLibrary(std::vector<std::string> folders) : folders_(std::move(folders)) {}

    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string& reason) const override;

    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::vector<std::string> folders_;
};
