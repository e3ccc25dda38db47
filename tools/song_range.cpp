/*
 * Positions a sequencer part way through a song by rendering the rows before that point and
 * dropping their sound.
 */
#include "tools/song_range.h"

#include "synth/random.h"

RenderOutput startSequencerAt(Sequencer& sequencer, const Song& song, const ChannelMix& mix, std::uint64_t from,
                              bool& moreRows)
{
    restartRandom();
    const RenderOutput output = sequencer.start(song);
    applyMixAtOnce(mix, sequencer);
    moreRows = output.sampleCount > 0;
    renderSilentlyTo(sequencer, output, from, moreRows);
    return output;
}

void renderSilentlyTo(Sequencer& sequencer, const RenderOutput& output, std::uint64_t to, bool& moreRows)
{
    // Stops at the first row boundary at or past `to`, or when stepRow reports no row left.
    while (moreRows && sequencer.copyPosition < to) {
        moreRows = stepRow(sequencer, output.samples, output);
    }
}
