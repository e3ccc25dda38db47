// The example songs through a MIDI file and back: vornel export --midi and
// vornel import keep every note at its row, and the instruments that a
// General MIDI program names come back as themselves.
#include <gtest/gtest.h>

#include <set>

#include "library_files.h"
#include "song/midi_export.h"
#include "song/midi_file.h"
#include "song/midi_import.h"
#include "song/midi_instruments.h"
#include "song/song_limits.h"
#include "support/song_notes.h"
#include "support/test_names.h"
#include "song/library_trees.h"

namespace {

class ExampleSongThroughMidi : public testing::TestWithParam<std::string> {};

TEST_P(ExampleSongThroughMidi, KeepsEveryNoteAtItsRow)
{
    LoadedSong original;
    std::string error;
    ASSERT_TRUE(library_files::load("songs", GetParam(), original, error)) << error;
    const std::vector<std::string> names =
        libraryInstrumentNames(original.records, library_files::names("instruments"), library_files::library());
    // The example songs take most of their instruments from the library.
    EXPECT_GT(std::count_if(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); }),
              static_cast<std::ptrdiff_t>(names.size() / 2));
    const MidiExport exported = exportMidi(*original.song, names);
    MidiFile file;
    ASSERT_TRUE(readMidiFile(exported.bytes.data(), exported.bytes.size(), file, error)) << error;
    MidiImportOptions options;
    MidiImport imported;
    ASSERT_TRUE(importMidi(file, options, imported, error)) << error;
    EXPECT_EQ(imported.summary, "kept " + countText(exported.notes) + " of " + countText(exported.notes) + " notes");
    LoadedSong again;
    ASSERT_TRUE(loadSongBytes("imported", std::vector<std::uint8_t>(imported.text.begin(), imported.text.end()),
                              SongForm::text, again, error, &library_files::library()))
        << error;
    EXPECT_EQ(checkSongLimits(*again.song), "");
    EXPECT_EQ(playedNotes(*again.song), playedNotes(*original.song));
    EXPECT_EQ(again.song->tempo, original.song->tempo);
    EXPECT_EQ(songSampleCount(*again.song), songSampleCount(*original.song));
    // Each instrument a program names is back.
    std::set<std::string> expected;
    for (const std::string& name : names) {
        if (programForInstrument(name)) {
            expected.insert(name);
        }
    }
    for (const std::string& name : expected) {
        EXPECT_NE(imported.text.find("library \"" + name + "\""), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, ExampleSongThroughMidi, testing::ValuesIn(library_files::names("songs")),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
