#pragma once

#include "sequencer/line_output.h"

// The size-first programs bring their own operator new (tiny_runtime.cpp).
// With no exceptions to throw, a request that memory cannot meet ends the
// program with status 1, after a line "not enough memory to play the song"
// here, when set.
extern LineOutput* outOfMemoryReport;

// The entry of the size-first players (tiny_main.cpp), which each system's
// start calls: plays the embedded song; returns the exit status.
int playEmbeddedSong();
