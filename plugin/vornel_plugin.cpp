// The vornel instrument plugin (DPF, no UI): instrument mode. MIDI keys play
// the chosen instrument on eight voices (LiveVoices); the instrument is one
// of the library's (the "Instrument" parameter) or instrument 1 of a song
// text the musician loads (the "song-file" state, kept in the saved state as
// its text, "song-text"). Pitch bend, the mod wheel and every other MIDI
// message are ignored. The engine runs at 44100 Hz only: at any other rate
// the plugin stays silent rather than play off pitch.

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DistrhoPlugin.hpp"
#include "plugin/instrument_choice.h"
#include "plugin/live_voices.h"
#include "plugin/midi_events.h"
#include "synth/sample_rate.h"

START_NAMESPACE_DISTRHO

namespace {

enum ParameterIndex : std::uint32_t { instrumentParameter, parameterCount };
enum StateIndex : std::uint32_t { songFileState, songTextState, stateCount };

constexpr const char* defaultInstrument = "keys-epiano";

}  // namespace

class VornelPlugin final : public Plugin {
public:
    VornelPlugin() : Plugin(parameterCount, 0, stateCount)
    {
        const int found = choice_.libraryIndex(defaultInstrument);
        defaultIndex_ = found >= 0 ? static_cast<std::uint32_t>(found) : 0;
        instrument_ = static_cast<float>(defaultIndex_);
        events_.resize(maxLiveEvents);
    }

protected:
    const char* getLabel() const override { return "vornel"; }
    const char* getDescription() const override
    {
        return "The vornel synthesizer's instruments, played from MIDI keys: eight notes at once.";
    }
    const char* getMaker() const override { return "vornel"; }
    // The project states no licence yet; the plugin claims none.
    const char* getLicense() const override { return "unspecified"; }
    uint32_t getVersion() const override { return d_version(0, 1, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'r', 'n', 'l'); }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override
    {
        port.groupId = kPortGroupStereo;
        Plugin::initAudioPort(input, index, port);
    }

    void initParameter(uint32_t index, Parameter& parameter) override
    {
        if (index != instrumentParameter) {
            return;
        }
        const auto count = static_cast<uint32_t>(choice_.libraryCount());
        parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
        parameter.name = "Instrument";
        parameter.symbol = "instrument";
        parameter.ranges.min = 0.0f;
        parameter.ranges.max = static_cast<float>(count);
        parameter.ranges.def = static_cast<float>(defaultIndex_);
        parameter.enumValues.count = count + 1;
        parameter.enumValues.restrictedMode = true;
        auto* values = new ParameterEnumerationValue[count + 1];
        for (uint32_t i = 0; i < count; ++i) {
            values[i].label = String(std::string(choice_.libraryName(i)).c_str());
            values[i].value = static_cast<float>(i);
        }
        values[count].label = "song text";
        values[count].value = static_cast<float>(count);
        parameter.enumValues.values = values;
    }

    void initState(uint32_t index, State& state) override
    {
        if (index == songFileState) {
            state.hints = kStateIsFilenamePath;
            state.key = "song-file";
            state.label = "Song text";
            state.description = "A song text whose instrument 1 the keys play";
        } else if (index == songTextState) {
            state.hints = kStateIsOnlyForDSP;
            state.key = "song-text";
            state.label = "Song text loaded";
        }
        state.defaultValue = "";
    }

    float getParameterValue(uint32_t index) const override
    {
        return index == instrumentParameter ? instrument_ : 0.0f;
    }

    void setParameterValue(uint32_t index, float value) override
    {
        if (index == instrumentParameter) {
            instrument_ = value;
        }
    }

    String getState(const char* key) const override
    {
        if (std::string(key) == "song-text") {
            return String(songText_.c_str());
        }
        return String();
    }

    void setState(const char* key, const char* value) override
    {
        const std::string name(key);
        if (value[0] == '\0') {
            return;  // nothing chosen (a saved state keeps the text, not the file)
        }
        if (name == "song-file") {
            std::ifstream file(value, std::ios::binary);
            if (!file) {
                d_stderr("vornel: cannot read the song text %s", value);
                return;
            }
            loadSongText(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        } else if (name == "song-text") {
            loadSongText(value);
        }
    }

    // A fresh start: no note sounds.
    void activate() override { voices_.silence(); }

    void run(const float**, float** outputs, uint32_t frames, const MidiEvent* midiEvents,
             uint32_t midiEventCount) override
    {
        if (PreparedInstrument* incoming = incoming_.exchange(nullptr)) {
            songInstrument_ = incoming;
        }
        if (getSampleRate() != static_cast<double>(sampleRate)) {
            std::fill(outputs[0], outputs[0] + frames, 0.0f);
            std::fill(outputs[1], outputs[1] + frames, 0.0f);
            return;
        }
        std::uint32_t count = 0;
        for (uint32_t i = 0; i < midiEventCount && count < events_.size(); ++i) {
            const MidiEvent& event = midiEvents[i];
            const std::uint8_t* data = event.size > MidiEvent::kDataSize ? event.dataExt : event.data;
            if (liveEventOf(event.frame, data, event.size, events_[count])) {
                ++count;
            }
        }
        voices_.process(events_.data(), count, chosenInstrument(), outputs[0], frames);
        std::copy(outputs[0], outputs[0] + frames, outputs[1]);
    }

private:
    PreparedInstrument& chosenInstrument()
    {
        const auto index = static_cast<std::size_t>(instrument_ + 0.5f);
        if (index < choice_.libraryCount()) {
            return choice_.library(index);
        }
        return songInstrument_ != nullptr ? *songInstrument_ : none_;
    }

    // Off the audio thread: prepares the instrument, then hands it over to
    // run(). Instruments handed over stay until the plugin goes, so that a
    // note playing one is never left without it.
    void loadSongText(std::string text)
    {
        std::string error;
        std::unique_ptr<PreparedInstrument> prepared = prepareSongTextInstrument(text, 1, error);
        if (!prepared) {
            d_stderr("vornel: %s", error.c_str());
            return;
        }
        songText_ = std::move(text);
        incoming_.store(prepared.get());
        loaded_.push_back(std::move(prepared));
    }

    InstrumentChoice choice_;
    PreparedInstrument none_{nullptr};
    LiveVoices voices_;
    std::vector<LiveEvent> events_;
    std::uint32_t defaultIndex_ = 0;
    float instrument_ = 0.0f;
    std::string songText_;
    std::vector<std::unique_ptr<PreparedInstrument>> loaded_;
    std::atomic<PreparedInstrument*> incoming_{nullptr};
    PreparedInstrument* songInstrument_ = nullptr;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornelPlugin)
};

Plugin* createPlugin()
{
    return new VornelPlugin();
}

END_NAMESPACE_DISTRHO
