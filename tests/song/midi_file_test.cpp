/*
 * Tests for the MIDI file reader. Each test builds a file's bytes with the track and file
 * builders, sometimes patching or cutting them by hand, and reads them with readMidiFile. The
 * checks cover the note events, their absolute ticks, the tempo and time signature events, track
 * names and lastTick. Bad files must fail with one exact, single-line message that begins with the
 * byte offset.
 */
#include <gtest/gtest.h>

#include "song/midi_file.h"
#include "support/midi_builder.h"

namespace {

// Adapts a byte vector to the reader's pointer-and-size form.
bool read(const std::vector<std::uint8_t>& bytes, MidiFile& file, std::string& error)
{
    return readMidiFile(bytes.data(), bytes.size(), file, error);
}

// Keeps only note-on and note-off events, in the order the file's event list holds them, so that
// meta and controller events do not shift the indices the tests check.
std::vector<MidiEvent> notesOf(const MidiFile& file)
{
    std::vector<MidiEvent> notes;
    for (const MidiEvent& event : file.events) {
        if (event.kind == MidiEventKind::noteOn || event.kind == MidiEventKind::noteOff) {
            notes.push_back(event);
        }
    }
    return notes;
}

TEST(MidiFile, ReadsRunningStatusAndTakesVelocityZeroAsNoteOff)
{
    MidiTrackBuilder track;
    // The event() calls give only data bytes, so they reuse the 0x92 status of the first note
    // (running status). The pairs with velocity 0 must come back as note-offs. Their ticks add up
    // as 0, 10, 15 and 20.
    track.noteOn(0, 2, 60, 90).event(10, {62, 80}).event(5, {60, 0}).event(5, {62, 0}).end();
    MidiFile file;
    std::string error;
    ASSERT_TRUE(read(MidiFileBuilder(0).track(track).bytes(), file, error)) << error;
    const std::vector<MidiEvent> notes = notesOf(file);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1].kind, MidiEventKind::noteOn);
    EXPECT_EQ(notes[1].key, 62);
    EXPECT_EQ(notes[1].channel, 2);
    EXPECT_EQ(notes[1].tick, 10u);
    EXPECT_EQ(notes[2].kind, MidiEventKind::noteOff);
    EXPECT_EQ(notes[3].kind, MidiEventKind::noteOff);
    EXPECT_EQ(notes[3].tick, 20u);
}

// What a song has no use for is read past by its length, and the events
// around it stay where they are.
TEST(MidiFile, SkipsSysexUnknownMetaEventsAndChunksByTheirLengths)
{
    // Between the tempo and the first note there are five events, all at delta 0, that a song does
    // not use. One is a meta event of 300 bytes, whose length needs a two-byte variable-length
    // count. The notes must still land at ticks 4 and 8.
    MidiTrackBuilder first;
    first.name("Strings")
        .tempo(0, 600000)
        .meta(0, 0x58, {3, 2, 24, 8})
        .meta(0, 0x59, {0xfe, 0})  // key signature
        .sysex(0, {0x7e, 0x7f, 0x09, 0x01, 0xf7})
        .meta(0, 0x7f, std::vector<std::uint8_t>(300, 0x90))  // sequencer data longer than a byte's count
        .noteOn(4, 0, 60)
        .noteOff(4, 0, 60)
        .end()
        .raw({0x00, 0x90, 0x40, 0x40});  // after the end of the track: not an event
    MidiTrackBuilder second;
    // 0xa1 takes two data bytes and 0xd1 only one. Reading them with the wrong length would
    // misplace the note-off at delta 100.
    second.noteOn(2, 1, 50).event(0, {0xa1, 50, 3}).event(0, {0xd1, 7}).noteOff(100, 1, 50).end();
    std::vector<std::uint8_t> bytes = MidiFileBuilder(1).track(first).bytes();
    // A chunk of an unknown type with a length of 3 and three bytes of data; it must be skipped by
    // its length.
    const std::vector<std::uint8_t> unknown{'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3};
    bytes.insert(bytes.end(), unknown.begin(), unknown.end());
    const std::vector<std::uint8_t> rest = MidiFileBuilder(1).track(second).bytes();
    // Skipping the first 14 bytes drops the second file's header chunk ("MThd", a length and six
    // bytes of data), so only its track chunk is appended after the unknown chunk.
    bytes.insert(bytes.end(), rest.begin() + 14, rest.end());
    // Bytes 10 and 11 of the header hold the track count, big-endian, so setting the low byte
    // makes the first header declare both tracks.
    bytes[11] = 2;  // two tracks
    MidiFile file;
    std::string error;
    ASSERT_TRUE(read(bytes, file, error)) << error;
    ASSERT_EQ(file.trackNames.size(), 2u);
    EXPECT_EQ(file.trackNames[0], "Strings");
    std::vector<std::pair<std::uint64_t, int>> notes;
    for (const MidiEvent& event : notesOf(file)) {
        notes.push_back({event.tick, event.key});
    }
    // Ticks are counted within each track, and the events of both tracks come back ordered by
    // tick: the second track's note at 2 comes before the first track's note at 4.
    EXPECT_EQ(notes, (std::vector<std::pair<std::uint64_t, int>>{{2, 50}, {4, 60}, {8, 60}, {102, 50}}));
    // lastTick is the latest tick in either track, here the second track's note-off at 2 + 100.
    EXPECT_EQ(file.lastTick, 102u);
    bool tempo = false;
    bool signature = false;
    for (const MidiEvent& event : file.events) {
        // The time signature's first two data bytes, 3 and 2, are read into key and value.
        tempo = tempo || (event.kind == MidiEventKind::tempo && event.number == 600000);
        signature = signature || (event.kind == MidiEventKind::timeSignature && event.key == 3 && event.value == 2);
    }
    EXPECT_TRUE(tempo);
    EXPECT_TRUE(signature);
}

TEST(MidiFile, AddsHugeDeltaTimesWithoutOverflow)
{
    MidiTrackBuilder track;
    // 0x0fffffff is the largest delta four bytes can hold. The end-of-track delta counts too, so
    // lastTick must be three of them added.
    track.noteOn(0x0fffffff, 0, 60).noteOff(0x0fffffff, 0, 60).end(0x0fffffff);
    MidiFile file;
    std::string error;
    ASSERT_TRUE(read(MidiFileBuilder(0).track(track).bytes(), file, error)) << error;
    EXPECT_EQ(file.lastTick, 3ull * 0x0fffffff);
}

struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;  // the whole message
};

// Wraps raw event bytes in one track chunk without adding an end-of-track event. The 14-byte
// header and the 8-byte chunk header put the first event byte at offset 22.
std::vector<std::uint8_t> withTrack(std::initializer_list<std::uint8_t> events, int format = 0)
{
    MidiTrackBuilder track;
    track.raw(events);
    return MidiFileBuilder(format).track(track).bytes();
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Every bad file is refused with one line that names what is wrong and
// where. The track's events start at byte 22.
TEST(MidiFile, RefusesEveryBadFileSayingWhatAndWhere)
{
    // A note-on, a note-off 16 ticks later and the end of the track, 12 bytes of events in all.
    // Cutting it gives the truncated cases: without its last 3 bytes, the chunk declared at byte
    // 14 claims 12 bytes but only 9 follow.
    const std::vector<std::uint8_t> good = withTrack({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00});
    const std::vector<BadFile> files{
        {"no header", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "byte 0: not a MIDI file (it does not begin with \"MThd\")"},
        {"format 2", MidiFileBuilder(2).track(MidiTrackBuilder().end()).bytes(),
         "byte 8: format 2 (independent patterns, one after another) is not supported; formats 0 and 1 are"},
        {"SMPTE time", MidiFileBuilder(1).division(0xe728).track(MidiTrackBuilder().end()).bytes(),
         "byte 12: time in SMPTE frames is not supported; only ticks per quarter note are"},
        {"zero ticks per quarter", MidiFileBuilder(1).division(0).track(MidiTrackBuilder().end()).bytes(),
         "byte 12: 0 ticks per quarter note"},
        {"header cut short", cut(good, 11), "byte 11: the header runs past the end of its file"},
        {"chunk length past the end", cut(good, good.size() - 3),
         "byte 14: a chunk of 12 bytes, but only 9 follow"},
        {"running status with no status byte", withTrack({0x00, 60, 100}),
         "byte 23: a data byte (0x3C) where a status byte belongs (running status with no status before it)"},
        {"a status byte inside an event", withTrack({0x00, 0x90, 60, 0x90}),
         "byte 25: expected a data byte (below 0x80), got 0x90"},
        {"an event cut by its chunk's end", withTrack({0x00, 0x90, 60}),
         "byte 25: an event runs past the end of its track chunk"},
        {"a delta time of five bytes", withTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}),
         "byte 22: a delta time is longer than four bytes"},
        {"a system exclusive past the chunk", withTrack({0x00, 0xf0, 0x40, 1, 2}),
         "byte 25: a system exclusive message of 64 bytes runs past the end of its track chunk (2 bytes left)"},
        {"a meta event past the chunk", withTrack({0x00, 0xff, 0x03, 0x7f, 'a'}),
         "byte 26: a meta event of 127 bytes runs past the end of its track chunk (1 bytes left)"},
        {"a tempo of two bytes", withTrack({0x00, 0xff, 0x51, 0x02, 1, 2}),
         "byte 26: a tempo event of 2 bytes; it has 3"},
        {"a status byte no file holds", withTrack({0x00, 0xf4}),
         "byte 23: status byte 0xF4 does not belong in a MIDI file"},
        {"fewer tracks than the header names", MidiFileBuilder(1).declaredTracks(2).track(MidiTrackBuilder().end()).bytes(),
         "byte 26: the header names 2 tracks, but the file ends after 1"},
        {"no tracks", MidiFileBuilder(1).bytes(), "byte 10: the file has no tracks"},
    };
    // The message must match exactly, offset included, not just a part of it.
    for (const BadFile& bad : files) {
        MidiFile file;
        std::string error;
        EXPECT_FALSE(read(bad.bytes, file, error)) << bad.name;
        EXPECT_EQ(error, bad.error) << bad.name;
    }
    // The uncut file reads, so the cut cases fail only because of what was cut.
    MidiFile file;
    std::string error;
    EXPECT_TRUE(read(good, file, error)) << error;
}

// Every prefix of a file is read or refused, never read past its end (the
// sanitizer build watches the reads).
TEST(MidiFile, EveryPrefixOfAFileIsReadOrRefused)
{
    // One track that mixes a name, a tempo, a note, a sysex, a running-status event and a
    // note-off, so that the cuts land inside every kind of event.
    MidiTrackBuilder track;
    track.name("Piano").tempo(0, 500000).noteOn(0, 0, 60).sysex(3, {1, 2, 3}).event(2, {64, 90}).noteOff(7, 0, 60).end();
    const std::vector<std::uint8_t> bytes = MidiFileBuilder(1).track(track).track(track).bytes();
    // Every strictly shorter length, from 0 up, must be refused, since a cut file can never be
    // complete.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        MidiFile file;
        std::string error;
        EXPECT_FALSE(readMidiFile(bytes.data(), size, file, error)) << size;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with "byte ".
        EXPECT_EQ(error.rfind("byte ", 0), 0u) << error;
    }
}

}  // namespace
