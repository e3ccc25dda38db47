/*
 * Prepares each carried library instrument once, in the order that embeddedInstruments lists them,
 * so that one index picks both a name and a prepared instrument. A song text's instrument is
 * prepared the same way, through the song loader with the carried library.
 */
#include "plugin/instrument_choice.h"

#include <algorithm>
#include <utility>

#include "plugin/embedded_library.h"
#include "song/song_loader.h"

InstrumentChoice::InstrumentChoice()
{
    for (const EmbeddedInstrument& instrument : embeddedInstruments()) {
        std::string error;
        std::unique_ptr<PreparedInstrument> prepared = prepareSongTextInstrument(instrument.text, 1, error);
        // An instrument that fails to prepare still takes its slot, as one made from no tree, so
        // that indices keep matching the embedded list.
        library_.push_back(prepared ? std::move(prepared) : std::make_unique<PreparedInstrument>(nullptr));
    }
}

std::string_view InstrumentChoice::libraryName(std::size_t index) const
{
    return embeddedInstruments()[index].name;
}

PreparedInstrument& InstrumentChoice::library(std::size_t index)
{
    // An index past the end goes to the last instrument: index 9 of 5 instruments gives index 4.
    return *library_[std::min(index, library_.size() - 1)];
}

int InstrumentChoice::libraryIndex(std::string_view name) const
{
    const auto instruments = embeddedInstruments();
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        if (name == instruments[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::unique_ptr<PreparedInstrument> prepareSongTextInstrument(std::string_view text, int number,
                                                              std::string& error)
{
    const EmbeddedLibrary library;
    LoadedSong loaded;
    if (!loadSongBytes("song text", std::vector<std::uint8_t>(text.begin(), text.end()), SongForm::text, loaded,
                       error, &library)) {
        return nullptr;
    }
    const Song& song = *loaded.song;
    if (number < 1 || number > song.instrumentCount) {
        error = "song text: it has no instrument " + std::to_string(number);
        return nullptr;
    }
    // The tree is moved out of the loaded song, which is dropped on return.
    InstrumentTree& tree = loaded.song->instruments[static_cast<std::size_t>(number - 1)];
    if (!tree) {
        error = "song text: instrument " + std::to_string(number) + " is empty";
        return nullptr;
    }
    auto prepared = std::make_unique<PreparedInstrument>(std::move(tree));
    if (!prepared->ready()) {
        error = "song text: no memory for the instrument's copies";
        return nullptr;
    }
    return prepared;
}
