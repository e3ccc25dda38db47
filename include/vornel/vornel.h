/*
 * vornel: the engine of the vornel synthesizer as a C library.
 *
 * A song is opened from its song block (the bytes that `vornel compile`
 * writes; `vornel compile --format c --name block` writes them as the C
 * array `block` and its length `block_length`, to include)
 * and rendered piece by piece into mono samples at 44100 Hz, 16-bit or
 * float: the very samples of `vornel render` and of the players. A song can
 * be moved to an order entry and row, asked where it stands, and its
 * channels muted and soloed.
 *
 *     vornel_song* song = vornel_open(block, block_length, NULL, NULL, 0);
 *     int16_t samples[4096];
 *     ptrdiff_t n;
 *     while ((n = vornel_render(song, samples, 4096)) > 0)
 *         fwrite(samples, 2, (size_t)n, out);
 *     if (n < 0)
 *         fprintf(stderr, "%s\n", vornel_status_text((vornel_status)-n));
 *     vornel_close(song);
 *
 * Usable from C and C++ (vornel/vornel.hpp adds an owning C++ handle).
 *
 * Versions. VORNEL_VERSION_MAJOR, _MINOR and _PATCH are the version of this
 * header, vornel_version() that of the library linked; the CMake package
 * and vornel.pc carry the same. A patch version changes neither the calls
 * nor the samples. Until 1.0, a minor version may change calls and the
 * layout of what the header declares (rebuild against the new header); from
 * 1.0 on, a minor version only adds calls and a major one may change them.
 * The song block's format is fixed by the engine's design: every version
 * reads every block and renders it to the same samples, bit for bit.
 *
 * Errors. Every call that can fail returns a vornel_status (or, for the
 * renders, a negative one), and nothing is written on a failure but what
 * the call says. Once a render has failed (memory ran out), the song hands
 * out no sample until vornel_seek puts it back at a place; every sample it
 * ever hands out is exact.
 *
 * Ownership. vornel_open copies what it needs of the block. The song
 * belongs to the caller until vornel_close; as with free(), a song must not
 * be used after it is closed, nor closed twice.
 *
 * Threads. Songs may be open side by side, each with its own noise, and be
 * used from any thread; the calls take turns (a process-wide lock). Where
 * the machine has two cores a render shares its work with one helper
 * thread of the library's.
 *
 * Memory. An open song renders a few rows at a time into a window of at
 * least 65536 samples and two rows, and hands each out before the window
 * moves on: it never holds the whole song, so its memory does not grow
 * with the song's length. The window takes 6 bytes a sample (some 400 kB
 * at ordinary tempos; at the slowest tempo two rows of 15 s, 8 MB), 18
 * once stereo is asked for; besides come the working memory for a row,
 * its resume points (at most 32 MiB; they make a seek fast) and the copies
 * of its instruments that play. A 64-minute song at the slowest tempo,
 * streamed in pieces of 4096 samples, takes under 20 MB.
 *
 * Channels are numbered 1 to VORNEL_CHANNELS, as a musician sees them.
 *
 * libvornel_tiny.a gives this header with the size-first engine: the same
 * samples, rendered sample by sample on the caller's thread (5 to 9 times
 * real time rather than 100 and more), no resume points (a seek renders
 * from the song's start), a window of at least 16384 samples and two rows,
 * and neither exceptions nor the C++ library.
 */
#ifndef VORNEL_VORNEL_H
#define VORNEL_VORNEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VORNEL_VERSION_MAJOR 0
#define VORNEL_VERSION_MINOR 2
#define VORNEL_VERSION_PATCH 0
/* "MAJOR.MINOR.PATCH" and MAJOR x 10000 + MINOR x 100 + PATCH. */
#define VORNEL_VERSION_STRING "0.2.0"
#define VORNEL_VERSION_NUMBER (VORNEL_VERSION_MAJOR * 10000 + VORNEL_VERSION_MINOR * 100 + VORNEL_VERSION_PATCH)

/* Samples per second of everything the library renders. */
#define VORNEL_SAMPLE_RATE 44100

/* The song's channels, numbered 1 to VORNEL_CHANNELS. */
#define VORNEL_CHANNELS 8

/* Enough room for any message of vornel_open, its end included. */
#define VORNEL_MESSAGE_SIZE 192

typedef enum vornel_status {
    VORNEL_OK = 0,
    /* The block is cut short or holds a node the reader cannot follow, or
       is no song block at all (a song text, a WAV file, ...: the message
       of vornel_open names it). */
    VORNEL_ERROR_UNREADABLE = 1,
    /* The song breaks a limit a player needs (tempo 0, an empty order
       list, an order entry without its pattern, a pattern of no rows, a
       song too long for a WAV file). */
    VORNEL_ERROR_LIMITS = 2,
    /* Not enough memory. */
    VORNEL_ERROR_MEMORY = 3,
    /* A null pointer, a channel outside 1 to 8, a place outside the song. */
    VORNEL_ERROR_ARGUMENT = 4,
    /* A form of output this build does not render (libvornel_tiny renders
       the mono output only: stereo calls give this). */
    VORNEL_ERROR_UNSUPPORTED = 5
} vornel_status;

typedef struct vornel_song vornel_song;

/* The version of the library linked, as VORNEL_VERSION_NUMBER and as
   VORNEL_VERSION_STRING give it for the header. */
uint32_t vornel_version(void);
const char* vornel_version_string(void);

/*
 * Opens the song in `block` (`size` bytes; the library keeps no pointer to
 * them). Returns the song, ready to render from its start, or NULL when it
 * is refused: then *status (when `status` is not NULL) says why, and
 * `message` (when not NULL) receives one line saying it in words, cut to
 * `message_size` bytes with its end. When the song opens, *status is
 * VORNEL_OK and the message is empty, or holds a warning the caller may
 * ignore: bytes follow the song's last one (the block was read to its end
 * and those bytes are not part of the song).
 */
vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message,
                         size_t message_size);

/* The song's length in samples, and in rows (through the whole order
   list); 0 for NULL. */
uint32_t vornel_length(const vornel_song* song);
uint32_t vornel_length_rows(const vornel_song* song);

/* The order list: its length, and the rows of the pattern that entry
   `order` (from 0) plays; 0 for an entry the song does not have. */
unsigned vornel_order_length(const vornel_song* song);
unsigned vornel_order_rows(const vornel_song* song, unsigned order);

/* Where a song stands: the next sample it renders. */
typedef struct vornel_position {
    unsigned order;  /* order entry, from 0; vornel_order_length at the end */
    unsigned row;    /* row of that entry's pattern, from 0; 0 at the end */
    uint32_t sample; /* the sample within the whole song, from 0 */
} vornel_position;

/* Fills *position with where the song stands. */
vornel_status vornel_get_position(const vornel_song* song, vornel_position* position);

/*
 * Renders the song's next samples into `samples`, at most `count`, and
 * returns how many: fewer than `count` only at the song's end, and 0 from
 * then on (or when `count` is 0). A negative result is minus a
 * vornel_status: VORNEL_ERROR_ARGUMENT for a NULL song or buffer, and
 * VORNEL_ERROR_MEMORY when memory ran out; the samples handed out before
 * the failure are exact, and from then on every render returns
 * -VORNEL_ERROR_MEMORY until vornel_seek succeeds.
 *
 * 16-bit sample: the mix m of the eight channels (a float) scaled by the
 * song's master volume v (0 to 255) as the engine's design converts it:
 * (m x 32767 x v) / 255 in double precision, truncated toward zero, its low
 * 16 bits kept (a mix beyond full scale wraps around; it is not clipped).
 */
ptrdiff_t vornel_render(vornel_song* song, int16_t* samples, size_t count);

/*
 * The same samples as floats, before the 16-bit conversion: the mix m
 * times v / 255, that is float(m x v / 255) evaluated in double precision.
 * 1.0 is full scale, where the 16-bit sample is 32767; nothing is clipped
 * or wrapped. Bit for bit the same on every platform, and the same
 * whichever of the calls renders a piece: a song rendered part as 16-bit
 * and part as float gives what each call would have given for the whole.
 */
ptrdiff_t vornel_render_float(vornel_song* song, float* samples, size_t count);

/* Sample formats of vornel_render_frames. */
typedef enum vornel_format {
    VORNEL_FORMAT_INT16 = 1, /* int16_t, as vornel_render */
    VORNEL_FORMAT_FLOAT = 2  /* float, as vornel_render_float */
} vornel_format;

/*
 * The general form of both: `count` frames of `channels` interleaved
 * samples each, into `frames`. `channels` 1 is the mono output of the two
 * calls above; 2 is stereo (left, right; see vornel_render_stereo), as
 * 16-bit samples or as floats of each side's mix before the conversion.
 * Returns frames, as the calls above return samples.
 */
ptrdiff_t vornel_render_frames(vornel_song* song, void* frames, size_t count, vornel_format format,
                               int channels);

/*
 * Stereo: renders the song's next `count` frames into `frames`, each a
 * left and a right sample (2 x count values, interleaved), from the same
 * place as vornel_render, which it moves on alike; returns how many frames
 * (or minus a status), as vornel_render returns samples. Each side is the mono mix with every
 * channel weighted by a gain of the pan angle its pan effect ("P") set:
 * the side the channel leans to keeps 1, the other side takes the cosine
 * of the angle scaled to the outermost one, exactly 0 at P01 (and P00,
 * hard left: nothing on the right) and PFF (hard right), exactly 1 on both
 * sides at P80, the middle, where every channel stands until a pan effect
 * moves it. So a song without pan gives two sides each equal, sample for
 * sample, to vornel_render's output, and no side is louder than the mono
 * mix. The first stereo call renders the song again up to its place (the
 * sides are rendered from then on, 12 more bytes a sample of the window).
 */
ptrdiff_t vornel_render_stereo(vornel_song* song, int16_t* frames, size_t count);

/*
 * Goes to the first sample of row `row` of order entry `order` (both from
 * 0, as trackers count): what is rendered next is exactly what a render of
 * the whole song has there. VORNEL_ERROR_ARGUMENT for a place the song does
 * not have; VORNEL_ERROR_MEMORY when memory ran out on the way (the song
 * then renders nothing until a seek succeeds).
 */
vornel_status vornel_seek(vornel_song* song, unsigned order, unsigned row);

/*
 * Mutes (`on` not 0) or opens a channel, 1 to VORNEL_CHANNELS. A muted
 * channel runs on, so that the others sound exactly as in the full mix;
 * while any channel is soloed, exactly the soloed ones are heard, and once
 * none is, the mutes hold again. Both take effect from the next row that
 * has not been rendered yet: the rest of a row already begun sounds as it
 * was.
 */
vornel_status vornel_mute(vornel_song* song, int channel, int on);
vornel_status vornel_solo(vornel_song* song, int channel, int on);

/* Closes the song and frees what it holds; NULL is allowed. Like free(),
   the song must not be used afterwards, nor closed again. */
void vornel_close(vornel_song* song);

/* A few words for a status: "the song breaks a limit" and so on. */
const char* vornel_status_text(vornel_status status);

#ifdef __cplusplus
}
#endif

#endif
