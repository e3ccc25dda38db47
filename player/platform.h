#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/key_press.h"
#include "player/sound_stream.h"

// What the players take from the operating system to play a WAV image:
// asynchronous playback of the image held in memory, a millisecond clock, a
// pause and the Escape key. One implementation per system, and a fake for
// the tests.
class PlaybackPlatform {
public:
    virtual ~PlaybackPlatform() = default;

    // Starts playing the WAV image (44-byte header, then the samples) and
    // returns at once. The image stays valid and keeps being filled while it
    // plays, until stopPlayback. `rendered` counts the samples written so
    // far; the program stores each new count with release order once the
    // samples are in the image, so a sound that reads the image itself
    // loads it with acquire order and never reads past it. False when no
    // sound could be started; the program goes on without sound then.
    virtual bool startPlayback(const std::uint8_t* image, std::size_t size,
                               const std::atomic<std::uint32_t>& rendered) = 0;

    // Stops the sound started by startPlayback (if any still plays); after
    // it returns, nothing reads the image any more.
    virtual void stopPlayback() = 0;

    // A millisecond count that wraps around in 32 bits.
    virtual std::uint32_t milliseconds() = 0;

    virtual void pause(std::uint32_t ms) = 0;

    // True when Escape is down or has been pressed since the last call.
    virtual bool escapePressed() = 0;

    // Samples the sound may read past the place it plays, from its start: a
    // system that reads the image by itself queues buffers ahead of what it
    // plays, and would read silence from rows not yet rendered. The player
    // renders more than this before it starts the sound. (A field, not a
    // call: the size-first players count their bytes.)
    std::uint32_t readAheadSamples = 0;
};

// All the programs take from the operating system: the above, and for the
// interactive player a stream of sound fed while it plays and the keys
// typed, and how much memory there is.
class Platform : public PlaybackPlatform {
public:
    // Opens the sound device for a stream of `channels` channels (1 or 2);
    // null when there is none to be had, or none that plays that many. A
    // program plays either a stream or an image, not both at once.
    virtual std::unique_ptr<SoundStream> openStream(unsigned channels) = 0;

    // The next key typed and not yet read; KeyPress::Kind::none when none
    // waits. It reads the same keyboard as escapePressed: a program asks
    // one or the other.
    virtual KeyPress nextKey() = 0;

    // Bytes of memory the program can still allocate (see
    // systemMemoryAvailable); the player asks before it allocates the song's
    // buffers.
    virtual std::uint64_t memoryAvailable() = 0;
};
