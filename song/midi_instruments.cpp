#include "song/midi_instruments.h"

#include <array>

namespace {

// The sixteen families of eight programs, and the instrument each plays,
// with the programs that another instrument suits better.
struct Family {
    std::string_view name;
    std::string_view instrument;
};

constexpr std::array<Family, 16> families{{
    {"piano", "keys-epiano"},
    {"chromatic percussion", "bell"},
    {"organ", "organ"},
    {"guitar", "pluck-harp"},
    {"bass", "bass-fm"},
    {"strings", "pad-strings"},
    {"ensemble", "pad-strings"},
    {"brass", "lead-brass"},
    {"reed", "lead-square"},  // clarinets and oboes: odd harmonics
    {"pipe", "lead-flute"},
    {"synth lead", "lead-saw"},
    {"synth pad", "pad-warm"},
    {"synth effects", "pad-glass"},
    {"ethnic", "pluck-harp"},
    {"percussive", "tom"},
    {"sound effects", "fx-zap"},
}};

struct Exception {
    int program;
    std::string_view instrument;
};

constexpr std::array<Exception, 13> exceptions{{
    {12, "pluck-marimba"},  // marimba
    {13, "pluck-marimba"},  // xylophone
    {38, "bass-saw"},  // synth bass 1
    {39, "bass-saw"},  // synth bass 2
    {46, "pluck-harp"},  // orchestral harp
    {47, "tom"},  // timpani
    {80, "lead-square"},  // square lead
    {92, "pad-glass"},  // bowed pad
    {112, "bell"},  // tinkle bell
    {114, "pluck-marimba"},  // steel drums
    {115, "rimshot"},  // woodblock
    {119, "crash"},  // reverse cymbal
    {122, "fx-riser"},  // seashore
}};

struct DrumKey {
    int key;
    std::string_view instrument;
    int note;
};

// Keys 35 to 81 of the General MIDI drum map. Toms and the hand drums play
// at pitches that follow their keys: low keys low.
constexpr std::array<DrumKey, 43> drumKeys{{
    {35, "kick-808", 57},  // acoustic bass drum
    {36, "kick-punch", 57},  // bass drum 1
    {37, "rimshot", 57},  // side stick
    {38, "snare", 57},  // acoustic snare
    {39, "clap", 57},  // hand clap
    {40, "snare", 59},  // electric snare
    {41, "tom", 53},  // low floor tom
    {42, "hat-closed", 57},  // closed hi-hat
    {43, "tom", 55},  // high floor tom
    {44, "hat-closed", 55},  // pedal hi-hat
    {45, "tom", 57},  // low tom
    {46, "hat-open", 57},  // open hi-hat
    {47, "tom", 59},  // low-mid tom
    {48, "tom", 60},  // hi-mid tom
    {49, "crash", 57},  // crash cymbal 1
    {50, "tom", 62},  // high tom
    {51, "ride", 57},  // ride cymbal 1
    {52, "crash", 55},  // chinese cymbal
    {53, "ride", 60},  // ride bell
    {54, "shaker", 59},  // tambourine
    {55, "crash", 60},  // splash cymbal
    {56, "rimshot", 62},  // cowbell
    {57, "crash", 58},  // crash cymbal 2
    {58, "shaker", 55},  // vibraslap
    {59, "ride", 58},  // ride cymbal 2
    {60, "tom", 67},  // hi bongo
    {61, "tom", 64},  // low bongo
    {62, "tom", 65},  // mute hi conga
    {63, "tom", 64},  // open hi conga
    {64, "tom", 60},  // low conga
    {65, "tom", 62},  // high timbale
    {66, "tom", 59},  // low timbale
    {67, "rimshot", 64},  // high agogo
    {68, "rimshot", 60},  // low agogo
    {69, "shaker", 57},  // cabasa
    {70, "shaker", 60},  // maracas
    {73, "shaker", 53},  // short guiro
    {74, "shaker", 50},  // long guiro
    {75, "rimshot", 67},  // claves
    {76, "rimshot", 64},  // hi wood block
    {77, "rimshot", 60},  // low wood block
    {80, "hat-closed", 64},  // mute triangle
    {81, "hat-open", 64},  // open triangle
}};

}  // namespace

std::string_view programFamily(int program)
{
    return program >= 0 && program < 128 ? families[static_cast<std::size_t>(program / 8)].name : "";
}

std::string_view instrumentForProgram(int program)
{
    for (const Exception& exception : exceptions) {
        if (exception.program == program) {
            return exception.instrument;
        }
    }
    return program >= 0 && program < 128 ? families[static_cast<std::size_t>(program / 8)].instrument : "";
}

std::optional<DrumSound> drumForKey(int key)
{
    for (const DrumKey& drum : drumKeys) {
        if (drum.key == key) {
            return DrumSound{drum.instrument, drum.note};
        }
    }
    return std::nullopt;
}

std::optional<int> programForInstrument(std::string_view name)
{
    for (int program = 0; program < 128; ++program) {
        if (instrumentForProgram(program) == name) {
            return program;
        }
    }
    return std::nullopt;
}
