/*
 * Follows a released key's note sample by sample and fades it with a squared gain once it passes
 * longestRelease samples.
 */
#include "sequencer/key_release.h"

#include "sequencer/release_voice.h"

bool KeyRelease::next(double& term)
{
    silentRun_ = term == 0.0 ? silentRun_ + 1 : 0;
    releasedFor_ += 1;
    if (fadeRemaining_ < 0 && releasedFor_ >= longestRelease) {
        fadeRemaining_ = ReleaseVoice::fadeLength;
    }
    if (fadeRemaining_ >= 0) {
        const double gain = static_cast<double>(fadeRemaining_) / ReleaseVoice::fadeLength;
        term = term * gain * gain;
        fadeRemaining_ -= 1;
    }
    // The value -1 (no fade yet) keeps the note going, while 0 ends it.
    return silentRun_ < silenceToEnd && fadeRemaining_ != 0;
}
