#pragma once

// The notes a song plays, as a MIDI file would hold them: where each
// starts, its pitch and the row where it ends (its note-off, its cut, the
// channel's next note or the song's end), whatever channel plays it. A
// note that a slide takes starts nothing.

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "song/song.h"

struct PlayedNote {
    std::uint64_t start = 0;
    int note = 0;
    std::uint64_t end = 0;

    auto operator<=>(const PlayedNote&) const = default;
};

inline std::vector<PlayedNote> playedNotes(const Song& song)
{
    std::vector<PlayedNote> notes;
    for (int channel = 0; channel < channelCount; ++channel) {
        std::uint64_t row = 0;
        int sounding = -1;  // index into notes
        for (std::uint8_t entry : song.order) {
            for (const PatternCell& cell : song.patterns[entry]->tracks[static_cast<std::size_t>(channel)]) {
                const bool slide = cell.effects[0].command == 'S' || cell.effects[1].command == 'S';
                if (cell.note >= 1 && !(cell.note >= 3 && slide) && sounding >= 0) {
                    notes[static_cast<std::size_t>(sounding)].end = row;
                    sounding = -1;
                }
                const std::size_t instrument = cell.instrumentNumber;
                if (cell.note >= 3 && !slide && instrument >= 1 && instrument <= song.instruments.size() &&
                    song.instruments[instrument - 1]) {
                    sounding = static_cast<int>(notes.size());
                    notes.push_back({row, cell.note, 0});
                }
                ++row;
            }
        }
        if (sounding >= 0) {
            notes[static_cast<std::size_t>(sounding)].end = row;
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}
