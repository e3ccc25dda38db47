#pragma once

#include "sequencer/line_output.h"

// The program's standard output and standard error, line by line: each
// line is written to the system at once, with the system's own line end
// (CR LF on Windows), and nothing is buffered in between.
LineOutput& standardOutput();
LineOutput& standardError();
