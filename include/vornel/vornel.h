/*
 * vornel: the engine of the vornel synthesizer as a C library.
 *
 * A song is opened from its song block (the bytes that `vornel compile`
 * writes; `vornel compile --format c` writes them as a C array to include)
 * and rendered piece by piece into 16-bit mono samples at 44100 Hz: the
 * very samples of `vornel render` and of the players. One song can be
 * moved to an order entry and row, and its channels muted and soloed.
 *
 *     vornel_song* song = vornel_open(block, sizeof block, NULL, NULL, 0);
 *     int16_t samples[4096];
 *     size_t n;
 *     while ((n = vornel_render(song, samples, 4096)) > 0)
 *         fwrite(samples, 2, n, out);
 *     vornel_close(song);
 *
 * Usable from C and C++. Songs may be open side by side, each with its own
 * noise, and used from any thread; the calls take turns (a process-wide
 * lock). An open song holds the whole song's samples in memory, about 6
 * bytes a sample: some 33 MB for a two-minute song.
 *
 * Channels are numbered 1 to 8, as a musician sees them.
 */
#ifndef VORNEL_VORNEL_H
#define VORNEL_VORNEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Samples per second of everything the library renders. */
#define VORNEL_SAMPLE_RATE 44100

/* Enough room for any message of vornel_open, its end included. */
#define VORNEL_MESSAGE_SIZE 192

typedef enum vornel_status {
    VORNEL_OK = 0,
    /* The block is cut short or holds a node the reader cannot follow. */
    VORNEL_ERROR_UNREADABLE = 1,
    /* The song breaks a limit a player needs (tempo 0, an empty order
       list, an order entry without its pattern, a pattern of no rows, a
       song too long for a WAV file). */
    VORNEL_ERROR_LIMITS = 2,
    /* Not enough memory. */
    VORNEL_ERROR_MEMORY = 3,
    /* A null pointer, a channel outside 1 to 8, a place outside the song. */
    VORNEL_ERROR_ARGUMENT = 4
} vornel_status;

typedef struct vornel_song vornel_song;

/*
 * Opens the song in `block` (`size` bytes; the library keeps no pointer to
 * them). Returns the song, ready to render from its start, or NULL when it
 * is refused: then *status (when `status` is not NULL) says why, and
 * `message` (when not NULL) receives one line saying it in words, cut to
 * `message_size` bytes with its end.
 */
vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message,
                         size_t message_size);

/* The song's length in samples. */
uint32_t vornel_length(const vornel_song* song);

/*
 * Renders the song's next samples into `samples`, at most `count`; returns
 * how many, fewer than `count` only at the song's end (0 from then on) or
 * when memory ran out while rendering: then 0 from then on, until
 * vornel_seek puts the song at a place again (every sample after it is
 * exact again).
 */
size_t vornel_render(vornel_song* song, int16_t* samples, size_t count);

/*
 * Stereo: renders the song's next `count` frames into `frames`, each a
 * left and a right sample (2 x count values, interleaved), from the same
 * place as vornel_render, which it moves on alike; returns how many frames,
 * as vornel_render returns samples. Each side is the mono mix with every
 * channel weighted by a gain of the pan angle its pan effect ("P") set:
 * the side the channel leans to keeps 1, the other side takes the cosine
 * of the angle scaled to the outermost one, exactly 0 at P01 (and P00,
 * hard left: nothing on the right) and PFF (hard right), exactly 1 on both
 * sides at P80, the middle, where every channel stands until a pan effect
 * moves it. So a song without pan gives two sides each equal, sample for
 * sample, to vornel_render's output, and no side is louder than the mono
 * mix. The first stereo call renders the song again up to its place (the
 * sides are kept from then on, some 12 more bytes a sample).
 */
size_t vornel_render_stereo(vornel_song* song, int16_t* frames, size_t count);

/*
 * Goes to the first sample of row `row` of order entry `order` (both from
 * 0, as trackers count): what is rendered next is exactly what a render of
 * the whole song has there. VORNEL_ERROR_ARGUMENT for a place the song does
 * not have.
 */
vornel_status vornel_seek(vornel_song* song, unsigned order, unsigned row);

/*
 * Mutes (`on` not 0) or opens a channel, 1 to 8. A muted channel runs on,
 * so that the others sound exactly as in the full mix; while any channel is
 * soloed, exactly the soloed ones are heard, and once none is, the mutes
 * hold again. Both take effect from the next row that has not been
 * rendered yet: the rest of a row already begun sounds as it was.
 */
vornel_status vornel_mute(vornel_song* song, int channel, int on);
vornel_status vornel_solo(vornel_song* song, int channel, int on);

/* Closes the song; NULL is allowed. */
void vornel_close(vornel_song* song);

/* A few words for a status: "the song breaks a limit" and so on. */
const char* vornel_status_text(vornel_status status);

#ifdef __cplusplus
}
#endif

#endif
