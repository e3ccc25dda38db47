#pragma once

#include <chrono>

struct _snd_pcm;

// ALSA's "default" playback device set up for 16-bit mono samples at
// 44100 Hz, opened without blocking; null when it cannot be opened or set
// up. ALSA's own complaints on standard error are silenced.
_snd_pcm* openAlsaDevice();

// Drops what the device still holds and closes it, waiting at most `limit`
// for a sound server that may have stalled: the closing goes on by itself
// after that, and touches nothing of the caller's.
void closeAlsaDevice(_snd_pcm* pcm, std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
