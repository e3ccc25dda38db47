#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synth/block_switch.h"
#if VORNEL_BLOCK_RENDERING
#include "sequencer/block_renderer.h"
#endif
#include "sequencer/channel_mute.h"
#include "sequencer/function_ref.h"
#include "sequencer/line_output.h"
#include "sequencer/note_state.h"
#include "sequencer/release_voice.h"
#include "sequencer/row_steps.h"
#include "sequencer/zeroed_vector.h"
#include "song/song.h"
#include "synth/sample_arithmetic.h"

// What start() hands out: the song's 16-bit samples (whole-song buffers;
// with a window, the window as it stands at the start).
struct RenderOutput {
    bool valid = false;
    std::int16_t* samples = nullptr;
    std::uint32_t sampleCount = 0;
};

// How rows are rendered: by blocks (fast), or sample by sample as the
// design states it (the reference the block rendering is held to).
enum class RenderPath { blocks, samples };

// Plays a Song's eight channels into 16-bit mono PCM at 44100 samples per
// second, one row (six ticks) at a time: into whole-song buffers, or into a
// window of a few rows that moves on through the song (windowSamples). The
// song must meet the song limits (checkSongLimits) before it gets here.
class Sequencer {
public:
    static constexpr int ticksPerRow = ::ticksPerRow;

    Sequencer() = default;
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Binds the song, allocates the whole-song buffers and rewinds to its
    // first row. Starting again plays the new song as a fresh Sequencer
    // would: no note, fade or effect setting carries over.
    RenderOutput start(const Song& song);
    // The bound song's length in ticks; 0 when an order entry names no
    // pattern.
    std::uint32_t songLength() const;
    // Renders the current row (six ticks of all channels) at renderPosition,
    // converts it to 16-bit, and moves renderPosition on by a row.
    void renderRow();
    // Processes and renders up to `rows` rows from the current one, as
    // processRow and renderRow one row after the other would, each between
    // steps.process() and steps.advance(); stops after the row for which
    // advance() is false. Rendering by blocks overlaps the rows' work (on
    // two threads, it plans the next row while it renders this one).
    // Returns the rows rendered.
    std::uint32_t renderRows(std::uint32_t rows, RowSteps& steps);
    // The same, one sample at a time, exactly as the design states it.
    void renderRowSampleBySample();

    // Mutes or opens a channel from the next rendered sample on: at once
    // (exact: the other channels sum as in the full mix), or fading over
    // ChannelMute::fadeLength samples so that a change while playing does not
    // click.
    void setMuted(int channel, bool muted) { mutes[static_cast<std::size_t>(channel)].set(muted); }
    void fadeMuted(int channel, bool muted) { mutes[static_cast<std::size_t>(channel)].fadeTo(muted); }
    bool isMuted(int channel) const { return mutes[static_cast<std::size_t>(channel)].muted(); }

    // Row processing: applies the current row's cells to the channels.
    void processRow();
    // Moves the channel's instance into its release voice, cutting off the
    // voice's own. The instance cut off is deleted, or, given `cutOff` (or
    // heldCutOffs), handed over there for the caller to keep until block
    // rendering has rendered the ticks it played in before.
    void moveToRelease(int channel, std::vector<InstrumentTree>* cutOff = nullptr);
    void triggerNote(int channel, int note, int instrumentNumber);
    // Restarts the channel's instance from a reset copy of itself (the tick
    // hooks asked for it); `cutOff` as for moveToRelease. Given `copyOf`, a
    // tree of the same instrument, that is copied instead: the reset leaves
    // nothing of either tree's running state.
    void retrigger(int channel, std::vector<InstrumentTree>* cutOff = nullptr, const Instrument* copyOf = nullptr);
    // The start of a channel's tick, the same on every render path: the
    // effects' tick hooks, then the retrigger they asked for (`cutOff` and
    // `copyOf` as for retrigger).
    void startTick(int channel, std::vector<InstrumentTree>* cutOff = nullptr, const Instrument* copyOf = nullptr);
    // While set, moveToRelease hands the instances it cuts off over here
    // instead of deleting them (rows planned ahead still render them).
    std::vector<InstrumentTree>* heldCutOffs = nullptr;

    // Set before start: the buffers hold a window of whole rows, at least
    // this many samples and two rows (never more than the song), instead
    // of the whole song. Sample s of the song lies at s - bufferStart in
    // every buffer (at()); the owner moves the window on (keepFrom) before
    // the rows it renders would pass its end. 0: the whole song.
    std::uint32_t windowSamples = 0;
    std::uint32_t bufferStart = 0;
    // Where sample `sample` of the song lies in one of the buffers.
    template <class T>
    T* at(ZeroedVector<T>& buffer, std::uint32_t sample)
    {
        return buffer.data() + (sample - bufferStart);
    }
    template <class T>
    const T* at(const ZeroedVector<T>& buffer, std::uint32_t sample) const
    {
        return buffer.data() + (sample - bufferStart);
    }
    // The samples the buffers can hold from renderPosition on.
    std::uint32_t room() const
    {
        return static_cast<std::uint32_t>(bufferStart + mixBuffer.size() - renderPosition);
    }
    // Moves the window so that it starts at `sample` (at most
    // renderPosition): the samples rendered from there on stay, the mix
    // after them is cleared for the rows to come, and the window grows
    // when those samples leave it no room for a row.
    void keepFrom(std::uint32_t sample);
    // Clears the mix from `sample` on (rows are added into it), which is
    // where rendering goes on next (a resume point restored); a window then
    // starts there.
    void clearFrom(std::uint32_t sample);

    RenderOutput output;
    std::uint16_t tempo = 0;
    std::uint32_t samplesPerTick = 0;
    std::uint32_t totalTicks = 0;
    std::uint32_t renderPosition = 0;
    ZeroedVector<float> mixBuffer;
    ZeroedVector<std::int16_t> pcmBuffer;
    std::uint32_t row = 0;
    std::uint32_t orderIndex = 0;
    const Pattern* currentPattern = nullptr;
    bool followOrder = false;
    std::array<InstrumentTree, channelCount> instances{};
    std::array<NoteState, channelCount> states{};
    std::array<ReleaseVoice, channelCount> releaseVoices{};
    const Song* song = nullptr;
    std::array<ChannelMute, channelCount> mutes{};
    RenderPath renderPath = RenderPath::blocks;
#if VORNEL_STEREO
    // Set before start: the rows also render a left and a right side, each
    // channel's terms weighted by the gains of its pan angle (panGains),
    // mixed, faded by the mutes and converted as the mono mix is. The mono
    // mix and its samples stay as they are.
    bool stereo = false;
    ZeroedVector<float> mixLeft;
    ZeroedVector<float> mixRight;
    ZeroedVector<std::int16_t> pcmLeft;
    ZeroedVector<std::int16_t> pcmRight;
    bool rendersStereo() const { return !pcmLeft.empty(); }
#endif
    // Rendering by blocks may share the channels out between two threads;
    // the samples are the same either way.
#if VORNEL_BLOCK_RENDERING
    void setRenderThreads(unsigned threads) { blocks_.setThreads(threads); }
#else
    void setRenderThreads(unsigned) {}
#endif
    // The threads that pay on this machine: two where it has two cores or
    // more, else one.
    static unsigned machineRenderThreads();

    // Row step bookkeeping: samples already copied into the image, and the
    // last "Rendered: " percentage printed.
    std::uint32_t copyPosition = 0;
    std::int32_t lastRenderedPercent = -1;
    // Where the verbose player's "Rendered: " lines go; none when null.
    LineOutput* renderProgress = nullptr;

private:
#if VORNEL_BLOCK_RENDERING
    BlockRenderer blocks_;
#endif

    // One tick of one channel: its start, then its instance and release
    // voice mixed in from sample tickStart on.
    void renderTick(int channel, std::uint32_t tickStart);
    void clearInstances();
    // The buffers' length for a song of `songSamples` (windowSamples).
    std::uint32_t bufferLength(std::uint32_t songSamples) const;
    // Zeroes elements [from, to) of the mix buffers.
    void clearMix(std::size_t from, std::size_t to);
};

// The player's row step: processes, renders and copies one row into
// imageData (the WAV image's data area; none when null: the row stays in
// the sequencer's buffers); false after the song's last row.
bool stepRow(Sequencer& sequencer, std::int16_t* imageData, const RenderOutput& output);
// Up to `rows` row steps at once: the same samples, lines and copies as that
// many calls of stepRow, the rows' work overlapped (rendering by blocks on
// two threads, the next row is planned while this one renders). `goOn`,
// when given, is asked after each row that has a successor, once the row is
// in the image, as a caller of stepRow would ask after each call that
// returns true: false stops there (rows planned beyond are dropped, and the
// Sequencer is not to be stepped on). False after the song's last row or a
// stop.
bool stepRows(Sequencer& sequencer, std::int16_t* imageData, const RenderOutput& output, std::uint32_t rows,
              FunctionRef<bool()> goOn = nullptr);

// The whole percent of a song of `total` samples that `copied` samples make,
// truncated; total must not be 0.
std::int32_t renderedPercent(std::uint32_t copied, std::uint32_t total);
