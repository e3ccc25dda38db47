/*
 * Matches each song instrument against library instruments by their trees. Each named library
 * instrument is loaded and parsed once, and its instrument 1 is kept. Each song tree is then
 * compared node for node against that list. Names that cannot be found or parsed, or that have no
 * instrument 1, drop out of the comparison.
 */
#include "song/library_trees.h"

#include <memory>
#include <utility>

#include "song/song_text.h"

std::vector<std::string> libraryInstrumentNames(const SongRecords& records, const std::vector<std::string>& names,
                                                const InstrumentLibrary& library)
{
    std::vector<std::pair<std::string, std::unique_ptr<NodeRecord>>> known;
    for (const std::string& libraryName : names) {
        std::string text;
        std::string source;
        std::string reason;
        SongRecords instrument;
        TextError error;
        if (library.findInstrument(libraryName, text, source, reason) && parseSongText(text, instrument, error) &&
            !instrument.instruments.empty() && instrument.instruments[0]) {
            // The order of `names` decides which name wins when two library trees are equal.
            known.emplace_back(libraryName, std::move(instrument.instruments[0]));
        }
    }
    constexpr std::uint8_t amplify = 5;
    std::vector<std::string> found;
    for (const auto& tree : records.instruments) {
        // A library instrument made softer or louder (amplify { 0: library
        // "NAME" }) is still that instrument.
        const NodeRecord* inner = tree.get();
        // An amplify (type code 5) whose only input is input 0 is unwrapped, so both the whole
        // tree and its inner tree are compared.
        if (inner != nullptr && inner->typeCode == amplify && inner->inputs[0] && !inner->inputs[1] &&
            !inner->inputs[2] && !inner->inputs[3]) {
            inner = inner->inputs[0].get();
        }
        std::string name;
        for (const auto& [libraryName, libraryTree] : known) {
            // An empty instrument slot never matches and gets "".
            if (tree && (*tree == *libraryTree || *inner == *libraryTree)) {
                name = libraryName;
                break;
            }
        }
        // Exactly one entry per instrument, so each position stays aligned with its instrument
        // number.
        found.push_back(name);
    }
    return found;
}
