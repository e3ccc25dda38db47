#pragma once

#include <cstdint>

// Where a program's lines go: the console, or a test's record of them.
// Each call writes one whole line, adds its end and sends it on at once.
class LineOutput {
public:
    virtual void writeLine(const char* text) = 0;

protected:
    ~LineOutput() = default;
};

// Writes label, percent in decimal and " %": "Rendered: 42 %".
void writePercentLine(LineOutput& output, const char* label, std::int32_t percent);
