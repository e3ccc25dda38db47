// The C functions that the keyboard piano's worker (web/jam.js) calls: the
// song's instruments played as live notes, one stream of samples per note.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "sequencer/sequencer.h"
#include "web/jam_voices.h"

namespace {

JamVoices voices;
std::vector<std::uint8_t> input;
std::vector<float> mix;
std::vector<float> samples;

}  // namespace

extern "C" {

// Room for `size` bytes of a song block, which vornel_jam_load then reads.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vornel_jam_input(std::uint32_t size)
{
    input.assign(size, 0);
    return input.data();
}

// The song whose instruments the notes play; 1 on success.
EMSCRIPTEN_KEEPALIVE int vornel_jam_load()
{
    const bool loaded = voices.load(input.data(), input.size());
    input = {};
    return loaded ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int vornel_jam_start(std::uint32_t id, int note, int instrument)
{
    return voices.start(id, note, instrument) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vornel_jam_release(std::uint32_t id) { voices.release(id); }

// Renders the note's next `count` samples to vornel_jam_samples(), scaled
// as the page plays the song's samples (full scale 1.0, the song's master
// volume applied, nothing wrapped); 1 while the note goes on.
EMSCRIPTEN_KEEPALIVE int vornel_jam_render(std::uint32_t id, std::uint32_t count)
{
    mix.resize(count);
    samples.resize(count);
    const bool going = voices.render(id, mix.data(), count);
    for (std::uint32_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(scaleMixSample(mix[i], voices.masterVolume()) / 32768.0);
    }
    return going ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const float* vornel_jam_samples() { return samples.data(); }

}  // extern "C"
