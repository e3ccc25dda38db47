/*
 * Drives the render. start sets up the song, its buffers and clean channel state. renderRows
 * processes, renders and advances row by row, by blocks when that path is built and chosen,
 * otherwise sample by sample. Each row is mixed channel by channel into the float mix, then
 * converted into 16-bit samples. The buffers hold either the whole song or, with windowSamples
 * set, a window that keepFrom slides and grows. renderTick starts each tick and passes every
 * sample's terms through a sink that applies the channel's mute, and its pan gains in stereo.
 */
#include "sequencer/sequencer.h"

#include <algorithm>
#include <cstring>

#if VORNEL_BLOCK_RENDERING
#include <thread>
#endif

#include "sequencer/effect_hooks.h"
#if VORNEL_STEREO
#include "sequencer/pan_gains.h"
#endif
#include "sequencer/sample_wrap.h"
#include "sequencer/tick_samples.h"
#include "song/song_limits.h"

float nextReleaseTerm(ReleaseVoice& voice)
{
    // The gain is read before the countdown, so the first release sample uses the full fade
    // length.
    const float g = fadeGain(voice.fadeRemaining);
    const float r = voice.instance->sample(voice.state);
    voice.fadeRemaining -= 1;
    return releaseTerm(r, g, voice.state.volume);
}

bool mixSampleWraps(float mix, std::uint8_t masterVolume)
{
    // Truncation keeps everything above -32769 and below 32768 in range.
    const double scaled = scaleMixSample(mix, masterVolume);
    // Truncation toward zero maps -32768.9 to -32768 and 32767.9 to 32767; only values beyond
    // these bounds wrap.
    return scaled >= 32768.0 || scaled <= -32769.0;
}

namespace {

void convertRow(std::int16_t* pcm, const float* mix, std::uint32_t count, std::uint8_t masterVolume)
{
    for (std::uint32_t j = 0; j < count; ++j) {
        pcm[j] = convertMixSample(mix[j], masterVolume);
    }
}

template <class T>
void growTo(ZeroedVector<T>& buffer, std::size_t size)
{
    // Never shrinks. The old buffer is replaced only once the larger one is built and filled.
    if (size <= buffer.size()) {
        return;
    }
    ZeroedVector<T> larger(size);
    std::copy(buffer.begin(), buffer.end(), larger.begin());
    buffer = std::move(larger);
}

// Moves `kept` elements from `from` to the buffer's front; `cleared`: and
// zeroes the rest.
template <class T>
void moveToFront(ZeroedVector<T>& buffer, std::size_t from, std::size_t kept, bool cleared)
{
    // memmove, because the kept stretch and the front may overlap.
    std::memmove(buffer.data(), buffer.data() + from, kept * sizeof(T));
    // Mix buffers are added into, so their tail must be zero; 16-bit buffers are overwritten by
    // conversion.
    if (cleared) {
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(kept), buffer.end(), T{});
    }
}

}  // namespace

Sequencer::~Sequencer()
{
    clearInstances();
}

void Sequencer::clearInstances()
{
    for (InstrumentTree& instance : instances) {
        instance.reset();
    }
}

RenderOutput Sequencer::start(const Song& startSong)
{
    // Frees the previous song's buffers before the new ones are allocated.
    mixBuffer = {};
    pcmBuffer = {};
#if VORNEL_STEREO
    mixLeft = {};
    mixRight = {};
    pcmLeft = {};
    pcmRight = {};
#endif
    song = &startSong;
    tempo = startSong.tempo;
    orderIndex = 0;
    samplesPerTick = samplesPerTickAt(tempo);
    currentPattern = startSong.patterns[startSong.order[0]].get();
    // totalTicks is the song's row count times ticksPerRow.
    totalTicks = songLength();
    output = RenderOutput{};
    followOrder = true;

    // Both buffers come as zeros from the system, untouched until the rows
    // fill them: the mix adds into zeros, and each row's conversion writes
    // all of that row's samples.
    const std::uint32_t n = bufferLength(samplesPerTick * totalTicks);
    bufferStart = 0;
    mixBuffer = ZeroedVector<float>(n);
    pcmBuffer = ZeroedVector<std::int16_t>(n);
#if VORNEL_STEREO
    mixLeft = stereo ? ZeroedVector<float>(n) : ZeroedVector<float>{};
    mixRight = stereo ? ZeroedVector<float>(n) : ZeroedVector<float>{};
    pcmLeft = stereo ? ZeroedVector<std::int16_t>(n) : ZeroedVector<std::int16_t>{};
    pcmRight = stereo ? ZeroedVector<std::int16_t>(n) : ZeroedVector<std::int16_t>{};
#endif

    // A restarted Sequencer plays its new song exactly as a fresh one would:
    // no note, effect setting or fade carries over from the previous song.
    clearInstances();
    for (int ch = 0; ch < channelCount; ++ch) {
        states[ch] = NoteState{};
        ReleaseVoice& voice = releaseVoices[ch];
        voice.instance.reset();
        voice.state = NoteState{};
        voice.fadeRemaining = 0;
    }
    copyPosition = 0;
    lastRenderedPercent = -1;

    // The output counts the whole song's samples even when the buffers hold only a window.
    output = RenderOutput{true, pcmBuffer.data(), samplesPerTick * totalTicks};
    row = 0;
    renderPosition = 0;
    return output;
}

std::uint32_t Sequencer::bufferLength(std::uint32_t songSamples) const
{
    if (windowSamples == 0) {
        return songSamples;
    }
    const std::uint32_t rowSamples = ticksPerRow * samplesPerTick;
    // Example: windowSamples 1000 and 384 samples per row give ceil(1000 / 384) = 3 rows, so 1152
    // samples; never below two rows or above the song.
    const std::uint64_t rows = std::max<std::uint64_t>(2, (std::uint64_t{windowSamples} + rowSamples - 1) / rowSamples);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(songSamples, rows * rowSamples));
}

void Sequencer::keepFrom(std::uint32_t sample)
{
    // Example: bufferStart 1000, sample 1500, renderPosition 2000, 384 samples per row: kept 500,
    // from 500, needed 884.
    const std::size_t kept = renderPosition - sample;
    const std::size_t from = sample - bufferStart;
    const std::size_t needed = kept + std::size_t{ticksPerRow} * samplesPerTick;
    // The mix last: its size is the window's (an allocation that fails
    // leaves the window as it was).
    growTo(pcmBuffer, needed);
#if VORNEL_STEREO
    if (rendersStereo()) {
        growTo(pcmLeft, needed);
        growTo(pcmRight, needed);
        growTo(mixLeft, needed);
        growTo(mixRight, needed);
    }
#endif
    growTo(mixBuffer, needed);
    moveToFront(mixBuffer, from, kept, true);
    moveToFront(pcmBuffer, from, kept, false);
#if VORNEL_STEREO
    if (rendersStereo()) {
        moveToFront(mixLeft, from, kept, true);
        moveToFront(mixRight, from, kept, true);
        moveToFront(pcmLeft, from, kept, false);
        moveToFront(pcmRight, from, kept, false);
    }
#endif
    bufferStart = sample;
    // Repointed, since growTo may have moved the 16-bit buffer.
    output.samples = pcmBuffer.data();
}

void Sequencer::clearFrom(std::uint32_t sample)
{
    // A whole-song buffer clears only the rendered stretch from the sample; a window is cleared
    // through and restarts at the sample.
    if (windowSamples == 0) {
        clearMix(sample - bufferStart, renderPosition - bufferStart);
        return;
    }
    // The window starts over at the sample, cleared through.
    clearMix(0, mixBuffer.size());
    bufferStart = sample;
}

void Sequencer::clearMix(std::size_t from, std::size_t to)
{
    // An empty or reversed range does nothing.
    if (to <= from) {
        return;
    }
    std::fill(mixBuffer.begin() + static_cast<std::ptrdiff_t>(from), mixBuffer.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
#if VORNEL_STEREO
    if (rendersStereo()) {
        std::fill(mixLeft.begin() + static_cast<std::ptrdiff_t>(from), mixLeft.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
        std::fill(mixRight.begin() + static_cast<std::ptrdiff_t>(from), mixRight.begin() + static_cast<std::ptrdiff_t>(to), 0.0f);
    }
#endif
}

std::uint32_t Sequencer::songLength() const
{
    return static_cast<std::uint32_t>(songRowCount(*song) * ticksPerRow);
}

unsigned Sequencer::machineRenderThreads()
{
#if VORNEL_BLOCK_RENDERING
    // At most two threads, and only on a machine reporting more than one.
    return std::thread::hardware_concurrency() > 1 ? 2 : 1;
#else
    return 1;
#endif
}

void Sequencer::renderRow()
{
#if VORNEL_BLOCK_RENDERING
    if (renderPath == RenderPath::blocks) {
        blocks_.renderRow(*this);
        return;
    }
#endif
    renderRowSampleBySample();
}

std::uint32_t Sequencer::renderRows(std::uint32_t rows, RowSteps& steps)
{
#if VORNEL_BLOCK_RENDERING
    if (renderPath == RenderPath::blocks) {
        return blocks_.renderRows(*this, rows, steps);
    }
#endif
    // Each row is processed, rendered and advanced, then handed to rendered. The loop stops after
    // a row where rendered returns false or advance reports the song's end; the count returned
    // includes that row.
    for (std::uint32_t done = 0; done < rows;) {
        steps.process();
        renderRowSampleBySample();
        done += 1;
        const bool more = steps.advance();
        if (!steps.rendered() || !more) {
            return done;
        }
    }
    return rows;
}

void Sequencer::renderRowSampleBySample()
{
    // Channel by channel, all ticks of one channel before the next; each tick adds into the mix at
    // its own offset.
    for (int ch = 0; ch < channelCount; ++ch) {
        for (int tick = 0; tick < ticksPerRow; ++tick) {
            renderTick(ch, renderPosition + static_cast<std::uint32_t>(tick) * samplesPerTick);
        }
    }
    const std::uint32_t rowSamples = ticksPerRow * samplesPerTick;
    // Converted only after every channel has added its terms, overwriting the row's 16-bit
    // samples.
    convertRow(at(pcmBuffer, renderPosition), at(mixBuffer, renderPosition), rowSamples, song->masterVolume);
#if VORNEL_STEREO
    if (rendersStereo()) {
        convertRow(at(pcmLeft, renderPosition), at(mixLeft, renderPosition), rowSamples, song->masterVolume);
        convertRow(at(pcmRight, renderPosition), at(mixRight, renderPosition), rowSamples, song->masterVolume);
    }
#endif
    renderPosition += rowSamples;
}

void Sequencer::retrigger(int channel, std::vector<InstrumentTree>* cutOff, const Instrument* copyOf)
{
    NoteState& state = states[channel];
    InstrumentTree& instance = instances[channel];
    if (instance) {
        // The copy is made before moveToRelease takes the instance away. It comes from copyOf when
        // given, else from the playing instance, and resetTree then restarts it. A failed clone
        // leaves the channel silent while the old note fades.
        InstrumentTree copy((copyOf != nullptr ? copyOf : instance.get())->cloneTreeOrFail());
        moveToRelease(channel, cutOff);
        instance = std::move(copy);
        if (instance) {
            instance->resetTree();
        }
        state.pitch = state.retriggerPitch;
    }
    // Without an instance there is nothing to restart: the request is only
    // cleared and the pitch stays.
    state.retrigger = false;
}

void Sequencer::startTick(int channel, std::vector<InstrumentTree>* cutOff, const Instrument* copyOf)
{
    NoteState& state = states[channel];
    // Tick hooks run first, so the retrigger flag is checked as they leave it.
    runTickHooks(state);
    if (state.retrigger) {
        retrigger(channel, cutOff, copyOf);
    }
}

void Sequencer::renderTick(int channel, std::uint32_t tickStart)
{
    startTick(channel);
    // A muted channel runs on; only its terms stay out of the mix.
    struct MixSink {
        float* mix;
        ChannelMute& mute;
        const NoteState& state;
        bool open = false;
        double gain = 0.0;

        // The mute's state is read and its gain advanced once per sample, so both terms of a
        // sample share them.
        void startSample(std::uint32_t)
        {
            open = mute.open();
            gain = mute.nextGain();
        }
        void instanceSample(std::uint32_t k, float sample)
        {
            // The instance term is the sample times the note's volume, in double.
            ChannelMute::addTerm(mix[k], static_cast<double>(sample) * static_cast<double>(state.volume), open, gain);
        }
        void releaseTerm(std::uint32_t k, float term)
        {
            ChannelMute::addTerm(mix[k], static_cast<double>(term), open, gain);
        }
    } sink{at(mixBuffer, tickStart), mutes[channel], states[channel]};
#if VORNEL_STEREO
    // The mono mix is still filled, and the sides get the same terms weighted by pan gains worked
    // out once per tick from each voice's pan.
    if (rendersStereo()) {
        // The same terms, also into each side with the gains of the pan
        // angle their note state has in this tick.
        struct StereoSink : MixSink {
            float* left;
            float* right;
            StereoGains instanceGains;
            StereoGains releaseGains;

            void instanceSample(std::uint32_t k, float sample)
            {
                MixSink::instanceSample(k, sample);
                const double term = static_cast<double>(sample) * static_cast<double>(state.volume);
                addSideTerm(left[k], term, instanceGains.left, open, gain);
                addSideTerm(right[k], term, instanceGains.right, open, gain);
            }
            void releaseTerm(std::uint32_t k, float term)
            {
                MixSink::releaseTerm(k, term);
                addSideTerm(left[k], static_cast<double>(term), releaseGains.left, open, gain);
                addSideTerm(right[k], static_cast<double>(term), releaseGains.right, open, gain);
            }
        } stereoSink{sink, at(mixLeft, tickStart), at(mixRight, tickStart), panGains(states[channel].pan),
                     panGains(releaseVoices[channel].state.pan)};
        playTickSamples(states[channel], instances[channel].get(), releaseVoices[channel], samplesPerTick,
                        stereoSink);
        return;
    }
#endif
    playTickSamples(states[channel], instances[channel].get(), releaseVoices[channel], samplesPerTick, sink);
}
