#pragma once

#include "sequencer/note_state.h"
#include "synth/instrument.h"

// A node for sequencer tests: returns a fixed value, remembers what the last
// sample saw, and counts samples since its last reset. `alive` (when set)
// counts the probes in existence, so a test sees when one is destroyed.
class CountingNode final : public Instrument {
public:
    explicit CountingNode(float value, int* alive = nullptr) : value(value), alive(alive)
    {
        count(+1);
    }
    CountingNode(const CountingNode& other) : Instrument(other), value(other.value), alive(other.alive)
    {
        samples = other.samples;
        resets = other.resets;
        count(+1);
    }
    ~CountingNode() override { count(-1); }

    Instrument* clone() const override { return new CountingNode(*this); }
    float sample(const NoteSignals& state) override
    {
        lastPitch = state.pitch;
        lastReleased = state.released;
        samples += 1;
        return value;
    }
    void reset() override
    {
        samples = 0;
        resets += 1;
    }

    float value;
    int* alive;
    int samples = 0;
    int resets = 0;
    float lastPitch = -1.0f;
    bool lastReleased = false;

private:
    void count(int change)
    {
        if (alive != nullptr) {
            *alive += change;
        }
    }
};

inline CountingNode* asCounting(Instrument* node) { return dynamic_cast<CountingNode*>(node); }
