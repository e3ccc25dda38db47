#pragma once

// What the row step does around each row that the renderer takes on.
class RowSteps {
public:
    virtual ~RowSteps() = default;
    // Processes the current row's cells; the renderer plans the row next.
    virtual void process() = 0;
    // Moves on to the next row; false after the song's last row.
    virtual bool advance() = 0;
    // Each row in turn once it is rendered and converted (after its
    // advance); false stops the rendering there: rows planned beyond it are
    // dropped, and the Sequencer is not to render on.
    virtual bool rendered() = 0;
};
