#pragma once

#include <string_view>

// A small song text with every node kind, every effect letter, note-offs,
// cuts and two patterns: the starting point of the tests that feed the
// reader and the parser mutated input.
inline constexpr std::string_view seedSongText = R"(
instrument 1 = amplify gain=0.5 {
  0: adsr attack=10 decay=20 sustain=0.5 release=30 gate=40 {
    0: osc saw freq=440 phase=1 h1=1 h3=0.5 {
      0: osc square freq=440 h1=1 { 1: pitch }
      1: pitch
    }
  }
}
instrument 2 = sum gain=0.7 {
  0: interp duration=200 p0=0 p1=1 p15=0.5 { 0: noise amplitude=0.8 }
  2: sum4 gain=1 { 0: osc triangle freq=220 h1=1 { 1: pitch } 1: osc sine freq=880 h2=1 }
}
pattern 0 rows=8
00 | A-4 01 V40 H37 | C-5 02 J37 ... | E-3 01 Q02 P10
01 | ... .. F0F ... | ... .. J00 ... | ===
02 | E-5 01 S29 ... | ^^^ .. ... ... | G-3 02 Q00 ...
03 | === .. H00 ... | D-4 02 ... ...
pattern 1 rows=3
00 | C-4 02 | A-2 01 F81 V80
tempo 3000
volume 200
order 0 1 0
)";
