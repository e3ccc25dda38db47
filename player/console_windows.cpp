/*
 * Gives the program's standard output and standard error as LineOutput objects that write each
 * line with WriteFile to the process's standard handles, ending it with CR LF.
 */
#include <windows.h>

#include <cstring>

#include "player/console.h"

namespace {

class HandleLines final : public LineOutput {
public:
    constexpr explicit HandleLines(DWORD which) : which_(which) {}

    void writeLine(const char* text) override
    {
        write(text, std::strlen(text));
        write("\r\n", 2);
    }

private:
    // A line that cannot be written is dropped, as a stream would drop it.
    void write(const char* bytes, std::size_t count)
    {
        // The handle is looked up on each write, so the object holds only the handle's constant
        // and can be constinit.
        const HANDLE handle = GetStdHandle(which_);
        while (count > 0) {
            DWORD done = 0;
            // WriteFile may take fewer bytes than asked; a failure or a zero-byte write drops the
            // rest of the line.
            if (WriteFile(handle, bytes, static_cast<DWORD>(count), &done, nullptr) == FALSE || done == 0) {
                return;
            }
            bytes += done;
            count -= done;
        }
    }

    DWORD which_;
};

constinit HandleLines outputLines(STD_OUTPUT_HANDLE);
constinit HandleLines errorLines(STD_ERROR_HANDLE);

}  // namespace

LineOutput& standardOutput() { return outputLines; }
LineOutput& standardError() { return errorLines; }
