#pragma once

// What a playing note tells the nodes of its tree, the two things they
// read: its pitch (a frequency factor, 1 for the instrument's own pitch)
// and whether it has been released. The sequencer's note state is one.
struct NoteSignals {
    float pitch = 0.0f;
    bool released = false;
};
