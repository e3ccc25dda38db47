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
    return stepRows(sequencer, imageData, output, 1);
}

bool stepRows(Sequencer& sequencer, std::int16_t* imageData, const RenderOutput& output, std::uint32_t rows,
              FunctionRef<bool()> goOn)
{
    // Around each row, what the row step does: its progress line before it,
    // its cells, the move to the next row, and once it is rendered, its copy
    // into the image. The renderer may process and plan a row before the
    // one before it is rendered, so the next row's line is printed when
    // this one is copied: the same lines, in the same order.
    class Steps final : public RowSteps {
    public:
        Steps(Sequencer& sequencer, std::int16_t* imageData, const RenderOutput& output, std::uint32_t rows,
              FunctionRef<bool()> goOn)
            : sequencer_(sequencer), imageData_(imageData), output_(output), rows_(rows), goOn_(goOn)
        {
        }
        void process() override { sequencer_.processRow(); }
        bool advance() override
        {
            advanced_ += 1;
            ended_ = !::advance(sequencer_);
            return !ended_;
        }
        bool rendered() override
        {
            const std::uint32_t rowSamples = Sequencer::ticksPerRow * sequencer_.samplesPerTick;
            if (imageData_ != nullptr) {
                std::memmove(imageData_ + sequencer_.copyPosition,
                             sequencer_.at(sequencer_.pcmBuffer, sequencer_.copyPosition),
                             rowSamples * sizeof(std::int16_t));
            }
            sequencer_.copyPosition += rowSamples;
            copied_ += 1;
            if (ended_ && copied_ == advanced_) {
                return true;  // the song's last row: nothing follows
            }
            if (goOn_ && !goOn_()) {
                stopped = true;
                return false;
            }
            // The next call prints the line of its own first row.
            if (copied_ < rows_) {
                reportProgress(sequencer_, output_);
            }
            return true;
        }
        bool more() const { return !stopped && !(ended_ && copied_ == advanced_); }
        bool stopped = false;

    private:
        Sequencer& sequencer_;
        std::int16_t* imageData_;
        const RenderOutput& output_;
        std::uint32_t rows_;
        FunctionRef<bool()> goOn_;
        std::uint32_t advanced_ = 0;
        std::uint32_t copied_ = 0;
        bool ended_ = false;
    } steps(sequencer, imageData, output, rows, goOn);
    if (rows == 0) {
        return true;
    }
    reportProgress(sequencer, output);
    sequencer.renderRows(rows, steps);
    return steps.more();
}
