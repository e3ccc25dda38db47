#pragma once

// A whole song rendered as the players render it, with its mix kept.

#include <cstdint>
#include <vector>

#include "sequencer/sequencer.h"
#include "synth/random.h"

namespace library_render {

struct Rendered {
    std::vector<std::int16_t> pcm;
    std::vector<float> mix;
    std::uint64_t wrapped = 0;  // mix values beyond the 16-bit range
    int peak = 0;  // largest magnitude of a sample
};

inline Rendered render(const Song& song, RenderPath path = RenderPath::blocks)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    const RenderOutput output = sequencer.start(song);
    Rendered rendered;
    rendered.pcm.resize(output.sampleCount);
    while (stepRow(sequencer, rendered.pcm.data(), output)) {
    }
    rendered.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
    for (float mix : rendered.mix) {
        const double scaled = scaleMixSample(mix, song.masterVolume);
        rendered.wrapped += scaled >= 32768.0 || scaled <= -32769.0 ? 1 : 0;
    }
    for (std::int16_t sample : rendered.pcm) {
        rendered.peak = std::max(rendered.peak, sample < 0 ? -sample : static_cast<int>(sample));
    }
    return rendered;
}

}  // namespace library_render
