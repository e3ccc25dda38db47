#include "song/midi_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "song/midi_instruments.h"
#include "song/midi_notes.h"
#include "song/song.h"
#include "song/song_limits.h"
#include "song/song_text.h"
#include "synth/sample_rate.h"

namespace {

constexpr int drumChannel = 9;  // MIDI channel 10
constexpr int lowestNote = 3;  // D#0, the lowest note a cell plays
constexpr std::uint32_t centrePan = 128;  // P80

// A note as the file plays it, then in rows.
struct Note {
    std::uint64_t startTick = 0;
    std::uint64_t endTick = 0;
    std::uint32_t sequence = 0;  // its place among the file's notes
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    std::uint8_t program = 0;
    std::uint8_t volume = 0;  // V's parameter: velocity, volume and expression
    std::uint8_t pan = 0;  // P's parameter
    std::uint16_t track = 0;
    // In the song:
    std::uint32_t startRow = 0;
    std::uint32_t endRow = 0;
    std::uint8_t songNote = 0;
    std::string_view instrument;
    int songChannel = -1;
};

struct ChannelState {
    std::uint8_t program = 0;
    std::uint8_t volume = 127;  // controller 7: full until the file sets it
    std::uint8_t expression = 127;  // controller 11
    std::uint8_t pan = 64;  // controller 10
};

// A volume, expression or pan controller, and the channel's state after it.
struct ControllerChange {
    std::uint64_t tick = 0;
    std::uint8_t channel = 0;
    bool pan = false;  // else volume or expression
    ChannelState state;
};

// A V or P that a row of a song channel writes: with a note, or on its own
// while a note sounds on.
struct Setting {
    std::uint32_t row = 0;
    int songChannel = 0;
    const Note* note = nullptr;  // the note it starts with, or none
    char letter = 0;  // without a note: 'V' or 'P'
    std::uint8_t value = 0;
};

std::uint8_t volumeParameter(std::uint8_t velocity, const ChannelState& state)
{
    constexpr std::uint64_t full = 127ull * 127ull * 127ull;
    const std::uint64_t product = std::uint64_t{velocity} * state.volume * state.expression;
    return static_cast<std::uint8_t>((product * 255 * 2 + full) / (2 * full));
}

// The row nearest to a tick.
std::uint64_t rowOfTick(std::uint64_t tick, int rowsPerBeat, std::uint16_t ticksPerQuarter)
{
    // Far past any song (and the file sizes read), short of overflowing.
    tick = std::min<std::uint64_t>(tick, 1ull << 50);
    const std::uint64_t twice = 2ull * ticksPerQuarter;
    return (tick * static_cast<std::uint64_t>(rowsPerBeat) * 2 + ticksPerQuarter) / twice;
}

// The song's tempo whose bpm is nearest to the file's: the song counts four
// rows a beat, so its tempo is a quarter of the file's rows a minute.
std::uint64_t nominalTempo(std::uint32_t micro, int rowsPerBeat)
{
    return (static_cast<std::uint64_t>(rowsPerBeat) * 60000000ull * 2 + 4ull * micro) / (8ull * micro);
}

// The song's tempo whose row lasts nearest to the file's row: a row is six
// ticks of whole samples (110250 / tempo, rounded down), so the nominal
// tempo can be a little off, and the songs sound a little faster than
// their tempo says; of the tempos that give the best row, the one nearest
// to the nominal tempo.
std::uint16_t tempoForRow(std::uint32_t micro, int rowsPerBeat)
{
    constexpr std::uint64_t tickNumerator = 110250;  // samples a tick at tempo 1
    // A row's samples times rowsPerBeat x 1000000, in whole numbers.
    const std::uint64_t target = std::uint64_t{sampleRate} * micro;
    const std::uint64_t scale = static_cast<std::uint64_t>(rowsPerBeat) * 1000000ull;
    const std::uint64_t nominal = std::clamp<std::uint64_t>(nominalTempo(micro, rowsPerBeat), 1, 65535);
    const std::uint64_t nearTick = std::clamp<std::uint64_t>(target / (scale * ticksPerRow), 1, tickNumerator);
    std::uint64_t best = nominal;
    std::uint64_t bestError = ~0ull;
    for (std::uint64_t tick = nearTick > 1 ? nearTick - 1 : 1; tick <= nearTick + 1; ++tick) {
        // The tempos whose tick is `tick` samples.
        const std::uint64_t highest = std::min<std::uint64_t>(tickNumerator / tick, 65535);
        const std::uint64_t lowest = tickNumerator / (tick + 1) + 1;
        if (lowest > highest) {
            continue;
        }
        const std::uint64_t rowTimesScale = tick * ticksPerRow * scale;
        const std::uint64_t error = rowTimesScale > target ? rowTimesScale - target : target - rowTimesScale;
        if (error < bestError) {
            bestError = error;
            best = std::clamp(nominal, lowest, highest);
        }
    }
    return static_cast<std::uint16_t>(best);
}

// Counts notes sounding at once over rows: add one over a range of rows,
// and the most over a range, each in logarithmic time, so that dropping
// notes costs no more than the notes times the log of the rows.
class RowCounts {
public:
    explicit RowCounts(std::uint32_t rows) : size_(1)
    {
        while (size_ < rows) {
            size_ *= 2;
        }
        most_.assign(2 * size_, 0);
        added_.assign(2 * size_, 0);
    }

    int most(std::uint32_t begin, std::uint32_t end) const { return most(1, 0, size_, begin, end); }
    void add(std::uint32_t begin, std::uint32_t end) { add(1, 0, size_, begin, end); }

private:
    int most(std::size_t node, std::uint32_t low, std::uint32_t high, std::uint32_t begin, std::uint32_t end) const
    {
        if (end <= low || high <= begin) {
            return 0;
        }
        if (begin <= low && high <= end) {
            return most_[node];
        }
        const std::uint32_t middle = low + (high - low) / 2;
        return added_[node] + std::max(most(2 * node, low, middle, begin, end), most(2 * node + 1, middle, high, begin, end));
    }

    void add(std::size_t node, std::uint32_t low, std::uint32_t high, std::uint32_t begin, std::uint32_t end)
    {
        if (end <= low || high <= begin) {
            return;
        }
        if (begin <= low && high <= end) {
            ++most_[node];
            ++added_[node];
            return;
        }
        const std::uint32_t middle = low + (high - low) / 2;
        add(2 * node, low, middle, begin, end);
        add(2 * node + 1, middle, high, begin, end);
        most_[node] = added_[node] + std::max(most_[2 * node], most_[2 * node + 1]);
    }

    std::uint32_t size_;
    std::vector<int> most_;  // the most in the node's range, its own additions included
    std::vector<int> added_;  // added over the node's whole range
};

std::string secondsText(double seconds)
{
    char text[16];
    const auto minutes = static_cast<std::uint64_t>(seconds / 60.0);
    std::snprintf(text, sizeof text, "%04.1f", seconds - static_cast<double>(minutes) * 60.0);
    return std::to_string(minutes) + ":" + text;
}

// "1-3", "2,5": song channels as people count them.
std::string channelsText(const std::set<int>& channels)
{
    std::string text;
    auto it = channels.begin();
    while (it != channels.end()) {
        const int first = *it;
        int last = first;
        while (std::next(it) != channels.end() && *std::next(it) == last + 1) {
            ++it;
            ++last;
        }
        ++it;
        text += (text.empty() ? "" : ",") + std::to_string(first + 1) +
                (last > first ? "-" + std::to_string(last + 1) : std::string());
    }
    return text;
}

class Importer {
public:
    Importer(const MidiFile& file, const MidiImportOptions& options, MidiImport& result)
        : file_(file), options_(options), result_(result)
    {
    }

    void run()
    {
        collectNotes();
        setTempo();
        placeNotes();
        dropWhereCrowded();
        assignChannels();
        // In this order: the header's warnings and the instruments' numbers
        // come first.
        std::string text = header();
        text += instruments();
        text += patterns();
        result_.text = std::move(text);
        result_.summary = summary();
    }

private:
    bool taken(const MidiEvent& event) const
    {
        return (options_.tracks.empty() || (event.track < options_.tracks.size() && options_.tracks[event.track])) &&
               (options_.channels >> event.channel & 1) != 0;
    }

    bool playsDrums(int channel) const
    {
        return channel == drumChannel && options_.instruments[drumChannel].empty();
    }

    void collectNotes()
    {
        std::array<ChannelState, 16> states{};
        // The sounding note of each channel and key, as an index into notes_.
        std::map<int, std::size_t> sounding;
        std::uint32_t sequence = 0;
        for (const MidiEvent& event : file_.events) {
            switch (event.kind) {
            case MidiEventKind::tempo:
                tempos_.push_back(event);
                break;
            case MidiEventKind::timeSignature:
                if (!timeSignature_) {
                    timeSignature_ = event;
                }
                break;
            case MidiEventKind::endOfTrack:
                break;
            default:
                if (!taken(event)) {
                    break;
                }
                ChannelState& state = states[event.channel];
                const int key = event.channel * 128 + event.key;
                if (event.kind == MidiEventKind::program) {
                    state.program = event.key;
                } else if (event.kind == MidiEventKind::controller) {
                    if (event.key == 7) {
                        state.volume = event.value;
                    } else if (event.key == 11) {
                        state.expression = event.value;
                    } else if (event.key == 10) {
                        state.pan = event.value;
                    }
                    if (event.key == 7 || event.key == 10 || event.key == 11) {
                        changes_.push_back({event.tick, event.channel, event.key == 10, state});
                    }
                } else if (event.kind == MidiEventKind::pitchBend) {
                    bends_ += event.number != 8192 ? 1 : 0;
                } else {
                    // A note-on on a key that sounds ends the note there.
                    if (const auto found = sounding.find(key); found != sounding.end()) {
                        notes_[found->second].endTick = event.tick;
                        sounding.erase(found);
                    }
                    if (event.kind == MidiEventKind::noteOn) {
                        Note note;
                        note.startTick = event.tick;
                        note.endTick = file_.lastTick;  // unless a note-off ends it
                        note.sequence = sequence++;
                        note.channel = event.channel;
                        note.key = event.key;
                        note.velocity = event.value;
                        note.program = state.program;
                        note.volume = volumeParameter(event.value, state);
                        note.pan = static_cast<std::uint8_t>(state.pan * 2);
                        note.track = event.track;
                        sounding[key] = notes_.size();
                        notes_.push_back(note);
                    }
                }
                break;
            }
        }
        result_.notes = notes_.size();
    }

    // Beats a minute of a tempo event, in thousandths.
    static std::uint64_t milliBpm(std::uint32_t microseconds) { return 60000000000ull / microseconds; }

    void setTempo()
    {
        const std::uint32_t micro = tempos_.empty() ? 500000 : tempos_.front().number;
        fileMicro_ = micro;
        result_.tempo = tempoForRow(micro, options_.rowsPerBeat);
        const std::uint64_t nominal = nominalTempo(micro, options_.rowsPerBeat);
        if (nominal < 1 || nominal > 65535) {
            result_.warnings.push_back("the file's tempo at " + std::to_string(options_.rowsPerBeat) +
                                       " rows a beat is beyond the song's tempos (1 to 65535); tempo " +
                                       std::to_string(result_.tempo) + " is taken");
        }
        const std::uint64_t rowSamples = std::uint64_t{samplesPerTickAt(result_.tempo)} * ticksPerRow;
        // As many rows as the order list can hold, and the sample count allows.
        maxRows_ = std::min<std::uint64_t>(255ull * static_cast<std::uint64_t>(options_.rowsPerPattern),
                                           maxSampleCount / rowSamples);
        std::uint64_t rows = rowOfTick(file_.lastTick, options_.rowsPerBeat, file_.ticksPerQuarter);
        if (rows > maxRows_) {
            result_.warnings.push_back("the file is " + countText(rows) + " rows long; the song is cut at " +
                                       countText(maxRows_) + " rows, the most " + std::to_string(options_.rowsPerPattern) +
                                       " rows a pattern allow (255 order entries" +
                                       (maxRows_ < 255ull * static_cast<std::uint64_t>(options_.rowsPerPattern)
                                            ? ", and the longest sound a WAV file holds)"
                                            : ")"));
        }
        rows_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rows, 1, maxRows_));
    }

    void placeNotes()
    {
        std::vector<Note> placed;
        for (Note& note : notes_) {
            const std::uint64_t start = rowOfTick(note.startTick, options_.rowsPerBeat, file_.ticksPerQuarter);
            const std::uint64_t end = rowOfTick(note.endTick, options_.rowsPerBeat, file_.ticksPerQuarter);
            if (start >= maxRows_) {
                ++result_.droppedPastEnd;
                continue;
            }
            if (playsDrums(note.channel)) {
                const std::optional<DrumSound> drum = drumForKey(note.key);
                if (!drum) {
                    ++result_.droppedDrums;
                    continue;
                }
                note.instrument = drum->instrument;
                note.songNote = static_cast<std::uint8_t>(drum->note);
            } else {
                if (note.key < midiKeyOffset + lowestNote) {
                    ++result_.droppedOutOfRange;
                    continue;
                }
                note.songNote = static_cast<std::uint8_t>(note.key - midiKeyOffset);
                note.instrument = options_.instruments[note.channel].empty()
                                      ? instrumentForProgram(note.program)
                                      : std::string_view(options_.instruments[note.channel]);
            }
            // A note shorter than a row still sounds for one.
            note.startRow = static_cast<std::uint32_t>(start);
            note.endRow = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(end, start + 1, maxRows_));
            rows_ = std::max(rows_, note.startRow + 1);
            placed.push_back(note);
        }
        notes_ = std::move(placed);
    }

    // Where more than eight notes would sound at once, the notes of lowest
    // priority are dropped: the softest, then the shortest, then the latest.
    void dropWhereCrowded()
    {
        std::vector<std::size_t> byPriority(notes_.size());
        for (std::size_t i = 0; i < byPriority.size(); ++i) {
            byPriority[i] = i;
        }
        std::sort(byPriority.begin(), byPriority.end(), [this](std::size_t a, std::size_t b) {
            const Note& x = notes_[a];
            const Note& y = notes_[b];
            if (x.velocity != y.velocity) {
                return x.velocity > y.velocity;
            }
            const std::uint32_t xLength = x.endRow - x.startRow;
            const std::uint32_t yLength = y.endRow - y.startRow;
            return xLength != yLength ? xLength > yLength : x.sequence < y.sequence;
        });
        RowCounts counts(rows_);
        std::vector<bool> keep(notes_.size(), false);
        for (std::size_t index : byPriority) {
            const Note& note = notes_[index];
            if (counts.most(note.startRow, note.endRow) < channelCount) {
                counts.add(note.startRow, note.endRow);
                keep[index] = true;
            } else {
                ++result_.droppedAtOnce;
            }
        }
        std::vector<Note> kept;
        for (std::size_t i = 0; i < notes_.size(); ++i) {
            if (keep[i]) {
                kept.push_back(notes_[i]);
            }
        }
        notes_ = std::move(kept);
        result_.kept = notes_.size();
    }

    // The song channels a MIDI channel needs: the most of its notes that
    // sound at once.
    std::array<int, 16> polyphony() const
    {
        std::array<std::vector<std::pair<std::uint32_t, int>>, 16> changes;
        for (const Note& note : notes_) {
            changes[note.channel].push_back({note.startRow, 1});
            changes[note.channel].push_back({note.endRow, -1});
        }
        std::array<int, 16> most{};
        for (std::size_t c = 0; c < changes.size(); ++c) {
            std::sort(changes[c].begin(), changes[c].end());  // an end before a start on the same row
            int now = 0;
            for (const auto& change : changes[c]) {
                now += change.second;
                most[c] = std::max(most[c], now);
            }
        }
        return most;
    }

    // Each MIDI channel gets song channels of its own, as many as it sounds
    // notes at once, while they fit in eight; beyond that a note takes a
    // free channel that its MIDI channel has played on, else any free one
    // (there always is one: no more than eight sound at once).
    void assignChannels()
    {
        const std::array<int, 16> needed = polyphony();
        int total = 0;
        for (int n : needed) {
            total += n;
        }
        std::array<int, channelCount> owner;
        owner.fill(-1);
        if (total <= channelCount) {
            int next = 0;
            for (int c = 0; c < 16; ++c) {
                for (int i = 0; i < needed[static_cast<std::size_t>(c)]; ++i) {
                    owner[static_cast<std::size_t>(next++)] = c;
                }
            }
        }
        std::sort(notes_.begin(), notes_.end(), [](const Note& a, const Note& b) {
            return a.startRow != b.startRow ? a.startRow < b.startRow : a.sequence < b.sequence;
        });
        std::array<std::uint32_t, channelCount> busyUntil{};
        for (Note& note : notes_) {
            int chosen = -1;
            for (int pass = 0; pass < 3 && chosen < 0; ++pass) {
                for (int s = 0; s < channelCount && chosen < 0; ++s) {
                    const auto slot = static_cast<std::size_t>(s);
                    const bool free = busyUntil[slot] <= note.startRow;
                    const bool fits = pass == 0 ? owner[slot] == note.channel : pass == 1 ? owner[slot] < 0 : true;
                    if (free && fits) {
                        chosen = s;
                    }
                }
            }
            const auto slot = static_cast<std::size_t>(chosen);
            if (owner[slot] < 0) {
                owner[slot] = note.channel;
            }
            busyUntil[slot] = note.endRow;
            note.songChannel = chosen;
            channelsOf_[note.channel].insert(chosen);
        }
    }

    // The instrument number of a library instrument, numbered in the order
    // of first use.
    int instrumentNumber(std::string_view name)
    {
        for (std::size_t i = 0; i < instrumentNames_.size(); ++i) {
            if (instrumentNames_[i] == name) {
                return static_cast<int>(i) + 1;
            }
        }
        instrumentNames_.emplace_back(name);
        return static_cast<int>(instrumentNames_.size());
    }

    std::string channelName(int channel) const
    {
        for (const Note& note : notes_) {
            if (note.channel == channel && note.track < file_.trackNames.size() &&
                !file_.trackNames[note.track].empty()) {
                return " \"" + file_.trackNames[note.track] + "\"";
            }
        }
        return "";
    }

    std::string header()
    {
        std::string text = "# Imported from " + (options_.sourceName.empty() ? "a MIDI file" : options_.sourceName) +
                           " by vornel import (see docs/midi.md).\n";
        text += "# " + std::to_string(options_.rowsPerBeat) + " rows a beat, " +
                std::to_string(options_.rowsPerPattern) + " rows a pattern; the file's " +
                std::to_string(milliBpm(fileMicro_) / 1000) + "." + std::to_string(milliBpm(fileMicro_) % 1000 / 100) +
                " bpm is tempo " + std::to_string(result_.tempo);
        if (timeSignature_) {
            text += "; time signature " + std::to_string(timeSignature_->key) + "/" +
                    std::to_string(1u << std::min<unsigned>(timeSignature_->value, 7));
        }
        text += "\n";
        tempoWarnings();
        if (bends_ > 0) {
            result_.warnings.push_back(countText(bends_) + " pitch bends dropped (a song has no pitch bend)");
        }
        text += "# " + summary() + "\n";
        text += "#\n";
        for (int c = 0; c < 16; ++c) {
            const std::set<int>& songChannels = channelsOf_[static_cast<std::size_t>(c)];
            if (songChannels.empty()) {
                continue;
            }
            text += "# MIDI channel " + std::to_string(c + 1) + channelName(c);
            if (playsDrums(c)) {
                text += " (drums, song channel" + std::string(songChannels.size() > 1 ? "s " : " ") +
                        channelsText(songChannels) + "):";
                std::set<int> keys;
                for (const Note& note : notes_) {
                    if (note.channel == c) {
                        keys.insert(note.key);
                    }
                }
                for (int key : keys) {
                    text += " key " + std::to_string(key) + " -> " + std::string(drumForKey(key)->instrument) + ",";
                }
                text.back() = '\n';
                continue;
            }
            std::set<int> programs;
            for (const Note& note : notes_) {
                if (note.channel == c) {
                    programs.insert(note.program);
                }
            }
            bool first = true;
            for (int program : programs) {
                text += first ? "" : ";";
                text += " (program " + std::to_string(program + 1) + ") -> " +
                        (options_.instruments[static_cast<std::size_t>(c)].empty()
                             ? std::string(instrumentForProgram(program))
                             : options_.instruments[static_cast<std::size_t>(c)] + " (chosen)");
                first = false;
            }
            text += " (song channel" + std::string(songChannels.size() > 1 ? "s " : " ") + channelsText(songChannels) +
                    ")\n";
        }
        for (const std::string& warning : result_.warnings) {
            text += "# warning: " + warning + "\n";
        }
        return text;
    }

    // A song keeps one tempo: later changes in the file are said, with how
    // far the song's length then differs from the file's.
    void tempoWarnings()
    {
        std::size_t changes = 0;
        double fileSeconds = 0.0;
        std::uint64_t tick = 0;
        std::uint32_t micro = fileMicro_;
        const std::uint64_t endTick = file_.lastTick;
        for (const MidiEvent& event : tempos_) {
            if (event.number != micro) {
                ++changes;
            }
            fileSeconds += static_cast<double>(event.tick - tick) * micro / 1e6 / file_.ticksPerQuarter;
            tick = event.tick;
            micro = event.number;
        }
        fileSeconds += static_cast<double>(endTick - tick) * micro / 1e6 / file_.ticksPerQuarter;
        const double rowSeconds =
            static_cast<double>(std::uint64_t{samplesPerTickAt(result_.tempo)} * ticksPerRow) / sampleRate;
        const double songSeconds = rowSeconds * rows_;
        const double difference = songSeconds - fileSeconds;
        if (changes > 0) {
            result_.warnings.push_back("the file changes its tempo " +
                                       (changes == 1 ? std::string("once") : countText(changes) + " times") +
                                       "; the song keeps the first, so it lasts " + secondsText(songSeconds) +
                                       " where the file lasts " + secondsText(fileSeconds) + " (" +
                                       secondsText(std::abs(difference)) + (difference < 0 ? " shorter)" : " longer)"));
        } else if (std::abs(difference) > rowSeconds && rows_ < maxRows_) {
            result_.warnings.push_back("at tempo " + std::to_string(result_.tempo) + " the song lasts " +
                                       secondsText(songSeconds) + " where the file lasts " + secondsText(fileSeconds) +
                                       " (the nearest tempo the song can have)");
        }
    }

    std::string summary() const
    {
        std::string text = "kept " + countText(result_.kept) + " of " + countText(result_.notes) + " notes";
        if (result_.droppedAtOnce > 0) {
            text += "; " + countText(result_.droppedAtOnce) + " dropped where more than 8 sounded at once";
        }
        if (result_.droppedDrums > 0) {
            text += "; " + countText(result_.droppedDrums) + " drum notes of keys the drum map leaves out dropped";
        }
        if (result_.droppedOutOfRange > 0) {
            text += "; " + countText(result_.droppedOutOfRange) + " dropped below the lowest note a song plays (D#0)";
        }
        if (result_.droppedPastEnd > 0) {
            text += "; " + countText(result_.droppedPastEnd) + " dropped past the song's end";
        }
        return text;
    }

    // The instrument's name on the page: the MIDI channels that play it.
    std::string playedBy(const std::string& name) const
    {
        std::set<int> channels;
        for (const Note& note : notes_) {
            if (note.instrument == name) {
                channels.insert(note.channel);
            }
        }
        std::string text;
        for (int channel : channels) {
            text += (text.empty() ? (channels.size() > 1 ? "MIDI channels " : "MIDI channel ") : ", ") +
                    std::to_string(channel + 1) +
                    (playsDrums(channel) ? " drums" : channelName(channel));
        }
        return text;
    }

    std::string instruments()
    {
        // Numbers in the order of the song channels' first notes.
        for (const Note& note : notes_) {
            instrumentNumber(note.instrument);
        }
        std::string text;
        for (std::size_t i = 0; i < instrumentNames_.size(); ++i) {
            text += "\ninstrument " + std::to_string(i + 1) + " = library \"" + instrumentNames_[i] + "\"  # " +
                    playedBy(instrumentNames_[i]) + "\n";
        }
        return text;
    }

    // Writes the effect `letter` with `value` into the cell unless the
    // channel is there already (`now`); a second one of the same letter in
    // the row takes the place of the first.
    static void setEffect(CellRecord& cell, char letter, std::uint8_t value, std::uint32_t& now)
    {
        if (value == now) {
            return;
        }
        now = value;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const bool used = (cell.flags >> (2 + slot) & 1) != 0;
            if (!used || cell.effectCommand[slot] == static_cast<std::uint8_t>(letter)) {
                cell.flags = static_cast<std::uint8_t>(cell.flags | 4u << slot);
                cell.effectCommand[slot] = static_cast<std::uint8_t>(letter);
                cell.effectParameter[slot] = value;
                return;
            }
        }
    }

    // What sets a song channel's volume and pan, row by row: each note's
    // start, and a controller that changes while a note of its MIDI
    // channel sounds on (inside the note, where its cells are free).
    std::vector<Setting> settings() const
    {
        std::vector<Setting> all;
        std::array<std::vector<const Note*>, channelCount> byChannel;
        for (const Note& note : notes_) {
            all.push_back({note.startRow, note.songChannel, &note, 0, 0});
            byChannel[static_cast<std::size_t>(note.songChannel)].push_back(&note);
        }
        for (const ControllerChange& change : changes_) {
            const std::uint64_t row = rowOfTick(change.tick, options_.rowsPerBeat, file_.ticksPerQuarter);
            if (row >= rows_) {
                continue;
            }
            for (int s = 0; s < channelCount; ++s) {
                // The note of the song channel that started last before the row.
                const std::vector<const Note*>& notes = byChannel[static_cast<std::size_t>(s)];
                const auto after = std::upper_bound(notes.begin(), notes.end(), row,
                                                    [](std::uint64_t r, const Note* note) { return r <= note->startRow; });
                if (after == notes.begin()) {
                    continue;
                }
                const Note& note = **std::prev(after);
                if (note.channel != change.channel || note.startRow >= row || row >= note.endRow) {
                    continue;
                }
                const std::uint8_t value = change.pan ? static_cast<std::uint8_t>(change.state.pan * 2)
                                                      : volumeParameter(note.velocity, change.state);
                all.push_back({static_cast<std::uint32_t>(row), s, nullptr, change.pan ? 'P' : 'V', value});
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const Setting& a, const Setting& b) { return a.row < b.row; });
        return all;
    }

    std::string patterns()
    {
        // The whole song's cells, channel by channel.
        std::array<std::vector<CellRecord>, channelCount> cells;
        for (auto& track : cells) {
            track.assign(rows_, CellRecord{});
        }
        constexpr std::uint32_t unknown = 256;
        std::array<std::uint32_t, channelCount> volume;
        volume.fill(255);
        std::array<std::uint32_t, channelCount> pan;
        pan.fill(centrePan);
        // Each pattern sets the volume (and a pan off the centre) with its
        // channels' first notes, so that it sounds the same wherever the
        // order list plays it, and a repeated one is written once.
        std::array<std::uint32_t, channelCount> patternOf;
        patternOf.fill(0);
        const auto perPattern = static_cast<std::uint32_t>(options_.rowsPerPattern);
        for (const Setting& setting : settings()) {
            const auto channel = static_cast<std::size_t>(setting.songChannel);
            if (setting.row / perPattern != patternOf[channel]) {
                patternOf[channel] = setting.row / perPattern;
                volume[channel] = unknown;
                pan[channel] = pan[channel] == centrePan ? centrePan : unknown;
            }
            CellRecord& cell = cells[channel][setting.row];
            cell.present = true;
            if (setting.note != nullptr) {
                cell.flags = 3;
                cell.note = setting.note->songNote;
                cell.instrumentNumber = static_cast<std::uint8_t>(instrumentNumber(setting.note->instrument));
                setEffect(cell, 'V', setting.note->volume, volume[channel]);
                setEffect(cell, 'P', setting.note->pan, pan[channel]);
            } else {
                setEffect(cell, setting.letter, setting.value, setting.letter == 'V' ? volume[channel] : pan[channel]);
            }
        }
        // A note-off where a note ends, unless the next note starts there.
        for (const Note& note : notes_) {
            const auto channel = static_cast<std::size_t>(note.songChannel);
            if (note.endRow < rows_ && !cells[channel][note.endRow].present) {
                CellRecord& cell = cells[channel][note.endRow];
                cell.present = true;
                cell.flags = 1;
                cell.note = 1;
            }
        }
        std::vector<PatternRecord> distinct;
        std::vector<std::uint8_t> order;
        for (std::uint32_t first = 0; first < rows_; first += perPattern) {
            PatternRecord pattern;
            pattern.rowCount = static_cast<std::uint8_t>(std::min(perPattern, rows_ - first));
            for (std::size_t t = 0; t < channelCount; ++t) {
                pattern.tracks[t].assign(cells[t].begin() + first, cells[t].begin() + first + pattern.rowCount);
                for (const CellRecord& cell : pattern.tracks[t]) {
                    if (cell.present) {
                        pattern.channelMask = static_cast<std::uint8_t>(pattern.channelMask | 1u << t);
                        break;
                    }
                }
            }
            const auto same = std::find(distinct.begin(), distinct.end(), pattern);
            order.push_back(static_cast<std::uint8_t>(same - distinct.begin()));
            if (same == distinct.end()) {
                distinct.push_back(std::move(pattern));
            }
        }
        std::string text;
        for (std::size_t p = 0; p < distinct.size(); ++p) {
            text += '\n' + writePatternText(distinct[p], p);
        }
        text += "\norder";
        for (std::uint8_t entry : order) {
            text += ' ' + std::to_string(entry);
        }
        // The level shared out among the channels that play: 8 channels
        // of library instruments at full volume stay clear of the 16-bit
        // range.
        int used = 0;
        for (const auto& track : cells) {
            used += std::any_of(track.begin(), track.end(), [](const CellRecord& cell) { return cell.present; }) ? 1 : 0;
        }
        text += "\ntempo " + std::to_string(result_.tempo) + "\nvolume " + std::to_string(std::min(255, 384 / std::max(1, used))) + "\n";
        result_.rows = rows_;
        return text;
    }

    const MidiFile& file_;
    const MidiImportOptions& options_;
    MidiImport& result_;
    std::vector<Note> notes_;
    std::vector<MidiEvent> tempos_;
    std::vector<ControllerChange> changes_;
    std::optional<MidiEvent> timeSignature_;
    std::size_t bends_ = 0;
    std::uint32_t fileMicro_ = 500000;
    std::uint64_t maxRows_ = 0;
    std::uint32_t rows_ = 1;
    std::array<std::set<int>, 16> channelsOf_;
    std::vector<std::string> instrumentNames_;
};

}  // namespace

std::string countText(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

bool importMidi(const MidiFile& file, const MidiImportOptions& options, MidiImport& result, std::string& error)
{
    result = MidiImport{};
    for (std::size_t t = file.trackNames.size(); t < options.tracks.size(); ++t) {
        if (options.tracks[t]) {
            error = "track " + std::to_string(t + 1) + " was asked for; the file has " +
                    std::to_string(file.trackNames.size()) + " tracks";
            return false;
        }
    }
    Importer(file, options, result).run();
    return true;
}
