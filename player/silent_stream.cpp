/*
 * A silent SoundStream whose played count a RealTimePace advances by the platform clock.
 */
#include "player/silent_stream.h"

SilentStream::SilentStream(Platform& platform, unsigned channels)
    : SoundStream(channels), platform_(platform), lastReading_(platform.milliseconds())
{
}

std::uint64_t SilentStream::now()
{
    const std::uint32_t reading = platform_.milliseconds();
    // The unsigned difference survives the clock wrap: 4294967290 then 4 adds 10.
    elapsedMilliseconds_ += static_cast<std::uint32_t>(reading - lastReading_);
    lastReading_ = reading;
    return elapsedMilliseconds_ * 1000u;
}

void SilentStream::write(const std::int16_t*, std::size_t frames)
{
    const std::uint64_t time = now();
    // Settles the pace on the old count first, so time spent waiting dry is never counted as
    // played.
    pace_.update(written_, time);
    written_ += frames;
    // A pace that had run dry starts again from this moment.
    pace_.update(written_, time);
}

std::uint64_t SilentStream::played() { return pace_.update(written_, now()); }

std::uint64_t SilentStream::dropQueued()
{
    written_ = pace_.update(written_, now());
    pace_.dropUnplayed();
    return written_;
}
