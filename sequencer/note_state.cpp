#include "sequencer/note_state.h"

void NoteState::bindEffect(int slot, const EffectCommand& command) {
    PlayEffect*& bound = effectSlots[static_cast<std::size_t>(slot)];
    switch (command.command) {
    case 0: bound = nullptr; break;
    case 'F': bound = &fadeEffect; break;
    case 'H': bound = &vibraEffect; break;
    case 'J': bound = &c64Effect; break;
    case 'P': bound = &panEffect; break;
    case 'Q': bound = &tremoloEffect; break;
    case 'S': bound = &slideEffect; break;
    case 'V': bound = &volumeEffect; break;
    default: break;  // an unknown letter keeps what the slot holds
    }
    // Also for an unknown letter: the effect still bound from an earlier row
    // is set up again from the new nibbles.
    if (bound != nullptr) bound->setUp(command);
}
