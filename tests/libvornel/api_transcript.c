/* A transcript of the C interface at work on the song of song.h (an array
 * `block`): what vornel_open says, the order list, pieces rendered as 16-bit
 * and float (their bits hashed), positions, seeks, mutes and solos, and the
 * answers to wrong calls. install_test.sh builds it against libvornel.a
 * and libvornel_tiny.a, which must write the same transcript. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vornel/vornel.h>

#include "song.h"

/* The running 32-bit hash that render resets and add folds bytes into. Each byte is xored in and
   the result multiplied by the prime; unsigned arithmetic wraps modulo 2^32, so the value is
   defined on every platform. */
static uint32_t hash = 2166136261u;

static void add(const void* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        /* The raw bytes go in, not the values, so float samples differ in the hash whenever their
           bits differ. That includes 0.0 against -0.0. */
        hash = (hash ^ ((const unsigned char*)bytes)[i]) * 16777619u;
    }
}

static void position(vornel_song* player, const char* when)
{
    vornel_position at;
    vornel_status status = vornel_get_position(player, &at);
    printf("%s: status %d, order %u, row %u, sample %u\n", when, (int)status, at.order, at.row, (unsigned)at.sample);
}

/* Renders up to `count` samples in pieces of `piece`, 16-bit and float in
 * turn; prints how many and the hash. */
static void render(vornel_song* player, size_t count, size_t piece, const char* what)
{
    /* Static, so 24 KB of buffers stay off the stack. A piece must not exceed 4096 samples; every
       call here asks for at most 4096. */
    static int16_t shorts[4096];
    static float floats[4096];
    size_t done = 0;
    ptrdiff_t got = 0;
    /* Reset for each call, so each printed hash covers only that call's samples and can be
       compared line by line. */
    hash = 2166136261u;
    for (int turn = 0; done < count; ++turn) {
        /* The last piece is cut to what is left: 12345 in pieces of 1000 makes twelve of 1000,
           then one of 345. */
        size_t ask = count - done < piece ? count - done : piece;
        /* Even turns ask for 16-bit and odd turns for float, so the transcript also shows the two
           kinds following on from each other in one stream. */
        got = turn % 2 ? vornel_render_float(player, floats, ask) : vornel_render(player, shorts, ask);
        /* Zero means the song's end and a negative result is a refused call; both stop the loop,
           and `got` is kept so the printed last result says which. */
        if (got <= 0) {
            break;
        }
        if (turn % 2) {
            add(floats, (size_t)got * sizeof(float));
        } else {
            add(shorts, (size_t)got * sizeof(int16_t));
        }
        done += (size_t)got;
    }
    printf("%s: %zu samples, last result %td, hash %08x\n", what, done, got, (unsigned)hash);
}

int main(void)
{
    char message[VORNEL_MESSAGE_SIZE];
    vornel_status status = VORNEL_ERROR_MEMORY;
    /* The status starts as a value open should overwrite, so the printed line shows whether it
       wrote one. */
    vornel_song* player = vornel_open(block, block_length, &status, message, sizeof message);
    printf("open: status %d, message \"%s\"\n", (int)status, message);
    if (player == NULL) {
        return 1;
    }
    printf("version %u %s\n", (unsigned)vornel_version(), vornel_version_string());
    printf("length %u samples, %u rows, %u order entries:", (unsigned)vornel_length(player),
           (unsigned)vornel_length_rows(player), vornel_order_length(player));
    /* The loop runs one past the last entry, so the transcript also records the answer for an
       entry outside the list. */
    for (unsigned entry = 0; entry <= vornel_order_length(player); ++entry) {
        printf(" %u", vornel_order_rows(player, entry));
    }
    printf("\n");

    position(player, "start");
    render(player, 12345, 1000, "first");
    position(player, "after 12345");
    /* Asks for the whole length although 12345 samples are gone. The render stops when the library
       returns 0, and the count shows only what was left. */
    render(player, vornel_length(player), 4096, "rest");
    position(player, "end");
    /* Past the end: the line should show 0 samples and a last result of 0. */
    render(player, 10, 10, "after the end");

    for (unsigned entry = 0; entry < vornel_order_length(player); ++entry) {
        /* Row 1 where the pattern has more than one row, else row 0, so most seeks land inside a
           pattern rather than at its start. */
        unsigned row = vornel_order_rows(player, entry) > 1 ? 1 : 0;
        printf("seek %u:%u: %d\n", entry, row, (int)vornel_seek(player, entry, row));
        position(player, "there");
        render(player, 7000, 777, "from there");
    }
    /* Both places lie just outside: the entry equal to the order length, and the row equal to
       entry 0's row count. */
    printf("seek outside: %d %d\n", (int)vornel_seek(player, vornel_order_length(player), 0),
           (int)vornel_seek(player, 0, vornel_order_rows(player, 0)));

    printf("mute 1: %d\n", (int)vornel_mute(player, 1, 1));
    /* Back to the start, so the whole song is heard with the mute in force. */
    vornel_seek(player, 0, 0);
    render(player, vornel_length(player), 4096, "channel 1 muted");
    printf("solo 2: %d\n", (int)vornel_solo(player, 2, 1));
    vornel_seek(player, 0, 0);
    render(player, vornel_length(player), 4096, "channel 2 soloed");
    /* Undo the solo and the mute before "all again", which must match the unmuted start. */
    vornel_solo(player, 2, 0);
    vornel_mute(player, 1, 0);
    vornel_seek(player, 0, 0);
    render(player, 3000, 1000, "all again");
    /* Muted 3000 samples in, partway through a row, so the mute takes effect from the following
       row on. */
    printf("mute 1 mid-song: %d\n", (int)vornel_mute(player, 1, 1));
    render(player, vornel_length(player), 4096, "muted from the next row");

    int16_t sample;
    /* A null buffer, a null song, a format value of 9, three channels, channel 9 and a null
       position. Each render call answers with a negated status, and the other calls answer with a
       status. */
    printf("wrong calls: %td %td %td %td %d %d\n", vornel_render(player, NULL, 4), vornel_render(NULL, &sample, 1),
           vornel_render_frames(player, &sample, 1, (vornel_format)9, 1),
           vornel_render_frames(player, &sample, 1, VORNEL_FORMAT_INT16, 3), (int)vornel_mute(player, 9, 1),
           (int)vornel_get_position(player, NULL));
    vornel_close(player);

    const char text[] = "tempo 125\n";
    /* Text rather than a block, so open refuses it; the message says why. */
    player = vornel_open(text, sizeof text - 1, &status, message, sizeof message);
    printf("a song text: %d \"%s\"\n", (int)status, message);
    /* The block followed by two extra bytes, which open accepts with a warning in the message. */
    unsigned char longer[sizeof block + 2];
    memcpy(longer, block, sizeof block);
    longer[sizeof block] = 0;
    longer[sizeof block + 1] = 1;
    player = vornel_open(longer, sizeof longer, &status, message, sizeof message);
    /* If open refused, the length of a null song is 0. */
    printf("two more bytes: %d \"%s\", %u samples\n", (int)status, message, (unsigned)vornel_length(player));
    vornel_close(player);
    return 0;
}
