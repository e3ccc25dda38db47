#include "sequencer/sequencer.h"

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
    const float g = fadeGain(voice.fadeRemaining);
    const float r = voice.instance->sample(voice.state);
    voice.fadeRemaining -= 1;
    return releaseTerm(r, g, voice.state.volume);
}

bool mixSampleWraps(float mix, std::uint8_t masterVolume)
{
    // Truncation keeps everything above -32769 and below 32768 in range.
    const double scaled = scaleMixSample(mix, masterVolume);
    return scaled >= 32768.0 || scaled <= -32769.0;
}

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
    totalTicks = songLength();
    output = RenderOutput{};
    followOrder = true;

    // Both buffers come as zeros from the system, untouched until the rows
    // fill them: the mix adds into zeros, and each row's conversion writes
    // all of that row's samples.
    const std::uint32_t n = samplesPerTick * totalTicks;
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

    output = RenderOutput{true, pcmBuffer.data(), n};
    row = 0;
    renderPosition = 0;
    return output;
}

std::uint32_t Sequencer::songLength() const
{
    return static_cast<std::uint32_t>(songRowCount(*song) * ticksPerRow);
}

unsigned Sequencer::machineRenderThreads()
{
#if VORNEL_BLOCK_RENDERING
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
    for (int ch = 0; ch < channelCount; ++ch) {
        for (int tick = 0; tick < ticksPerRow; ++tick) {
            renderTick(ch, renderPosition + static_cast<std::uint32_t>(tick) * samplesPerTick);
        }
    }
    const std::uint32_t rowSamples = ticksPerRow * samplesPerTick;
    for (std::uint32_t j = 0; j < rowSamples; ++j) {
        const std::uint32_t i = renderPosition + j;
        pcmBuffer[i] = convertMixSample(mixBuffer[i], song->masterVolume);
    }
#if VORNEL_STEREO
    if (rendersStereo()) {
        for (std::uint32_t j = 0; j < rowSamples; ++j) {
            const std::uint32_t i = renderPosition + j;
            pcmLeft[i] = convertMixSample(mixLeft[i], song->masterVolume);
            pcmRight[i] = convertMixSample(mixRight[i], song->masterVolume);
        }
    }
#endif
    renderPosition += rowSamples;
}

void Sequencer::retrigger(int channel, std::vector<InstrumentTree>* cutOff, const Instrument* copyOf)
{
    NoteState& state = states[channel];
    InstrumentTree& instance = instances[channel];
    if (instance) {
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

        void startSample(std::uint32_t)
        {
            open = mute.open();
            gain = mute.nextGain();
        }
        void instanceSample(std::uint32_t k, float sample)
        {
            ChannelMute::addTerm(mix[k], static_cast<double>(sample) * static_cast<double>(state.volume), open, gain);
        }
        void releaseTerm(std::uint32_t k, float term)
        {
            ChannelMute::addTerm(mix[k], static_cast<double>(term), open, gain);
        }
    } sink{mixBuffer.data() + tickStart, mutes[channel], states[channel]};
#if VORNEL_STEREO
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
        } stereoSink{sink, mixLeft.data() + tickStart, mixRight.data() + tickStart, panGains(states[channel].pan),
                     panGains(releaseVoices[channel].state.pan)};
        playTickSamples(states[channel], instances[channel].get(), releaseVoices[channel], samplesPerTick,
                        stereoSink);
        return;
    }
#endif
    playTickSamples(states[channel], instances[channel].get(), releaseVoices[channel], samplesPerTick, sink);
}
