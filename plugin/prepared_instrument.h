#pragma once

#include <cstddef>
#include <vector>

#include "song/song.h"

// An instrument ready to be played live: its prototype tree and copies of it
// made ahead, so that starting a note allocates nothing. A copy that has
// played is given back and re-armed (resetTree) when it is taken again: the
// reset leaves nothing of the note it played, so it starts exactly as a
// fresh copy of the prototype.
class PreparedInstrument {
public:
    // Enough for every voice to hold a sounding copy and a fading one.
    static constexpr std::size_t copyCount = 2 * channelCount;

    // Allocates the copies; not ready() when the prototype is null or
    // memory runs out.
    explicit PreparedInstrument(InstrumentTree prototype);
    PreparedInstrument(const PreparedInstrument&) = delete;
    PreparedInstrument& operator=(const PreparedInstrument&) = delete;

    bool ready() const { return ready_; }
    const Instrument* prototype() const { return prototype_.get(); }

    // A copy ready for a note (reset); null when every copy is out. Allocates
    // nothing.
    InstrumentTree take();
    // A copy taken from this instrument comes back. Allocates nothing.
    void giveBack(InstrumentTree copy);

private:
    InstrumentTree prototype_;
    std::vector<InstrumentTree> copies_;
    bool ready_ = false;
};
