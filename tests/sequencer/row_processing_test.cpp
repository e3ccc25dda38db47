/*
 * Row-processing tests drive the fixture's sequencer on small songs of counting probes, one row at
 * a time, and inspect each channel's note state, live instance and release voice afterwards. Each
 * test either steps whole rows or sets the sequencer's row and calls processRow by hand, so it can
 * see the state before any sample of that row is rendered. The alive counter counts every probe in
 * existence, the instrument prototype included.
 */
#include "sequencer_fixture.h"

namespace {

// One instrument (a probe of value 1), tempo 1000 (110 samples a tick).
SongBuilder probeSong(int* alive, int rows)
{
    SongBuilder builder;
    builder.tempo(1000).instrument(new CountingNode(1.0f, alive)).pattern(rows);
    return builder;
}

}  // namespace

TEST_F(SequencerTest, AnEmptyRowEmptiesTheSlotsAndLetsTheNoteSound)
{
    // Both effect slots are filled on row 0, so the checks on row 1 show that an empty cell clears
    // them.
    play(probeSong(&alive, 2).at(0, 0, cell(57, 1).fx('V', 0x80).fx('P', 0x10)).build());
    step();
    CountingNode* note = probeOn(0);
    ASSERT_NE(note, nullptr);
    step();
    EXPECT_EQ(stateOf(0).effectSlots[0], nullptr);
    EXPECT_EQ(stateOf(0).effectSlots[1], nullptr);
    EXPECT_EQ(probeOn(0), note);
    // Two rows of six ticks at 110 samples a tick gives 1320 samples, so the one probe sounded
    // through the empty row.
    EXPECT_EQ(note->samples, 2 * 6 * 110);
    EXPECT_EQ(voiceOf(0).instance.get(), nullptr);
}

TEST_F(SequencerTest, NoteOffAndCutOnASilentChannelChangeNothing)
{
    // Rows 0 and 1 find no note to act on. Row 2 then shows that the note-off left no released
    // flag behind for the new note.
    play(probeSong(&alive, 3).at(0, 0, noteOff()).at(1, 0, noteCut()).at(2, 0, cell(57, 1)).build());
    stepRows(2);
    EXPECT_FALSE(stateOf(0).released);
    EXPECT_EQ(voiceOf(0).instance.get(), nullptr);
    EXPECT_EQ(voiceOf(0).fadeRemaining, 0);
    step();
    ASSERT_NE(probeOn(0), nullptr);
    EXPECT_FALSE(probeOn(0)->lastReleased);
}

TEST_F(SequencerTest, CutOnASilentChannelLetsTheFadingVoiceGoOn)
{
    // Tempo 65535: one sample a tick, so the fade outlasts several rows.
    auto built = SongBuilder()
                     .tempo(65535)
                     .instrument(new CountingNode(1.0f, &alive))
                     .pattern(4)
                     .at(0, 0, cell(57, 1))
                     .at(1, 0, noteCut())
                     .at(2, 0, noteCut())
                     .build();
    play(std::move(built));
    stepRows(2);
    Instrument* fading = voiceOf(0).instance.get();
    ASSERT_NE(fading, nullptr);
    // The cut on row 1 hands the note to the release voice with a 500-sample fade. Row 1's six
    // one-sample ticks take it to 494.
    EXPECT_EQ(voiceOf(0).fadeRemaining, 500 - 6);
    step();
    // The second cut finds the channel silent and leaves the release voice alone, so the fade goes
    // on to 488.
    EXPECT_EQ(voiceOf(0).instance.get(), fading);
    EXPECT_EQ(voiceOf(0).fadeRemaining, 500 - 12);
}

TEST_F(SequencerTest, NoteOffReleasesTheSoundingNote)
{
    play(probeSong(&alive, 3).at(0, 0, cell(57, 1)).at(1, 0, noteOff()).build());
    stepRows(2);
    EXPECT_TRUE(stateOf(0).released);
    EXPECT_TRUE(probeOn(0)->lastReleased);
}

TEST_F(SequencerTest, ANewNoteMovesTheOldOneIntoTheReleaseVoice)
{
    play(probeSong(&alive, 2).at(0, 0, cell(57, 1)).at(1, 0, cell(60, 1)).build());
    step();
    CountingNode* old = probeOn(0);
    // Row 1's note has not been processed yet, so the release voice can be checked before any of
    // its fade is spent.
    sequencer.row = 1;  // process the second row by hand, before any sample
    sequencer.processRow();

    EXPECT_EQ(voiceOf(0).instance.get(), old);
    // The fade restarts at its full 500. The voice keeps the old note's state, pitch 57.
    EXPECT_EQ(voiceOf(0).fadeRemaining, 500);
    EXPECT_EQ(voiceOf(0).state.pitch, 57.0f);
    CountingNode* fresh = probeOn(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->samples, 0);
    // A fresh instance is made from the prototype and reset once before it renders its first
    // sample.
    EXPECT_EQ(fresh->resets, 1);
    EXPECT_EQ(stateOf(0).pitch, 60.0f);
    EXPECT_FALSE(stateOf(0).released);
    EXPECT_EQ(alive, 3);  // prototype, fading note, new note
}

TEST_F(SequencerTest, ANewNoteOnAReleasedChannelStartsUnreleased)
{
    play(probeSong(&alive, 3).at(0, 0, cell(57, 1)).at(1, 0, noteOff()).at(2, 0, cell(62, 1)).build());
    stepRows(3);
    // The release voice keeps the released state of the note it took over.
    EXPECT_TRUE(voiceOf(0).state.released);
    EXPECT_TRUE(asCounting(voiceOf(0).instance.get())->lastReleased);
    EXPECT_FALSE(stateOf(0).released);
    EXPECT_FALSE(probeOn(0)->lastReleased);
    EXPECT_EQ(probeOn(0)->lastPitch, 62.0f);
}

TEST_F(SequencerTest, AMoveCutsOffAVoiceThatIsStillFading)
{
    // Tempo 65535: six samples a row, so note 57 still fades when 59 comes.
    play(probeSong(&alive, 3).tempo(65535).at(0, 0, cell(57, 1)).at(1, 0, cell(58, 1)).at(2, 0, cell(59, 1)).build());
    stepRows(2);
    EXPECT_EQ(alive, 3);
    // Note 57 has spent six samples of its fade.
    EXPECT_EQ(voiceOf(0).fadeRemaining, 494);

    sequencer.row = 2;
    sequencer.processRow();
    // Note 57, still fading, is destroyed to make room for note 58. Note 59 is created, so the
    // count stays at 3.
    EXPECT_EQ(alive, 3);  // note 57 destroyed, note 59 created
    EXPECT_EQ(voiceOf(0).state.pitch, 58.0f);
    EXPECT_EQ(voiceOf(0).fadeRemaining, 500);
}

TEST_F(SequencerTest, SlideTakesTheNoteWithoutStartingAnInstrument)
{
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        // The slot loop puts the slide in slot 0, then in slot 1 behind a volume effect. The slide
        // must be found in either slot.
        CellBuilder slide = cell(69, 7);  // instrument 7 does not exist: it is not used
        if (slot == 1) {
            slide.fx('V', 0xFF);
        }
        slide.fx('S', 0x20);
        play(probeSong(&alive, 3).at(0, 0, cell(57, 1)).at(1, 0, noteOff()).at(2, 0, slide).build());
        stepRows(2);
        CountingNode* sounding = probeOn(0);
        step();
        // The slide leaves the same instance sounding, starts no new one and keeps the note
        // released.
        EXPECT_EQ(probeOn(0), sounding);
        EXPECT_EQ(voiceOf(0).instance.get(), nullptr);
        EXPECT_TRUE(stateOf(0).released);
        EXPECT_EQ(stateOf(0).slideEffect.target, 69.0f);
        // After one row the pitch lies strictly between the start and the target, so the slide is
        // under way but not finished.
        EXPECT_GT(stateOf(0).pitch, 57.0f);
        EXPECT_LT(stateOf(0).pitch, 69.0f);
    }
}

TEST_F(SequencerTest, ArpeggioStartsTheNoteAndTakesItAsBase)
{
    play(probeSong(&alive, 1).at(0, 0, cell(60, 1).fx('J', 0x37)).build());
    // Only row 0 is processed, with no samples, so the pitch seen is the arpeggio's base note and
    // not a later step of it.
    sequencer.processRow();
    ASSERT_NE(probeOn(0), nullptr);
    EXPECT_EQ(stateOf(0).pitch, 60.0f);
    EXPECT_EQ(stateOf(0).c64Effect.baseNote, 60);
}

TEST_F(SequencerTest, ATriggerKeepsTheChannelVolume)
{
    play(probeSong(&alive, 3).at(0, 0, cell(57, 1).fx('V', 0x40)).at(2, 0, cell(60, 1)).build());
    stepRows(3);
    // V 0x40 sets the volume to 64/255, and the new note on row 2 does not reset it.
    EXPECT_EQ(stateOf(0).volume, static_cast<float>(64.0 / 255.0));
    const std::uint32_t i = rowStart(2) + 600;  // after the old note's fade
    // Once the old note's 500-sample fade is over, only the new probe sounds. Its value of 1 times
    // the volume gives 64/255 in the mix.
    EXPECT_EQ(sequencer.mixBuffer[i], static_cast<float>(64.0 / 255.0));
}

TEST_F(SequencerTest, ANoteNamingNoUsableInstrumentActsAsACut)
{
    // Two instruments are defined, the second with no prototype. Instrument 0 names none, 3 is
    // past the count and 2 is empty.
    for (int instrument : {0, 3, 2}) {  // none, beyond the count, an empty prototype
        SCOPED_TRACE(instrument);
        auto built = SongBuilder()
                         .tempo(1000)
                         .instrument(new CountingNode(1.0f, &alive))
                         .instrument(nullptr)
                         .pattern(3)
                         .at(0, 0, cell(57, 1))
                         .at(1, 0, noteOff())
                         .at(2, 0, cell(64, instrument))
                         .build();
        play(std::move(built));
        stepRows(2);
        CountingNode* old = probeOn(0);
        step();
        EXPECT_EQ(probeOn(0), nullptr);
        // No new note starts, and the released old note keeps its place, pitch and released state.
        EXPECT_EQ(voiceOf(0).instance.get(), old);
        EXPECT_EQ(stateOf(0).pitch, 57.0f);
        EXPECT_TRUE(stateOf(0).released);
    }
}

TEST_F(SequencerTest, EveryTrackPlaysOnItsOwnChannel)
{
    SongBuilder builder = probeSong(&alive, 1);
    // Each channel gets a different pitch, so a note played on the wrong channel would show.
    for (int ch = 0; ch < channelCount; ++ch) {
        builder.at(0, ch, cell(40 + ch, 1));
    }
    play(builder.build());
    step();
    for (int ch = 0; ch < channelCount; ++ch) {
        ASSERT_NE(probeOn(ch), nullptr);
        EXPECT_EQ(probeOn(ch)->lastPitch, static_cast<float>(40 + ch));
    }
}
