/*
 * Finds slips in a song by walking its order list as it would play. Each listed pattern is visited
 * row by row over every channel, and each channel keeps the effect letter bound to each of its two
 * slots and the letters already set up with a nonzero parameter. That state carries across order
 * entries, so a 00 parameter counts as continuing a setup made anywhere earlier in playing order.
 * Warnings are merged by message: the first place is kept and later distinct places are counted.
 * Patterns that no entry reaches are reported after the walk.
 */
#include "song/song_warnings.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace {

// Commands are matched as exact bytes, so lowercase letters are not effects.
constexpr std::string_view effectLetters = "VHPQJSF";
// The kinds that keep their settings under a parameter of 00.
constexpr std::string_view continuingLetters = "HQJSF";

bool isEffectLetter(std::uint8_t command)
{
    return command != 0 && effectLetters.find(static_cast<char>(command)) != std::string_view::npos;
}

// True only for a continuing kind with both nibbles zero: H with 00 qualifies, but V with 00 and H
// with 01 do not.
bool continues(std::uint8_t letter, const EffectCommand& command)
{
    return continuingLetters.find(static_cast<char>(letter)) != std::string_view::npos && command.paramHigh == 0 &&
           command.paramLow == 0;
}

// As the song text writes it: "V40", or "$CCPP" for a byte that is no letter.
std::string effectText(const EffectCommand& command)
{
    // The two nibbles joined into one byte, so high 4 and low 0 give 0x40.
    const unsigned parameter = command.paramHigh * 16u + command.paramLow;
    const std::uint8_t c = command.command;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    char text[8];
    if (letter) {
        std::snprintf(text, sizeof text, "%c%02X", c, parameter);
    } else {
        std::snprintf(text, sizeof text, "$%02X%02X", c, parameter);
    }
    return text;
}

// Only called for a continuing letter, so the default case is F, the one such letter left.
std::string continuedNothing(std::uint8_t letter)
{
    const std::string head = std::string(1, static_cast<char>(letter)) + "00 goes on with ";
    const std::string tail = " that no earlier row of this channel set up: ";
    switch (letter) {
    case 'H':
        return head + "a vibrato" + tail + "the pitch does not move";
    case 'Q':
        return head + "a retrigger" + tail + "the note restarts at every tick";
    case 'J':
        return head + "an arpeggio" + tail + "the note restarts at its own pitch";
    case 'S':
        return head + "a slide" + tail + "its speed is 0 (and a note in its cell is not played)";
    default:
        return head + "a fade" + tail + "the volume does not change";
    }
}

// What one channel carries from row to row that the checks need.
struct ChannelState {
    std::array<std::uint8_t, 2> slots{};  // the effect letter bound in each slot, 0 for none
    std::set<std::uint8_t> setUp;  // letters set up with a parameter other than 00
};

class Checker {
public:
    explicit Checker(const Song& song) : song_(song) {}

    std::vector<SongWarning> run()
    {
        // Entries that name a pattern outside the list or an absent one are skipped here; only the
        // entries that are walked mark a pattern as played.
        std::vector<bool> played(song_.patterns.size(), false);
        for (std::size_t entry = 0; entry < song_.order.size(); ++entry) {
            const std::uint8_t p = song_.order[entry];
            if (p >= song_.patterns.size() || !song_.patterns[p]) {
                continue;
            }
            played[p] = true;
            const Pattern& pattern = *song_.patterns[p];
            for (int row = 0; row < pattern.rowCount; ++row) {
                for (int channel = 0; channel < channelCount; ++channel) {
                    const SongWarning place{static_cast<int>(entry), p, row, channel + 1, {}, 0};
                    visit(pattern.tracks[static_cast<std::size_t>(channel)][static_cast<std::size_t>(row)],
                          channels_[static_cast<std::size_t>(channel)], place);
                }
            }
        }
        for (std::size_t p = 0; p < played.size(); ++p) {
            if (!played[p]) {
                // Row -1 and channel 0 make warn key the message by pattern, so each unplayed
                // pattern stays its own warning.
                warn(SongWarning{-1, static_cast<int>(p), -1, 0, {}, 0}, "no order entry plays it");
            }
        }
        return std::move(warnings_);
    }

private:
    // The order of the steps matters. All slots are bound and set up first, so a 00 in one slot
    // can count a setup made by the other slot of the same row. The 00 checks come next, then the
    // note's instrument.
    void visit(const PatternCell& cell, ChannelState& state, const SongWarning& place)
    {
        // Binding as the sequencer does: an unknown letter leaves the slot
        // as it was, and the effect there is set up from the new nibbles.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const EffectCommand& command = cell.effects[slot];
            // An empty command clears the slot, so a later unknown byte there does nothing.
            if (command.command == 0) {
                state.slots[slot] = 0;
                continue;
            }
            if (!isEffectLetter(command.command)) {
                // The slot keeps its old letter and setUp below still runs with it, so "$0734"
                // after an H row sets the vibrato up again from 34.
                warn(place, effectText(command) + " is not an effect (V, H, P, Q, J, S, F): " +
                                (state.slots[slot] == 0 ? std::string("it does nothing")
                                                        : "the slot keeps the effect of the row before and sets it "
                                                          "up again from these digits"));
            } else {
                state.slots[slot] = command.command;
            }
            setUp(state.slots[slot], command, state, place);
        }
        // A parameter of 00 continues what an earlier row, or the other
        // slot of this row, set up.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const std::uint8_t letter = state.slots[slot];
            if (cell.effects[slot].command != 0 && continues(letter, cell.effects[slot]) &&
                state.setUp.count(letter) == 0) {
                warn(place, continuedNothing(letter));
            }
        }
        // Only note values of 3 and up are checked, and not when either slot is bound to S, since
        // the slide takes the note.
        if (cell.note >= 3 && state.slots[0] != 'S' && state.slots[1] != 'S') {
            checkInstrument(cell.instrumentNumber, place);
        }
    }

    // A letter counts as set up unless the slot is empty or the command is a continuing 00, so V
    // or P with 00 still count. An H whose low nibble is 0, such as H40, also draws the
    // still-vibrato warning.
    void setUp(std::uint8_t letter, const EffectCommand& command, ChannelState& state, const SongWarning& place)
    {
        if (letter == 0 || continues(letter, command)) {
            return;
        }
        state.setUp.insert(letter);
        if (letter == 'H' && command.paramLow == 0) {
            warn(place, effectText(command) + ": a vibrato of rate 0 (the second digit): the pitch does not move");
        }
    }

    // A note that an instrument is to play (a slide takes its note instead).
    void checkInstrument(std::uint8_t number, const SongWarning& place)
    {
        const std::string unheard = ": it is not heard, and it ends the note the channel was playing";
        // Instrument numbers count from 1, so number n reads instruments[n - 1] once 0 and
        // out-of-range numbers are ruled out.
        if (number == 0) {
            warn(place, "a note without an instrument number" + unheard);
        } else if (number > song_.instruments.size()) {
            const std::size_t count = song_.instruments.size();
            warn(place, "a note on instrument " + std::to_string(number) + ", which the song does not define (it has " +
                            std::to_string(count) + (count == 1 ? " instrument)" : " instruments)") + unheard);
        } else if (!song_.instruments[number - 1u]) {
            warn(place, "a note on instrument " + std::to_string(number) + ", which is empty" + unheard);
        }
    }

    // Each message once, at its first place; later places are counted. A
    // whole pattern is a place of its own.
    void warn(const SongWarning& place, const std::string& message)
    {
        // Row warnings share one entry per message across the song; whole-pattern ones append a
        // NUL and the pattern number, so each pattern keys apart.
        const std::string key = place.row >= 0 ? message : message + '\0' + std::to_string(place.pattern);
        const auto [found, added] = first_.try_emplace(key, warnings_.size());
        if (added) {
            SongWarning warning = place;
            warning.message = message;
            warnings_.push_back(std::move(warning));
            places_.insert({message, place.pattern, place.row, place.channel});
            return;
        }
        // places_ leaves out the order entry, so a pattern played by several entries counts each
        // cell once, not once per entry.
        if (places_.insert({message, place.pattern, place.row, place.channel}).second) {
            warnings_[found->second].otherPlaces += 1;
        }
    }

    const Song& song_;
    std::array<ChannelState, channelCount> channels_{};
    std::vector<SongWarning> warnings_;
    std::map<std::string, std::size_t> first_;
    std::set<std::tuple<std::string, int, int, int>> places_;
};

}  // namespace

std::vector<SongWarning> checkSongWarnings(const Song& song)
{
    return Checker(song).run();
}

std::string songWarningText(const SongWarning& warning)
{
    std::string text = "pattern " + std::to_string(warning.pattern);
    if (warning.row >= 0) {
        text += ", row " + std::to_string(warning.row);
    }
    if (warning.channel > 0) {
        text += ", channel " + std::to_string(warning.channel);
    }
    if (warning.entry >= 0) {
        text += " (order entry " + std::to_string(warning.entry) + ")";
    }
    text += ": " + warning.message;
    if (warning.otherPlaces > 0) {
        text += " (and " + std::to_string(warning.otherPlaces) +
                (warning.otherPlaces == 1 ? " more place)" : " more places)");
    }
    return text;
}
