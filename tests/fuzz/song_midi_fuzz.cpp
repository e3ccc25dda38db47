// Bytes as a MIDI file: a file that reads is imported, and the song text
// compiles into a song that meets the limits; a file that does not read is
// refused with one line that names a byte inside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "song/midi_file.h"
#include "song/midi_import.h"
#include "song/song_loader.h"

namespace {

// Every library name is one small instrument: the import's text compiles
// without the library on disk.
class AnyInstrument final : public InstrumentLibrary {
public:
    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string&) const override
    {
        text = "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\ntempo 1\nvolume 1\norder\n";
        source = name;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiFile file;
    std::string error;
    if (!readMidiFile(data, size, file, error)) {
        FUZZ_REQUIRE(error.rfind("byte ", 0) == 0 && error.size() <= 300);
        FUZZ_REQUIRE(std::stoull(error.substr(5)) <= size);
        for (char c : error) {
            FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
        return 0;
    }
    MidiImportOptions options;
    options.rowsPerPattern = 1 + static_cast<int>(size % 255);
    MidiImport imported;
    FUZZ_REQUIRE(importMidi(file, options, imported, error));
    FUZZ_REQUIRE(imported.kept + imported.droppedAtOnce + imported.droppedDrums + imported.droppedOutOfRange +
                     imported.droppedPastEnd ==
                 imported.notes);
    static const AnyInstrument library;
    LoadedSong song;
    FUZZ_REQUIRE(loadSongBytes("imported", std::vector<std::uint8_t>(imported.text.begin(), imported.text.end()),
                               SongForm::text, song, error, &library));
    FUZZ_REQUIRE(checkPlayable(song, error));
    return 0;
}
