/*
 * Helpers shared by the library's C calls, and the calls that need no song state. report fills the
 * caller's status and message, the argument checks pick out bad blocks, formats, channel counts
 * and channel numbers, and the three render calls hand their work to vornel_render_frames.
 */
#include "libvornel/library_calls.h"

#include "song/line_text.h"

// Either output may be NULL and is then skipped; the message is written only when it has room, and
// LineText cuts it to size.
void report(vornel_status* status, vornel_status value, char* message, std::size_t size, const char* text)
{
    if (status != nullptr) {
        *status = value;
    }
    if (message != nullptr && size > 0) {
        LineText(message, size) << text;
    }
}

const char* blockArgumentProblem(const void* block, std::size_t size)
{
    if (block == nullptr) {
        return "no song block given";
    }
    // A null result means the block passes both checks.
    return size > UINT32_MAX ? "the song block is larger than any song" : nullptr;
}

void writeTrailingBytesWarning(std::uint64_t extra, char* line, std::size_t size)
{
    // With extra 1 this reads "warning: 1 byte follows the song block's last byte and is not part
    // of the song".
    LineText(line, size) << "warning: " << extra
                         << (extra == 1 ? " byte follows the song block's last byte and is"
                                        : " bytes follow the song block's last byte and are")
                         << " not part of the song";
}

bool framesArgumentsValid(const void* song, const void* frames, vornel_format format, int channels)
{
    // Only the two formats, and only mono (1) or stereo (2), pass.
    return song != nullptr && frames != nullptr && (format == VORNEL_FORMAT_INT16 || format == VORNEL_FORMAT_FLOAT) &&
           (channels == 1 || channels == 2);
}

bool channelInRange(int channel)
{
    return channel >= 1 && channel <= VORNEL_CHANNELS;
}

extern "C" {

uint32_t vornel_version(void)
{
    return VORNEL_VERSION_NUMBER;
}

const char* vornel_version_string(void)
{
    return VORNEL_VERSION_STRING;
}

// Each of the three renders is vornel_render_frames with fixed format and channels, so they share
// one set of checks and results.
ptrdiff_t vornel_render(vornel_song* song, int16_t* samples, size_t count)
{
    return vornel_render_frames(song, samples, count, VORNEL_FORMAT_INT16, 1);
}

ptrdiff_t vornel_render_float(vornel_song* song, float* samples, size_t count)
{
    return vornel_render_frames(song, samples, count, VORNEL_FORMAT_FLOAT, 1);
}

ptrdiff_t vornel_render_stereo(vornel_song* song, int16_t* frames, size_t count)
{
    return vornel_render_frames(song, frames, count, VORNEL_FORMAT_INT16, 2);
}

const char* vornel_status_text(vornel_status status)
{
    switch (status) {
    case VORNEL_OK:
        return "no error";
    case VORNEL_ERROR_UNREADABLE:
        return "the song block cannot be read";
    case VORNEL_ERROR_LIMITS:
        return "the song breaks a limit a player needs";
    case VORNEL_ERROR_MEMORY:
        return "not enough memory";
    case VORNEL_ERROR_ARGUMENT:
        return "an argument is out of range";
    case VORNEL_ERROR_UNSUPPORTED:
        return "a form of output this version does not render";
    }
    // Reached for any value outside the enum's cases.
    return "unknown status";
}

}  // extern "C"
