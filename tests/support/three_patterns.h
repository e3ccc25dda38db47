#pragma once

#include <string_view>

// Three patterns of noise and tones on three channels, played in the order
// 0 1 2 1 at tempo 125 (882 samples a tick): any row rendered from the
// wrong state, or with the noise drawn in another order, differs.
inline constexpr std::string_view threePatterns = R"(
instrument 1 = amplify gain=0.3 {
  0: adsr attack=10 decay=900 sustain=0.3 release=400 { 0: noise amplitude=0.6 }
}
instrument 2 = amplify gain=0.3 {
  0: adsr attack=50 decay=2000 sustain=0.5 release=3000 {
    0: osc saw freq=440 h1=1 h2=0.5 h3=0.25 { 1: pitch }
  }
}
pattern 0 rows=4
00 | C-4 01 | A-3 02 ... ... | E-4 02
02 | G-4 01 | ... .. S23     | ===
pattern 1 rows=3
00 | ...    | C-4 02 H24 ... | C-3 01
01 | E-4 01 | ===
pattern 2 rows=2
00 | C-5 01 | ... .. F08     | G-4 02
order 0 1 2 1
tempo 125
volume 255
)";
