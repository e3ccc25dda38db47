#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sequencer/channel_mute.h"
#include "sequencer/note_state.h"
#include "song/song.h"
#include "song/song_position.h"

class Sequencer;

// The whole state of a Sequencer between two rows: every channel's
// instance (a copy of its tree with all its running state, block rendering's
// included), note state and bound effects, every release voice still fading,
// the mutes with their fades, where the song stands, and the noise
// generator. Restored into a Sequencer, the rows rendered from there on are
// exactly those of a render from the song's start.
//
// A point holds no reference to its song or sequencer: it serves any song
// whose rows up to it render alike (rowsRenderedAlike).
class ResumePoint {
public:
    // Takes the state of `sequencer`, which stands between two rows, with
    // `noise` the state of the noise generator there.
    ResumePoint(const Sequencer& sequencer, std::uint32_t noise);
    ResumePoint(const ResumePoint&) = delete;
    ResumePoint& operator=(const ResumePoint&) = delete;

    // Puts the state back into `sequencer`, started on a song whose tick
    // length is this point's and whose rows up to row() render alike; the
    // noise generator too. `position` is where row() lies in that song
    // (SongTimeline::positionOfRow), and must lie within it: a point at the
    // song's end has nothing left to restore. The mix the sequencer holds
    // from this point on is cleared (rows are added into it), the samples
    // before it are left as they are.
    void restore(Sequencer& sequencer, SongPosition position) const;

    // Both hold the same state, bit for bit: every channel's tree with its
    // parameters and running state, note state, effects and the slots that
    // hold them, release voice and mute, and the noise generator; at the
    // same row. A render of a song that stands in one goes on exactly as it
    // would from the other (resume_point_match.cpp).
    bool sameState(const ResumePoint& other) const;

    // The row it stands before, counted through the whole song, and that
    // row's first sample.
    std::uint32_t row() const { return row_; }
    std::uint32_t sample() const { return sample_; }
    std::uint32_t noise() const { return noise_; }
    // False when memory ran out while the trees were copied: the point
    // cannot be used.
    bool complete() const { return complete_; }
    // Memory it holds, roughly: its own size and its trees' nodes.
    std::size_t bytes() const { return bytes_; }

private:
    struct Fading {
        InstrumentTree instance;  // null once the fade has run out
        NoteState state;
        std::int32_t fadeRemaining = 0;
    };

    InstrumentTree copyTree(const Instrument* tree);

    std::uint32_t row_ = 0;
    std::uint32_t sample_ = 0;
    std::uint32_t noise_ = 0;
    std::array<InstrumentTree, channelCount> instances_{};
    std::array<NoteState, channelCount> states_{};
    std::array<Fading, channelCount> releases_{};
    std::array<ChannelMute, channelCount> mutes_{};
    bool complete_ = true;
    std::size_t bytes_ = 0;
};

// Memory a tree's nodes take, roughly (the allocator's own aside).
std::size_t treeBytes(const Instrument* tree);
