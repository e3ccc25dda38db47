#include "sequencer/play_effects.h"

#include <cmath>
#include <cstring>

#include "sequencer/note_state.h"
#include "synth/full_turn.h"
#include "synth/phase_sine.h"
#include "synth/same_bits.h"

namespace {

int parameterByte(const EffectCommand& command) {
    return command.paramHigh * 16 + command.paramLow;
}

// Five kinds keep their settings when both nibbles are zero, so that a row
// can continue an effect of an earlier row with a bare letter.
bool continuesEarlierRow(const EffectCommand& command) {
    return command.paramHigh == 0 && command.paramLow == 0;
}

// One step of a slide toward `target` that stops exactly on it.
float stepToward(float value, float target, float speed) {
    if (target > value) {
        const float moved = static_cast<float>(static_cast<double>(value) + static_cast<double>(speed));
        return moved > target ? target : moved;
    }
    if (target < value) {
        const float moved = static_cast<float>(static_cast<double>(value) - static_cast<double>(speed));
        return moved < target ? target : moved;
    }
    return value;
}


}  // namespace

void Volume::setUp(const EffectCommand& command) {
    level = static_cast<float>(parameterByte(command) / 255.0);
}

void Volume::onTick(NoteState& state) {
    state.volume = level;
}

void Vibra::setUp(const EffectCommand& command) {
    if (continuesEarlierRow(command)) return;
    depth = static_cast<float>((command.paramHigh + 1) * 0.125);
    phaseStep = static_cast<float>(command.paramLow * fullTurn / 44000.0);
}

// Takes away the displacement of the old phase and adds that of the new one.
void Vibra::onSample(NoteState& state) {
    const double d = static_cast<double>(depth);
    state.pitch = static_cast<float>(static_cast<double>(state.pitch) - d * static_cast<double>(sineOf(phase)));
    phase = static_cast<float>(static_cast<double>(phase) + static_cast<double>(phaseStep));
    state.pitch = static_cast<float>(static_cast<double>(state.pitch) + d * static_cast<double>(sineOf(phase)));
}

bool Vibra::sameState(const Vibra& other) const {
    const float mine[] = {phase, phaseStep, depth, sinePhase_, sine_};
    const float theirs[] = {other.phase, other.phaseStep, other.depth, other.sinePhase_, other.sine_};
    return sameBits(mine, theirs);
}

float Vibra::sineOf(float angle) {
    // The sample after takes the sine of the same phase first.
    if (std::memcmp(&angle, &sinePhase_, sizeof angle) != 0) {
        sinePhase_ = angle;
        sine_ = phaseSine(angle);
    }
    return sine_;
}

void Pan::setUp(const EffectCommand& command) {
    angle = panAngle(parameterByte(command));
}

void Pan::onTick(NoteState& state) {
    state.pan = angle;
}

void Tremolo::setUp(const EffectCommand& command) {
    if (continuesEarlierRow(command)) return;
    period = parameterByte(command);
    countdown = period;
}

void Tremolo::onTick(NoteState& state) {
    countdown -= 1;
    if (countdown > 0) return;
    countdown = period;
    state.retrigger = true;
    state.retriggerPitch = state.pitch;
}

void C64::setUp(const EffectCommand& command) {
    if (continuesEarlierRow(command)) return;
    interval1 = command.paramHigh;
    interval2 = command.paramLow;
    countdown = 0;
    step = 0;
}

// Acts at the first tick after a set-up and then every second tick. Step 0
// only records the base; steps 1 to 3 restart the note at base + high
// nibble, base + low nibble and base, round and round.
void C64::onTick(NoteState& state) {
    countdown -= 1;
    if (countdown > 0) return;
    countdown = 2;
    switch (step) {
    case 0:
        state.retriggerPitch = static_cast<float>(baseNote);
        break;
    case 1:
        state.retriggerPitch = static_cast<float>(baseNote + interval1);
        state.retrigger = true;
        break;
    case 2:
        state.retriggerPitch = static_cast<float>(baseNote + interval2);
        state.retrigger = true;
        break;
    default:
        state.retriggerPitch = static_cast<float>(baseNote);
        state.retrigger = true;
        break;
    }
    step += 1;
    if (step > 3) step = 1;
}

bool C64::onNote(int note, NoteState&) {
    if (note > 2) baseNote = note;
    return false;
}

void Slide::setUp(const EffectCommand& command) {
    if (continuesEarlierRow(command)) return;
    speed = static_cast<float>(parameterByte(command) * 0.00390625 / 125.0);
}

void Slide::onSample(NoteState& state) {
    state.pitch = stepToward(state.pitch, target, speed);
}

bool Slide::onNote(int note, NoteState&) {
    if (note <= 2) return false;
    target = static_cast<float>(note);
    return true;
}

void Fade::setUp(const EffectCommand& command) {
    if (continuesEarlierRow(command)) return;
    target = static_cast<float>(command.paramHigh / 15.0);
    speed = static_cast<float>((command.paramLow + 1) * 0.0625 / 3000.0);
}

void Fade::onSample(NoteState& state) {
    state.volume = stepToward(state.volume, target, speed);
}
