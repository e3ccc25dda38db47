#pragma once

// Builds small instrument trees in memory for tests, e.g.
//
//   using namespace build;
//   InstrumentTree tone = amplify(0.5f,
//       adsr(4, 4, 0.5f, 4, 0).in(0,
//           osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch())));
//
// Every builder converts to an owning InstrumentTree, so builders nest
// directly as inputs. `probe` makes a test node that runs a function when
// it is sampled, reset, cloned or destroyed.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "song/song.h"
#include "synth/envelopes.h"
#include "synth/instrument.h"
#include "synth/note_signals.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace build {

template <class Self, class Node>
class NodeBuilder {
public:
    // Hangs `child` on input `index` (0 to 3); an empty tree leaves it empty.
    Self& in(int index, InstrumentTree child)
    {
        node().inputs[static_cast<std::size_t>(index)] = child.release();
        return static_cast<Self&>(*this);
    }
    Node& node() { return static_cast<Node&>(*tree_); }
    InstrumentTree done() { return std::move(tree_); }
    operator InstrumentTree() { return done(); }

protected:
    explicit NodeBuilder(Instrument* root) : tree_(root) {}

private:
    InstrumentTree tree_;
};

template <class Node>
class Builder : public NodeBuilder<Builder<Node>, Node> {
public:
    explicit Builder(std::uint32_t typeCode)
        : NodeBuilder<Builder<Node>, Node>(createInstrument(typeCode)) {}
};

class OscBuilder : public NodeBuilder<OscBuilder, Instrument_Osc> {
public:
    explicit OscBuilder(std::uint32_t typeCode) : NodeBuilder(createInstrument(typeCode)) {}
    OscBuilder& base(float hertz) { node().baseFrequency = hertz; return *this; }
    OscBuilder& phase(float radians) { node().startPhase = radians; return *this; }
    // Amplitude of harmonic k, k = 1..14.
    OscBuilder& harmonic(int k, float amplitude)
    {
        node().harmonics[static_cast<std::size_t>(k - 1)] = amplitude;
        return *this;
    }
};

// Waveform by type code: TypeCode::sine, saw, triangle or square.
inline OscBuilder osc(std::uint32_t typeCode) { return OscBuilder(typeCode); }

inline Builder<Instrument_Pitch> pitch() { return Builder<Instrument_Pitch>(TypeCode::pitch); }

inline Builder<Instrument_ADSR> adsr(std::uint32_t attack, std::uint32_t decay, float sustain,
                                     std::uint32_t release, std::uint32_t gateLength)
{
    Builder<Instrument_ADSR> b(TypeCode::adsr);
    Instrument_ADSR& n = b.node();
    n.attack = attack;
    n.decay = decay;
    n.sustain = sustain;
    n.release = release;
    n.gateLength = gateLength;
    return b;
}

// Points left out are 0.
inline Builder<Instrument_Interp> interp(std::uint32_t duration, std::initializer_list<float> points)
{
    Builder<Instrument_Interp> b(TypeCode::interp);
    b.node().duration = duration;
    std::size_t i = 0;
    for (float p : points) {
        b.node().points.at(i++) = p;
    }
    return b;
}

inline Builder<Instrument_Sum> sum(float gain, std::uint32_t typeCode = TypeCode::sum)
{
    Builder<Instrument_Sum> b(typeCode);
    b.node().gain = gain;
    return b;
}

inline Builder<Instrument_Amplify> amplify(float gain)
{
    Builder<Instrument_Amplify> b(TypeCode::amplify);
    b.node().gain = gain;
    return b;
}

inline InstrumentTree amplify(float gain, InstrumentTree child)
{
    return amplify(gain).in(0, std::move(child));
}

inline Builder<Instrument_Noise> noise(float amplitude)
{
    Builder<Instrument_Noise> b(TypeCode::noise);
    b.node().amplitude = amplitude;
    return b;
}

// A test node: each hook that is set runs when the node is sampled, reset,
// cloned or destroyed. Its output is onSample's result (0 without one). A
// clone whose failClone is set comes out null, as when memory runs out.
class ProbeNode final : public Instrument {
public:
    ProbeNode() = default;
    ProbeNode(const ProbeNode&) = default;
    ~ProbeNode() override
    {
        if (onDestroy) {
            onDestroy();
        }
    }
    Instrument* clone() const override
    {
        return failClone ? nullptr : new (std::nothrow) ProbeNode(*this);
    }
    float sample(const NoteSignals& state) override { return onSample ? onSample(state) : 0.0f; }
    void reset() override
    {
        if (onReset) {
            onReset();
        }
    }

    std::function<float(const NoteSignals&)> onSample;
    std::function<void()> onReset;
    std::function<void()> onDestroy;
    bool failClone = false;
};

class ProbeBuilder : public NodeBuilder<ProbeBuilder, ProbeNode> {
public:
    ProbeBuilder() : NodeBuilder(new ProbeNode()) {}
};

inline ProbeBuilder probe(std::function<float(const NoteSignals&)> onSample = {})
{
    ProbeBuilder b;
    b.node().onSample = std::move(onSample);
    return b;
}

// A playing copy of a prototype, cloned and reset as the sequencer does.
inline InstrumentTree instance(const Instrument& prototype)
{
    InstrumentTree copy(prototype.cloneTree());
    if (copy) {
        copy->resetTree();
    }
    return copy;
}

// The next `count` outputs of `root`.
inline std::vector<float> samples(Instrument& root, const NoteSignals& state, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(root.sample(state));
    }
    return out;
}

// A note state at `pitch`, not released.
inline NoteSignals noteAt(float pitch)
{
    NoteSignals state;
    state.pitch = pitch;
    return state;
}

}  // namespace build
