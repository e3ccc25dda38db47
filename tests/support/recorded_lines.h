#pragma once

#include <string>

#include "sequencer/line_output.h"

// A LineOutput that keeps what is written: each line and its end, as a
// terminal would show them.
class RecordedLines final : public LineOutput {
public:
    void writeLine(const char* line) override
    {
        text += line;
        text += '\n';
    }

    std::string text;
};
