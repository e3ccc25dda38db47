/* Renders the song that song.h carries into a WAV file, with the vornel
 * library. Write song.h from any song with
 *
 *     vornel compile --format c --name block my-song.txt song.h
 *
 * and build this program against the installed library (see README.md). */
#include <stdint.h>
#include <stdio.h>

#include <vornel/vornel.h>

#include "song.h"

/* A little-endian 32-bit and 16-bit number. */
static void put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = (unsigned char)(value >> (8 * i));
    }
}

static void put16(unsigned char* at, uint16_t value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

/* The 44-byte header of a mono 16-bit PCM WAV file of `samples` samples. */
static void wav_header(unsigned char header[44], uint32_t samples)
{
    const unsigned char tags[] = "RIFF....WAVEfmt ";
    for (int i = 0; i < 16; ++i) {
        header[i] = tags[i];
    }
    put32(header + 4, 36 + 2 * samples);
    put32(header + 16, 16);
    put16(header + 20, 1); /* PCM */
    put16(header + 22, 1); /* mono */
    put32(header + 24, VORNEL_SAMPLE_RATE);
    put32(header + 28, 2 * VORNEL_SAMPLE_RATE);
    put16(header + 32, 2);
    put16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put32(header + 40, 2 * samples);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: render_song OUT.wav\n");
        return 2;
    }
    char message[VORNEL_MESSAGE_SIZE];
    vornel_song* song = vornel_open(block, block_length, NULL, message, sizeof message);
    if (song == NULL) {
        fprintf(stderr, "render_song: %s\n", message);
        return 1;
    }
    if (message[0] != '\0') {
        fprintf(stderr, "render_song: %s\n", message); /* a warning */
    }
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL) {
        perror(argv[1]);
        vornel_close(song);
        return 1;
    }

    unsigned char header[44];
    wav_header(header, vornel_length(song));
    int written = fwrite(header, 1, sizeof header, out) == sizeof header;
    int16_t samples[4096];
    unsigned char bytes[2 * 4096];
    ptrdiff_t count = 0;
    while (written && (count = vornel_render(song, samples, 4096)) > 0) {
        for (ptrdiff_t i = 0; i < count; ++i) {
            put16(bytes + 2 * i, (uint16_t)samples[i]);
        }
        written = fwrite(bytes, 2, (size_t)count, out) == (size_t)count;
    }
    vornel_close(song);
    if (fclose(out) != 0 || !written || count < 0) {
        if (count < 0) {
            fprintf(stderr, "render_song: %s\n", vornel_status_text((vornel_status)-count));
        } else {
            fprintf(stderr, "render_song: cannot write %s\n", argv[1]);
        }
        remove(argv[1]);
        return 1;
    }
    return 0;
}
