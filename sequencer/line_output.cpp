/*
 * Formats a labelled percentage in a 64-byte buffer and writes it as one line.
 */
#include "sequencer/line_output.h"

#include "song/line_text.h"

void writePercentLine(LineOutput& output, const char* label, std::int32_t percent)
{
    char line[64];
    LineText text(line, sizeof line);
    text << label << std::int64_t{percent} << " %";
    output.writeLine(text.text());
}
