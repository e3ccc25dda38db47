#include <cstring>

#include "sequencer/sequencer.h"

namespace {

// Prints "Rendered: N %" when the share already copied has grown by a whole
// percent.
void reportProgress(Sequencer& sequencer, const RenderOutput& output)
{
    if (sequencer.renderProgress == nullptr || output.sampleCount == 0) {
        return;
    }
    const std::int32_t p = renderedPercent(sequencer.copyPosition, output.sampleCount);
    if (p > sequencer.lastRenderedPercent) {
        sequencer.lastRenderedPercent = p;
        writePercentLine(*sequencer.renderProgress, "Rendered: ", p);
    }
}

// Moves to the next row; false after the song's last row.
bool advance(Sequencer& sequencer)
{
    sequencer.row += 1;
    if (sequencer.row < sequencer.currentPattern->rowCount) {
        return true;
    }
    sequencer.row = 0;
    if (!sequencer.followOrder) {
        return false;
    }
    const Song& song = *sequencer.song;
    sequencer.orderIndex += 1;
    if (sequencer.orderIndex < song.orderLength) {
        sequencer.currentPattern = song.patterns[song.order[sequencer.orderIndex]].get();
        return true;
    }
    return false;
}

}  // namespace

std::int32_t renderedPercent(std::uint32_t copied, std::uint32_t total)
{
    // In 64 bits: copied x 100 overflows 32 bits once a song passes about
    // 16 minutes.
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(copied) * 100u / total);
}

bool stepRow(Sequencer& sequencer, std::int16_t* imageData, const RenderOutput& output)
{
    reportProgress(sequencer, output);
    sequencer.processRow();
    sequencer.renderRow();
    const bool more = advance(sequencer);

    // The row just rendered, whatever the result, so the last row is copied
    // too.
    const std::uint32_t rowSamples = Sequencer::ticksPerRow * sequencer.samplesPerTick;
    std::memmove(imageData + sequencer.copyPosition, output.samples + sequencer.copyPosition,
                 rowSamples * sizeof(std::int16_t));
    sequencer.copyPosition += rowSamples;
    return more;
}
