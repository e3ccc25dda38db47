#pragma once

#include <cstdint>

// How a note played from a key ends once the key is up. A song's note
// sounds until the song moves it on; a key's note has no song behind it, so
// once released it ends after `silenceToEnd` samples of silence, and at the
// latest after `longestRelease` samples, faded out over the release
// voices' fade. The page's keyboard piano and the plugin's voices end their
// notes this way.
class KeyRelease {
public:
    static constexpr std::uint32_t silenceToEnd = 4410;
    static constexpr std::uint32_t longestRelease = 441000;

    // One sample of the released note: `term` is what it adds to the mix,
    // faded here once the release has lasted too long. False once the note
    // has ended (its term is then to be left out).
    bool next(double& term);

private:
    std::uint32_t silentRun_ = 0;
    std::uint32_t releasedFor_ = 0;
    std::int32_t fadeRemaining_ = -1;  // counting down once the release lasts too long
};
