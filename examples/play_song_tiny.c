/* Plays the song that song.h carries through ALSA's "default" device,
 * with the size-first library, libvornel_tiny.a: a whole player within
 * 32 kB. Write song.h from any song with
 *
 *     vornel compile --format c --name block my-song.txt song.h
 *
 * and build it against the installed library (see README.md; examples/
 * builds it when ALSA's headers are there). */
#include <alsa/asoundlib.h>
#include <stdint.h>
#include <stdio.h>

#include <vornel/vornel.h>

#include "song.h"

int main(void)
{
    char message[VORNEL_MESSAGE_SIZE];
    vornel_song* song = vornel_open(block, block_length, NULL, message, sizeof message);
    if (song == NULL) {
        fprintf(stderr, "play_song_tiny: %s\n", message);
        return 1;
    }
    snd_pcm_t* pcm = NULL;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, VORNEL_SAMPLE_RATE, 1,
                           200000) < 0) {
        fprintf(stderr, "play_song_tiny: no sound device\n");
        vornel_close(song);
        return 1;
    }
    int16_t samples[4096];
    ptrdiff_t count;
    while ((count = vornel_render(song, samples, 4096)) > 0) {
        for (ptrdiff_t done = 0; done < count;) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples + done, (snd_pcm_uframes_t)(count - done));
            if (written < 0) {
                written = snd_pcm_recover(pcm, (int)written, 1);
            }
            if (written < 0) {
                count = 0; /* the device is gone */
                break;
            }
            done += written;
        }
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    vornel_close(song);
    if (count < 0) {
        fprintf(stderr, "play_song_tiny: %s\n", vornel_status_text((vornel_status)-count));
        return 1;
    }
    return 0;
}
