/*
 * Turns a song into a type 1 Standard MIDI File. A first track carries the song name, a 4/4 time
 * signature and a tempo taken from the song's samples per tick. Each song channel that plays a
 * note becomes one more track. A song row is 24 file ticks, a sixteenth at 96 per quarter.
 * TrackWriter turns absolute ticks into the delta times the format stores. What MIDI cannot carry
 * (keys above 127, slides, retriggers and arpeggios) is counted while writing and reported as
 * warnings.
 */
#include "song/midi_export.h"

#include <algorithm>
#include <array>
#include <optional>

#include "song/midi_import.h"
#include "song/midi_instruments.h"
#include "song/midi_notes.h"
#include "song/song_limits.h"
#include "synth/sample_rate.h"

namespace {

constexpr std::uint32_t ticksPerQuarter = 96;
constexpr std::uint32_t ticksPerRowInFile = ticksPerQuarter / 4;

// Writes `count` bytes, most significant first. For example, 96 with a count of 2 gives 0x00 0x60.
void bigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The events of one track, each at an absolute tick, in the order written.
class TrackWriter {
public:
    void event(std::uint64_t tick, std::initializer_list<std::uint8_t> bytes)
    {
        // Events must come in non-decreasing tick order, since the delta is an unsigned
        // difference.
        std::uint64_t delta = tick - last_;
        last_ = tick;
        // A delta holds 28 bits; a longer gap is bridged by empty text events.
        while (delta > 0x0fffffffu) {
            variable(0x0fffffffu);
            data_.insert(data_.end(), {0xff, 0x01, 0x00});
            delta -= 0x0fffffffu;
        }
        variable(static_cast<std::uint32_t>(delta));
        data_.insert(data_.end(), bytes);
    }

    void name(const std::string& text)
    {
        // Written at delta 0 without moving last_, so it belongs before the first event.
        variable(0);
        data_.insert(data_.end(), {0xff, 0x03});
        variable(static_cast<std::uint32_t>(text.size()));
        data_.insert(data_.end(), text.begin(), text.end());
    }

    void appendTo(std::vector<std::uint8_t>& file, std::uint64_t endTick)
    {
        // The end-of-track event comes at endTick, which must not be earlier than the track's last
        // event. The chunk length includes it.
        event(endTick, {0xff, 0x2f, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        bigEndian(file, static_cast<std::uint32_t>(data_.size()), 4);
        file.insert(file.end(), data_.begin(), data_.end());
    }

private:
    // A variable-length quantity: 7-bit groups, high group first, with bit 7 set on all but the
    // last. For example, 200 gives 0x81 0x48. Four groups hold 28 bits, which matches the cap in
    // event.
    void variable(std::uint32_t value)
    {
        std::uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = static_cast<std::uint8_t>(value & 0x7f);
            value >>= 7;
        } while (value != 0);
        while (count > 1) {
            data_.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
        }
        data_.push_back(groups[0]);
    }

    std::vector<std::uint8_t> data_;
    std::uint64_t last_ = 0;
};

bool hasEffect(const PatternCell& cell, char letter)
{
    return cell.effects[0].command == static_cast<std::uint8_t>(letter) ||
           cell.effects[1].command == static_cast<std::uint8_t>(letter);
}

// Shared by all channels, so the totals cover the whole song.
struct Counts {
    std::size_t notes = 0;
    std::size_t aboveRange = 0;
    std::size_t slides = 0;
    std::size_t retriggers = 0;
};

// One song channel's notes; false when it plays none.
bool writeChannel(const Song& song, const std::vector<std::string>& names, int channel, TrackWriter& track,
                  Counts& counts)
{
    const auto midiChannel = static_cast<std::uint8_t>(channel);
    std::uint32_t volume = 255;
    // -1 means no key is sounding.
    int sounding = -1;  // the key that sounds
    std::optional<int> program;
    bool any = false;
    std::uint64_t row = 0;
    // Sends a note-off with release velocity 0x40 for the sounding key, if there is one.
    const auto end = [&](std::uint64_t tick) {
        if (sounding >= 0) {
            track.event(tick, {static_cast<std::uint8_t>(0x80 | midiChannel), static_cast<std::uint8_t>(sounding), 0x40});
            sounding = -1;
        }
    };
    for (std::uint8_t entry : song.order) {
        const Pattern& pattern = *song.patterns[entry];
        for (const PatternCell& cell : pattern.tracks[static_cast<std::size_t>(channel)]) {
            // The row count runs across all order entries, so ticks are continuous. Row 5 is tick
            // 120.
            const std::uint64_t tick = row++ * ticksPerRowInFile;
            for (const EffectCommand& effect : cell.effects) {
                if (effect.command == 'V') {
                    volume = static_cast<std::uint32_t>(effect.paramHigh * 16 + effect.paramLow);
                } else if (effect.command == 'P') {
                    // The pan parameter 0 to 255 is halved to fit controller 10's range of 0 to
                    // 127; 0xFF gives 127.
                    const auto pan = static_cast<std::uint8_t>((effect.paramHigh * 16 + effect.paramLow) / 2);
                    track.event(tick, {static_cast<std::uint8_t>(0xb0 | midiChannel), 10, pan});
                }
            }
            counts.retriggers += hasEffect(cell, 'Q') || hasEffect(cell, 'J') ? 1 : 0;
            // Note values from 3 up are notes; 1 and 2 end the sounding note.
            if (cell.note >= 3 && hasEffect(cell, 'S')) {
                ++counts.slides;  // the slide takes the note: no new note starts
                continue;
            }
            if (cell.note == 1 || cell.note == 2) {
                end(tick);
                continue;
            }
            if (cell.note < 3) {
                continue;
            }
            // Each channel holds one note at a time, so a new note first ends the one before.
            end(tick);
            const std::size_t instrument = cell.instrumentNumber;
            // An out-of-range number or an empty instrument slot starts nothing. The earlier note
            // has already ended, so this acts as a cut.
            if (instrument < 1 || instrument > song.instruments.size() || !song.instruments[instrument - 1]) {
                continue;  // acts as a cut
            }
            // MIDI keys stop at 127, so a note whose key would be higher is counted and left out.
            if (cell.note + midiKeyOffset > 127) {
                ++counts.aboveRange;
                continue;
            }
            if (instrument - 1 < names.size()) {
                const std::optional<int> wanted = programForInstrument(names[instrument - 1]);
                // A program change is sent only when the mapped program differs from the last one
                // sent. A name without a mapping leaves the program as it is.
                if (wanted && wanted != program) {
                    track.event(tick, {static_cast<std::uint8_t>(0xc0 | midiChannel), static_cast<std::uint8_t>(*wanted)});
                    program = wanted;
                }
            }
            // The velocity is volume × 127 / 255, rounded, and at least 1 because velocity 0 means
            // note-off. Volume 255 gives 65025 / 510, which is 127. Volume 128 gives 32767 / 510,
            // which is 64.
            const auto velocity = static_cast<std::uint8_t>(std::max<std::uint32_t>(1, (volume * 127 * 2 + 255) / 510));
            const auto key = static_cast<std::uint8_t>(cell.note + midiKeyOffset);
            track.event(tick, {static_cast<std::uint8_t>(0x90 | midiChannel), key, velocity});
            sounding = key;
            any = true;
            ++counts.notes;
        }
    }
    // Ends the last note at the end of the final row.
    end(row * ticksPerRowInFile);
    return any;
}

}  // namespace

MidiExport exportMidi(const Song& song, const std::vector<std::string>& instrumentNames)
{
    MidiExport result;
    const std::uint64_t rows = songRowCount(song);
    const std::uint64_t endTick = rows * ticksPerRowInFile;
    // The song's true quarter note: four rows of six ticks of whole samples.
    const std::uint64_t quarterSamples = std::uint64_t{samplesPerTickAt(song.tempo)} * ticksPerRow * 4;
    // Microseconds per quarter, rounded: quarterSamples × 10^6 / sampleRate. For example, 22050
    // samples at a rate of 44100 would give 500000. The value is clamped to 24 bits because the
    // tempo event holds three bytes.
    const auto micro = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>((quarterSamples * 1000000 * 2 + sampleRate) / (2 * sampleRate), 1, 0xffffff));

    std::vector<TrackWriter> tracks(1);
    tracks[0].name("vornel song");
    // 4/4, with 24 MIDI clocks per click and 8 thirty-second notes per quarter.
    tracks[0].event(0, {0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});  // 4/4
    tracks[0].event(0, {0xff, 0x51, 0x03, static_cast<std::uint8_t>(micro >> 16), static_cast<std::uint8_t>(micro >> 8),
                        static_cast<std::uint8_t>(micro)});
    Counts counts;
    // A song with no rows gets only the first track.
    if (rows > 0) {
        for (int channel = 0; channel < channelCount; ++channel) {
            TrackWriter track;
            track.name("channel " + std::to_string(channel + 1));
            // Channels that play no note get no track.
            if (writeChannel(song, instrumentNames, channel, track, counts)) {
                tracks.push_back(std::move(track));
            }
        }
    }
    // Header chunk: length 6, then format 1. The track count and the ticks per quarter follow.
    result.bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    bigEndian(result.bytes, static_cast<std::uint32_t>(tracks.size()), 2);
    bigEndian(result.bytes, ticksPerQuarter, 2);
    for (TrackWriter& track : tracks) {
        // Every track ends at the same endTick, the end of the last row.
        track.appendTo(result.bytes, endTick);
    }
    result.notes = counts.notes;
    if (counts.aboveRange > 0) {
        result.warnings.push_back(countText(counts.aboveRange) + " notes above G-9 left out (MIDI ends there)");
    }
    if (counts.slides > 0) {
        result.warnings.push_back(countText(counts.slides) + " slides (S) left out: the note slid from sounds on");
    }
    if (counts.retriggers > 0) {
        result.warnings.push_back(countText(counts.retriggers) +
                                  " cells with retriggers or arpeggios (Q, J) play only their first note");
    }
    return result;
}
