/*
 * Applies the current pattern row's cells to each channel. The cell's two effects are bound, and
 * an effect may take the note. Otherwise the note code acts: 0 does nothing, 1 marks the note
 * released, 2 sends the instance to its release voice, and any other value triggers a note.
 * moveToRelease is shared with triggerNote and retrigger.
 */
#include "sequencer/sequencer.h"

void Sequencer::processRow()
{
    for (int ch = 0; ch < channelCount; ++ch) {
        const PatternCell& cell = currentPattern->tracks[ch][row];
        NoteState& state = states[ch];
        state.bindEffect(0, cell.effects[0]);
        state.bindEffect(1, cell.effects[1]);

        bool taken = false;
        // The first effect whose onNote returns true takes the note: later slots are not asked and
        // the note code is skipped.
        for (PlayEffect* effect : state.effectSlots) {
            if (effect != nullptr && effect->onNote(cell.note, state)) {
                taken = true;
                break;
            }
        }
        if (taken) {
            continue;
        }

        switch (cell.note) {
        case 0:
            break;
        case 1:
            // Releasing only makes sense with a note playing.
            if (instances[ch] != nullptr) {
                state.released = true;
            }
            break;
        case 2:
            moveToRelease(ch);
            break;
        default:
            triggerNote(ch, cell.note, cell.instrumentNumber);
            break;
        }
    }
}

void Sequencer::moveToRelease(int channel, std::vector<InstrumentTree>* cutOff)
{
    InstrumentTree& instance = instances[channel];
    if (!instance) {
        return;
    }
    ReleaseVoice& voice = releaseVoices[channel];
    // Falls back to heldCutOffs; with neither list, a voice still fading is destroyed when it is
    // replaced.
    if (cutOff == nullptr) {
        cutOff = heldCutOffs;
    }
    // Cuts off a voice that may still be fading.
    if (cutOff != nullptr && voice.instance) {
        cutOff->push_back(std::move(voice.instance));
    }
    voice.instance = std::move(instance);
    // The state is copied so the fading note keeps its pitch, volume and pan, and the fade starts
    // at full length.
    voice.state = states[channel];
    voice.fadeRemaining = ReleaseVoice::fadeLength;
}

void Sequencer::triggerNote(int channel, int note, int instrumentNumber)
{
    // Even a cell that names no instrument first sends the playing note into its fade.
    moveToRelease(channel);
    // A cell naming no instrument, or an empty one, acts as a cut: the old
    // note fades and the channel stays silent.
    if (instrumentNumber < 1 || instrumentNumber > song->instrumentCount) {
        return;
    }
    const Instrument* prototype = song->instruments[static_cast<std::size_t>(instrumentNumber - 1)].get();
    if (prototype == nullptr) {
        return;
    }
    InstrumentTree& instance = instances[channel];
    instance.reset(prototype->cloneTreeOrFail());
    // A failed clone leaves the channel silent.
    if (!instance) {
        return;
    }
    instance->resetTree();
    // The pitch is the note code itself; the other fields of the note state, such as its effects,
    // carry over.
    states[channel].pitch = static_cast<float>(note);
    states[channel].released = false;
}
