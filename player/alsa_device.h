#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

struct _snd_pcm;

// ALSA's "default" playback device set up for interleaved 16-bit samples of
// `channels` channels at 44100 Hz, opened without blocking; null when it
// cannot be opened or set up so. ALSA's own complaints on standard error
// are silenced.
_snd_pcm* openAlsaDevice(unsigned channels);

// Drops what the device still holds and closes it, waiting at most `limit`
// for a sound server that may have stalled: the closing goes on by itself
// after that, and touches nothing of the caller's.
void closeAlsaDevice(_snd_pcm* pcm, std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Hands the device what it takes now of `samples` [written, limit), after
// waiting at most `waitMilliseconds` for room, and moves `written` on; false
// when the device has failed for good (an underrun or a suspend is
// recovered from).
bool writeAlsaFrames(_snd_pcm* pcm, const std::int16_t* samples, std::size_t& written, std::size_t limit,
                     int waitMilliseconds);
