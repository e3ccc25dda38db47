#pragma once

#include <array>

#include "sequencer/channel_mute.h"

// Stereo: where a channel's terms go, from the pan angle of its note state
// (the angle the "P" effect sets; 0, the middle, until one does).
//
// A balance law: the side the channel leans to keeps gain 1, the other side
// is lowered along a quarter cosine that reaches 0 at the outermost angles,
// P = 01 and P = FF (-127/128 and +127/128 of the quarter turn; P = 00, a
// step further left, is as hard left as P = 01). With h = |angle of FF| in
// single precision:
//
//   far(angle) = single(sin(single((h - |angle|) x 128/127)))  (phaseSine),
//                0 once |angle| >= h
//   angle < 0: left 1, right far(angle)
//   angle > 0: left far(angle), right 1
//   angle 0:   left 1, right 1
//
// So angle 0 gives exactly 1 on both sides (a song without pan renders two
// sides each equal to the mono mix), P = 00 and 01 give exactly 0 on the
// right and P = FF exactly 0 on the left, no gain exceeds 1, and mirrored
// angles (P and 256 - P) swap the sides exactly. The sine is the engine's
// own exactly defined one, so every platform has the same gains.
struct StereoGains {
    float left = 1.0f;
    float right = 1.0f;
};

StereoGains panGains(float angle);

// The gains of every parameter of "P" (index P, 0 to 255): the table the
// documentation shows, worked out once.
const std::array<StereoGains, 256>& panGainTable();

// Adds a channel's term (as the mono mix takes it, in double precision) to
// one side of the stereo mix: times the side's gain, then as the mono mix
// adds it (ChannelMute::addTerm, with the sample's `open` and fade `gain`).
// A side whose gain is 0 takes nothing of the channel, so hard left leaves
// the right side exactly as the other channels make it; at gain 1 the side
// takes the term exactly as the mono mix does.
inline void addSideTerm(float& side, double term, float panGain, bool open, double gain)
{
    if (panGain != 0.0f) {
        ChannelMute::addTerm(side, term * static_cast<double>(panGain), open, gain);
    }
}
