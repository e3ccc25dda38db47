/*
 * Gives the program's standard output and standard error as LineOutput objects that write each
 * line straight to descriptors 1 and 2 with write(2), followed by a newline.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "player/console.h"

namespace {

class DescriptorLines final : public LineOutput {
public:
    constexpr explicit DescriptorLines(int descriptor) : descriptor_(descriptor) {}

    void writeLine(const char* text) override
    {
        write(text, std::strlen(text));
        write("\n", 1);
    }

private:
    // A line that cannot be written is dropped, as a stream would drop it.
    void write(const char* bytes, std::size_t count)
    {
        // write may take only part of the bytes, so the loop goes on from where it stopped; a call
        // cut short by a signal is retried, while an error or a zero-byte write drops the rest.
        while (count > 0) {
            const ssize_t done = ::write(descriptor_, bytes, count);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                return;
            }
            bytes += done;
            count -= static_cast<std::size_t>(done);
        }
    }

    int descriptor_;
};

// constinit makes both objects constant-initialized, so they are ready before any dynamic
// initialization runs.
constinit DescriptorLines outputLines(STDOUT_FILENO);
constinit DescriptorLines errorLines(STDERR_FILENO);

}  // namespace

LineOutput& standardOutput() { return outputLines; }
LineOutput& standardError() { return errorLines; }
