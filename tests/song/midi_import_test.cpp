/*
 * Checks MIDI import end to end. Each test builds a MIDI file with MidiTrackBuilder and
 * MidiFileBuilder. import() reads its bytes, converts them with importMidi, then compiles the
 * resulting song text with the engine's loader and playability check. AnyInstrument answers every
 * instrument name, so the text compiles without instrument files. Tests then check the import's
 * summary, warnings, tempo and row counts, the comment and cell lines of the text through hasLine,
 * and the notes of the compiled song. The last test exports random songs from randomSongText with
 * exportMidi and imports them back, expecting the same notes.
 */
#include <gtest/gtest.h>

#include <string>

#include "song/midi_export.h"
#include "song/midi_file.h"
#include "song/midi_import.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_text.h"
#include "support/midi_builder.h"
#include "support/song_notes.h"
#include "support/xorshift.h"

namespace {

// Every library name is a plain sine: the imports compile as the tool
// compiles them, without the library on disk.
class AnyInstrument final : public InstrumentLibrary {
public:
    // Always succeeds: every name gets the same one-oscillator song text, and source records the
    // name asked for. The fourth string is left untouched.
    bool findInstrument(const std::string& name, std::string& text, std::string& source,
                        std::string&) const override
    {
        text = "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\ntempo 1\nvolume 1\norder\n";
        source = name;
        return true;
    }
};

// Holds the importer's result beside the song compiled from its text. Tests check song.song before
// dereferencing it, because a text that fails to load gives no song.
struct Imported {
    MidiImport result;
    LoadedSong song;
};

// Imports a file and compiles the text with the engine's own loader and
// limits: every import must give a song a player takes.
Imported import(const std::vector<std::uint8_t>& bytes, MidiImportOptions options = {})
{
    Imported imported;
    MidiFile file;
    std::string error;
    // These are EXPECT rather than ASSERT because gtest's ASSERT macros return void, which a
    // function returning Imported cannot do. A failed read or import still goes on, and the checks
    // below report on whatever was filled in.
    EXPECT_TRUE(readMidiFile(bytes.data(), bytes.size(), file, error)) << error;
    EXPECT_TRUE(importMidi(file, options, imported.result, error)) << error;
    // One library serves every call; the loader receives its address.
    static const AnyInstrument library;
    const std::string& text = imported.result.text;
    // The loader takes bytes, so the text is copied into a vector. On failure the whole text is
    // printed after the error so the offending line can be seen.
    EXPECT_TRUE(loadSongBytes("imported", std::vector<std::uint8_t>(text.begin(), text.end()), SongForm::text,
                              imported.song, error, &library))
        << error << "\n" << text;
    // Only a song that loaded is checked for playability; a load failure has already been reported
    // above.
    if (imported.song.song) {
        EXPECT_TRUE(checkPlayable(imported.song, error)) << error;
    }
    return imported;
}

// The library instruments the text names, in instrument order.
std::vector<std::string> instrumentNames(const std::string& text)
{
    std::vector<std::string> names;
    const std::string mark = " = library \"";
    // Each search starts one past the last match, so every instrument line counts once. A line is
    // found only after a newline, so one at the very start of the text is not.
    for (std::size_t at = text.find("\ninstrument "); at != std::string::npos; at = text.find("\ninstrument ", at + 1)) {
        // The name runs from just after the mark's opening quote to the next quote: for instrument
        // 2 = library "bass-fm" it is bass-fm.
        const std::size_t start = text.find(mark, at) + mark.size();
        names.push_back(text.substr(start, text.find('"', start) - start));
    }
    return names;
}

bool hasLine(const std::string& text, const std::string& line)
{
    // Matches a whole line only, with a newline on both sides. So "tempo 1" does not match "tempo
    // 10", and a line with no newline before or after it is never found.
    return text.find("\n" + line + "\n") != std::string::npos;
}

// 96 ticks a quarter, 4 rows a beat: 24 ticks a row.
TEST(MidiImport, QuantisesToTheNearestRowAndAShortNoteStillSoundsARow)
{
    MidiTrackBuilder track;
    track.noteOn(11, 0, 60).noteOff(9, 0, 60)  // ticks 11 to 20: row 0, shorter than a row
        .noteOn(17, 0, 62).noteOff(47, 0, 62)  // ticks 37 to 84: rows 2 to 4 (3.5 rounds up)
        .end(108);  // the file ends at tick 192: row 8
    // At 24 ticks a row, the first note starts at tick 11 (0.46 rows, so row 0) and the second at
    // tick 37 (1.54 rows, so row 2). The file ends at tick 11 + 9 + 17 + 47 + 108 = 192, and 192 /
    // 24 = 8 rows.
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes());
    ASSERT_TRUE(imported.song.song);
    // Song notes are MIDI keys less 12: key 60 becomes 48 and key 62 becomes 50.
    EXPECT_EQ(playedNotes(*imported.song.song), (std::vector<PlayedNote>{{0, 48, 1}, {2, 50, 4}}));
    EXPECT_EQ(imported.result.rows, 8u);
    EXPECT_EQ(songRowCount(*imported.song.song), 8u);
    EXPECT_EQ(imported.result.summary, "kept 2 of 2 notes");
}

TEST(MidiImport, DropsTheSoftestNotesWhereMoreThanEightSoundAndSaysSo)
{
    MidiTrackBuilder track;
    for (int i = 0; i < 10; ++i) {
        // Ten keys, 60 to 69, start together at velocities 10 to 100, two more than eight. The two
        // softest, keys 60 and 61, are the ones dropped.
        track.noteOn(0, 0, 60 + i, 10 * (i + 1));
    }
    for (int i = 0; i < 10; ++i) {
        // Only the first note-off waits 96 ticks, so all ten notes end together at tick 96 and
        // overlap for their whole length.
        track.noteOff(i == 0 ? 96 : 0, 0, 60 + i);
    }
    track.noteOn(0, 0, 80).noteOff(96, 0, 80).end();  // alone afterwards: kept
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes());
    EXPECT_EQ(imported.result.summary, "kept 9 of 11 notes; 2 dropped where more than 8 sounded at once");
    ASSERT_TRUE(imported.song.song);
    std::vector<int> kept;
    for (const PlayedNote& note : playedNotes(*imported.song.song)) {
        // Adding 12 turns each song note back into its MIDI key.
        kept.push_back(note.note + 12);
    }
    EXPECT_EQ(kept, (std::vector<int>{62, 63, 64, 65, 66, 67, 68, 69, 80}));
    // The summary is also written into the text as a comment line.
    EXPECT_NE(imported.result.text.find("\n# kept 9 of 11 notes; 2 dropped where more than 8 sounded at once\n"),
              std::string::npos);
}

// Groups of three digits are separated by commas; numbers under 1,000 get none.
TEST(MidiImport, CountsAsTheSummaryWritesThem)
{
    EXPECT_EQ(countText(0), "0");
    EXPECT_EQ(countText(106), "106");
    EXPECT_EQ(countText(1204), "1,204");
    EXPECT_EQ(countText(1000000), "1,000,000");
}

// Each MIDI channel gets as many song channels as it sounds notes at once.
TEST(MidiImport, GivesEachChannelAsManySongChannelsAsItsPolyphony)
{
    MidiTrackBuilder chords;
    // Program 48 is listed 1-based as 49. The three-note chords give a polyphony of 3, so this
    // channel takes song channels 1 to 3.
    chords.name("Strings").program(0, 0, 48);
    for (int bar = 0; bar < 2; ++bar) {
        chords.noteOn(0, 0, 60).noteOn(0, 0, 64).noteOn(0, 0, 67);
        chords.noteOff(96, 0, 60).noteOff(0, 0, 64).noteOff(0, 0, 67);
    }
    chords.end();
    MidiTrackBuilder melody;
    // Programs 73 and 33 go on MIDI channels 2 and 3, listed as 74 and 34. Channel 2 plays eight
    // single notes one row apart, so it needs one song channel; channel 3 plays two notes at once,
    // so it needs two.
    melody.program(0, 1, 73).program(0, 2, 33);
    for (int step = 0; step < 8; ++step) {
        melody.noteOn(0, 1, 72 + step).noteOff(24, 1, 72 + step);
    }
    melody.noteOn(0, 2, 36).noteOn(0, 2, 43).noteOff(48, 2, 36).noteOff(0, 2, 43).end();
    const Imported imported = import(MidiFileBuilder(1).track(chords).track(melody).bytes());
    const std::string& text = imported.result.text;
    EXPECT_TRUE(hasLine(text, "# MIDI channel 1 \"Strings\" (program 49) -> pad-strings (song channels 1-3)")) << text;
    EXPECT_TRUE(hasLine(text, "# MIDI channel 2 (program 74) -> lead-flute (song channel 4)")) << text;
    EXPECT_TRUE(hasLine(text, "# MIDI channel 3 (program 34) -> bass-fm (song channels 5-6)")) << text;
    ASSERT_TRUE(imported.song.song);
    // Song channel 4 holds the melody and nothing else.
    const Pattern& pattern = *imported.song.song->patterns[0];
    for (int row = 0; row < 8; ++row) {
        // tracks[3] is song channel 4. Each step lasts 24 ticks, one row, so row r holds key 72 +
        // r, which is note 60 + r.
        EXPECT_EQ(pattern.tracks[3][static_cast<std::size_t>(row)].note, 72 + row - 12) << row;
    }
    // Instruments are listed in MIDI channel order, one per channel here.
    EXPECT_EQ(instrumentNames(text), (std::vector<std::string>{"pad-strings", "lead-flute", "bass-fm"}));
}

TEST(MidiImport, VelocityVolumeAndPanBecomeEffects)
{
    MidiTrackBuilder track;
    // Each note lasts one row, so rows 0 to 4 match the five notes. A V effect is written only
    // when the loudness from velocity, volume and expression changes. Velocity 64 at full volume
    // and velocity 127 at volume 64 both give V81, so row 2 writes none.
    track.noteOn(0, 0, 60, 127).noteOff(24, 0, 60)  // full: no V needed
        .noteOn(0, 0, 60, 64).noteOff(24, 0, 60)  // V81
        .controller(0, 0, 7, 64).noteOn(0, 0, 60, 127).noteOff(24, 0, 60)  // the same volume: nothing new
        .controller(0, 0, 11, 0).noteOn(0, 0, 60, 127).noteOff(24, 0, 60)  // expression 0: V00
        .controller(0, 0, 11, 127).controller(0, 0, 10, 0).noteOn(0, 0, 60, 127).noteOff(24, 0, 60)  // V81 P00
        .end();
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes());
    const std::string& text = imported.result.text;
    for (const char* line : {"00 | C-4 01 ... ...", "01 | C-4 01 V81 ...", "02 | C-4 01 ... ...", "03 | C-4 01 V00 ...",
                             "04 | C-4 01 V81 P00"}) {
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    }
}

// A controller that changes while a note sounds on sets the volume or pan
// in the row it falls on; between notes, the next note takes it.
TEST(MidiImport, VolumeAndPanChangesWhileANoteSoundsBecomeEffectsOnTheirRows)
{
    MidiTrackBuilder track;
    // Deltas add up: volume changes at tick 48 (row 2), pan and expression at 72 (row 3), and the
    // note ends at 96 (row 4). Volume returns at 120 (row 5), and the next note plays ticks 144 to
    // 168.
    track.noteOn(0, 0, 60, 127)
        .controller(48, 0, 7, 64)  // row 2
        .controller(24, 0, 10, 0).controller(0, 0, 11, 64)  // row 3: pan and expression
        .noteOff(24, 0, 60)  // row 4
        .controller(24, 0, 7, 127)  // row 5, no note: the next one takes it
        .noteOn(24, 0, 60, 127).noteOff(24, 0, 60)  // rows 6 to 7
        .end(24);
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes());
    const std::string& text = imported.result.text;
    // Row 6 gets V81 because volume is back at 127 while expression stays at 64, the same level as
    // volume 64 with full expression on row 2.
    for (const char* line : {"00 | C-4 01 ... ...", "01 | ... .. ... ...", "02 | ... .. V81 ...", "03 | ... .. P00 V41",
                             "04 | === .. ... ...", "05 | ... .. ... ...", "06 | C-4 01 V81 ...", "07 | === .. ... ..."}) {
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    }
}

TEST(MidiImport, PlaysChannelTenThroughTheDrumMapAndTakesChosenInstruments)
{
    MidiTrackBuilder track;
    // Channel index 9 is MIDI channel 10. Keys 36 and 42 sound on row 0, and keys 38, 41 and 71 on
    // row 1. Key 71 has no drum-map entry and is dropped, so at most two drums sound at once.
    track.noteOn(0, 9, 36).noteOn(0, 9, 42).noteOff(24, 9, 36).noteOff(0, 9, 42)
        .noteOn(0, 9, 38).noteOn(0, 9, 41).noteOn(0, 9, 71).noteOff(24, 9, 38).noteOff(0, 9, 41).noteOff(0, 9, 71)
        .noteOn(0, 1, 60).noteOff(24, 1, 60)
        .end();
    MidiImportOptions options;
    // instruments is indexed by MIDI channel from 0, so index 1 picks the instrument for MIDI
    // channel 2. With no program change, that channel is listed as program 1.
    options.instruments[1] = "bell";
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes(), options);
    const std::string& text = imported.result.text;
    EXPECT_EQ(imported.result.summary, "kept 5 of 6 notes; 1 drum notes of keys the drum map leaves out dropped");
    EXPECT_TRUE(hasLine(text, "# MIDI channel 10 (drums, song channels 2-3): key 36 -> kick-punch, key 38 -> snare, "
                              "key 41 -> tom, key 42 -> hat-closed"))
        << text;
    EXPECT_TRUE(hasLine(text, "# MIDI channel 2 (program 1) -> bell (chosen) (song channel 1)")) << text;
    ASSERT_TRUE(imported.song.song);
    const std::vector<std::string> names = instrumentNames(text);
    std::vector<std::pair<std::string, int>> played;
    const Pattern& pattern = *imported.song.song->patterns[0];
    for (const auto& track : pattern.tracks) {
        for (const PatternCell& cell : track) {
            // Only notes of 3 and up count, the lowest note randomSongText writes. The cell's
            // instrument number is 1-based, hence the minus one.
            if (cell.note >= 3) {
                played.push_back({names.at(cell.instrumentNumber - 1u), cell.note});
            }
        }
    }
    // Sorted so the check ignores which song channel and row each note took. Kick, hat and snare
    // play note 57, tom plays 53, and bell plays 48 from key 60.
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<std::pair<std::string, int>>{
                          {"bell", 48}, {"hat-closed", 57}, {"kick-punch", 57}, {"snare", 57}, {"tom", 53}}));
}

TEST(MidiImport, TakesTheFirstTempoAndWarnsOfLaterChanges)
{
    struct Case {
        int rowsPerBeat;
        std::uint32_t micro;
        int tempo;
    };
    // The song tempo is the file's beats per minute times rowsPerBeat over 4. 600000 µs a beat is
    // 100 beats a minute: 100 at 4 rows, 200 at 8. 500000 µs is 120, and 120 × 3 / 4 = 90.
    // 0xffffff µs, the largest tempo value, is about 3.58 beats a minute: 4 at 4 rows, and 1
    // rather than 0 at 1 row.
    for (const Case& c : {Case{4, 600000, 100}, Case{8, 600000, 200}, Case{3, 500000, 90}, Case{4, 0xffffff, 4},
                          Case{1, 0xffffff, 1}}) {
        MidiTrackBuilder track;
        track.tempo(0, c.micro).noteOn(0, 0, 60).noteOff(96, 0, 60).end();
        MidiImportOptions options;
        options.rowsPerBeat = c.rowsPerBeat;
        const Imported imported = import(MidiFileBuilder(0).track(track).bytes(), options);
        EXPECT_EQ(imported.result.tempo, c.tempo) << c.micro;
        EXPECT_TRUE(hasLine(imported.result.text, "tempo " + std::to_string(c.tempo)));
    }
    MidiTrackBuilder track;
    // The first beat-long note runs at 500000 µs, so 0.5 s; the second at 250000 µs, so 0.25 s.
    // The file lasts 0.75 s. The song keeps the first tempo, plays both notes at 0.5 s, and lasts
    // 1.0 s.
    track.tempo(0, 500000).noteOn(0, 0, 60).noteOff(96, 0, 60).tempo(0, 250000).noteOn(0, 0, 60).noteOff(96, 0, 60).end();
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes());
    ASSERT_EQ(imported.result.warnings.size(), 1u);
    EXPECT_EQ(imported.result.warnings[0],
              "the file changes its tempo once; the song keeps the first, so it lasts 0:01.0 where the file lasts "
              "0:00.8 (0:00.2 longer)");
}

TEST(MidiImport, WritesARepeatedPatternOnce)
{
    MidiTrackBuilder track;
    for (int bar = 0; bar < 4; ++bar) {
        // Each bar is 48 + 48 + 48 + 240 = 384 ticks, 16 rows at 24 ticks a row. With 16 rows a
        // pattern, each bar fills one pattern exactly, and the four identical bars share pattern
        // 0.
        track.noteOn(0, 0, 60).noteOff(48, 0, 60).noteOn(48, 0, 67).noteOff(48, 0, 67).noteOn(0, 0, 64).noteOff(240, 0, 64);
    }
    track.end();
    MidiImportOptions options;
    options.rowsPerPattern = 16;
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes(), options);
    EXPECT_TRUE(hasLine(imported.result.text, "order 0 0 0 0")) << imported.result.text;
    ASSERT_TRUE(imported.song.song);
    EXPECT_EQ(imported.song.song->patterns.size(), 1u);
}

// A file longer than 255 patterns is cut where the order list ends, and
// says so; the song still plays.
TEST(MidiImport, CutsAFileLongerThanTheSongLimits)
{
    MidiTrackBuilder track;
    // 0x0fffffff is the largest MIDI delta time. The second note starts some 268 million ticks in,
    // far past 255 patterns of 4 rows (1,020 rows), and the file ends later still.
    track.noteOn(0, 0, 60).noteOff(24, 0, 60).noteOn(0x0fffffff, 0, 62).noteOff(24, 0, 62).end(0x0fffffff);
    MidiImportOptions options;
    options.rowsPerPattern = 4;
    const Imported imported = import(MidiFileBuilder(0).track(track).bytes(), options);
    EXPECT_EQ(imported.result.rows, 255u * 4u);
    EXPECT_EQ(imported.result.droppedPastEnd, 1u);
    EXPECT_EQ(imported.result.summary, "kept 1 of 2 notes; 1 dropped past the song's end");
    ASSERT_EQ(imported.result.warnings.size(), 1u);
    // The first place "the song" appears must be where the cut message starts.
    EXPECT_EQ(imported.result.warnings[0].find("the song is cut at 1,020 rows"), imported.result.warnings[0].find("the song"))
        << imported.result.warnings[0];
}

TEST(MidiImport, TakesTheChosenTracksAndChannels)
{
    MidiTrackBuilder first;
    first.noteOn(0, 0, 60).noteOff(24, 0, 60).noteOn(0, 1, 62).noteOff(24, 1, 62).end();
    MidiTrackBuilder second;
    second.noteOn(0, 2, 64).noteOff(24, 2, 64).end();
    const std::vector<std::uint8_t> bytes = MidiFileBuilder(1).track(first).track(second).bytes();
    MidiImportOptions options;
    options.channels = 0b110;  // channels 2 and 3
    // Only channels 2 and 3 count toward the total, so the channel 1 note is neither kept nor
    // counted.
    EXPECT_EQ(import(bytes, options).result.summary, "kept 2 of 2 notes");
    // The channel mask stays set, so with only the first track taken, its channel 2 note is the
    // only one.
    options.tracks = {true, false};
    EXPECT_EQ(import(bytes, options).result.summary, "kept 1 of 1 notes");
    options.tracks = {false, false, true};
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(bytes.data(), bytes.size(), file, error));
    MidiImport result;
    // A track the file lacks makes importMidi fail with a message rather than skip it.
    EXPECT_FALSE(importMidi(file, options, result, error));
    EXPECT_EQ(error, "track 3 was asked for; the file has 2 tracks");
}

// A song of random notes, note-offs, cuts and volumes on every channel, as
// song text.
std::string randomSongText(std::uint32_t seed)
{
    // A zero seed still gives a state of 7, and xorshift never leaves a zero state.
    Xorshift32 random(seed * 2654435761u + 7u);
    std::string text = "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n"
                       "instrument 2 = osc square freq=440 h1=1 { 1: pitch }\n";
    // Makes one to three patterns of 1 to 80 rows, each row with 8 cells.
    const int patterns = 1 + static_cast<int>(random.below(3));
    for (int p = 0; p < patterns; ++p) {
        const int rows = 1 + static_cast<int>(random.below(80));
        text += "pattern " + std::to_string(p) + " rows=" + std::to_string(rows) + "\n";
        for (int row = 0; row < rows; ++row) {
            text += std::to_string(row);
            for (int channel = 0; channel < 8; ++channel) {
                text += " | ";
                // Of each 100 rolls, 20 give a note with instrument 01 or 02, 5 a note-off ===, 3
                // a cut ^^^, and the rest an empty cell. Notes run from 3 to 115.
                const std::uint32_t roll = random.below(100);
                if (roll < 20) {
                    text += noteText(static_cast<std::uint8_t>(3 + random.below(113))) + " 0" +
                            std::to_string(1 + random.below(2));
                    if (random.chance(40)) {
                        // The V value is one hex digit followed by 0, so 0x00 to 0xF0 in steps of
                        // 16.
                        text += " V" + std::string(1, "0123456789ABCDEF"[random.below(16)]) + "0";
                    }
                } else if (roll < 25) {
                    text += "===";
                } else if (roll < 28) {
                    text += "^^^";
                }
            }
            text += "\n";
        }
    }
    text += "order";
    // Writes one to five order entries, each naming any pattern, so patterns may repeat or go
    // unused. The tempo runs from 40 to 339.
    const int entries = 1 + static_cast<int>(random.below(5));
    for (int i = 0; i < entries; ++i) {
        text += " " + std::to_string(random.below(static_cast<std::uint32_t>(patterns)));
    }
    text += "\ntempo " + std::to_string(40 + random.below(300)) + "\nvolume 200\n";
    return text;
}

// Import of an exported song gives the same notes at the same rows.
TEST(MidiImport, GivesBackTheNotesOfAnExportedSong)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const std::string text = randomSongText(seed);
        LoadedSong original;
        std::string error;
        ASSERT_TRUE(loadSongBytes("random", std::vector<std::uint8_t>(text.begin(), text.end()), SongForm::text,
                                  original, error))
            << error;
        const MidiExport exported = exportMidi(*original.song, {"keys-epiano", ""});
        MidiImportOptions options;
        options.rowsPerPattern = 255;
        const Imported imported = import(exported.bytes, options);
        ASSERT_TRUE(imported.song.song) << seed;
        EXPECT_EQ(playedNotes(*imported.song.song), playedNotes(*original.song)) << seed;
        // Rows and the note count are compared besides the notes, so ticks must map back to the
        // same rows and no note may be lost or added.
        EXPECT_EQ(songRowCount(*imported.song.song), songRowCount(*original.song)) << seed;
        EXPECT_EQ(imported.result.notes, exported.notes) << seed;
        EXPECT_EQ(imported.result.tempo, original.song->tempo) << seed;
        // The program change brings the instrument back.
        EXPECT_EQ(instrumentNames(imported.result.text).at(0), "keys-epiano") << seed;
    }
}

}  // namespace
