#pragma once

#include <cstdint>

#include "song/effect_command.h"

struct NoteState;

// A pattern effect, bound to a channel's effect slot for one row. The
// objects live inside each NoteState and are never deleted through this
// base.
class PlayEffect {
public:
    // Configures the effect from the command's two nibbles.
    virtual void setUp(const EffectCommand& command) = 0;
    // Before each sample of a channel that holds an instance.
    virtual void onSample(NoteState&) {}
    // At the start of each tick.
    virtual void onTick(NoteState&) {}
    // Offered the row's note byte; true when the effect takes the note.
    virtual bool onNote(int, NoteState&) { return false; }

protected:
    PlayEffect() = default;
    PlayEffect(const PlayEffect&) = default;
    PlayEffect& operator=(const PlayEffect&) = default;
    ~PlayEffect() = default;
};

// "V": sets the channel volume at every tick.
class Volume final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onTick(NoteState& state) override;

    float level = 1.0f;
};

// "H": vibrato on the pitch.
class Vibra final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onSample(NoteState& state) override;
    // Every field alike, bit for bit, the kept sine included.
    bool sameState(const Vibra& other) const;

    float phase = 0.0f;
    float phaseStep = 0.0f;
    float depth = 0.0f;

private:
    // The sine of a phase, single(sin(phase)), kept for the next call.
    float sineOf(float angle);
    float sinePhase_ = 0.0f;
    float sine_ = 0.0f;
};

// Like the full turn, the quarter turn is a single-precision constant.
inline constexpr float panQuarterTurn = 1.5707963f;

// The pan angle of "P" with parameter byte P: (P - 128) quarter turns / 128,
// from -panQuarterTurn (P = 00) to 127/128 of it (P = FF).
inline float panAngle(int parameter)
{
    return static_cast<float>((parameter - 128) * static_cast<double>(panQuarterTurn) * 0.0078125);
}

// "P": sets the pan angle at every tick.
class Pan final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onTick(NoteState& state) override;

    float angle = 0.0f;
};

// "Q": restarts the note every `period` ticks.
class Tremolo final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onTick(NoteState& state) override;

    std::int32_t period = 0;
    std::int32_t countdown = 0;
};

// "J": arpeggio that restarts the note at base, base + high nibble,
// base + low nibble.
class C64 final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onTick(NoteState& state) override;
    bool onNote(int note, NoteState& state) override;

    std::int32_t countdown = 0;
    std::int32_t baseNote = 0;
    std::int32_t interval1 = 0;
    std::int32_t interval2 = 0;
    std::int32_t step = 0;
};

// "S": takes the note as a target and slides the pitch towards it.
class Slide final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onSample(NoteState& state) override;
    bool onNote(int note, NoteState& state) override;

    float target = 0.0f;
    float speed = 0.0f;
};

// "F": slides the volume towards a target.
class Fade final : public PlayEffect {
public:
    void setUp(const EffectCommand& command) override;
    void onSample(NoteState& state) override;

    float target = 1.0f;
    float speed = 0.0f;
};
