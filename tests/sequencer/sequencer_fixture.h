#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "counting_node.h"
#include "sequencer/sequencer.h"
#include "support/song_builder.h"

// Starts a Sequencer on a built song and steps it row by row into an image,
// as the players do.
class SequencerTest : public ::testing::Test {
protected:
    void play(std::unique_ptr<Song> built)
    {
        song = std::move(built);
        output = sequencer.start(*song);
        image.assign(output.sampleCount, 0);
    }

    bool step() { return stepRow(sequencer, image.data(), output); }

    void stepRows(int rows)
    {
        for (int r = 0; r < rows; ++r) {
            step();
        }
    }

    // Rows played until the row step reports the end.
    int playToEnd()
    {
        int rows = 1;
        while (step()) {
            rows += 1;
        }
        return rows;
    }

    std::uint32_t rowStart(int row) const
    {
        return static_cast<std::uint32_t>(row) * Sequencer::ticksPerRow * sequencer.samplesPerTick;
    }

    CountingNode* probeOn(int channel) { return asCounting(sequencer.instances[static_cast<std::size_t>(channel)].get()); }
    ReleaseVoice& voiceOf(int channel) { return sequencer.releaseVoices[static_cast<std::size_t>(channel)]; }
    NoteState& stateOf(int channel) { return sequencer.states[static_cast<std::size_t>(channel)]; }

    std::unique_ptr<Song> song;
    Sequencer sequencer;
    RenderOutput output;
    std::vector<std::int16_t> image;
    int alive = 0;  // probes in existence
};
