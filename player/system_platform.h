#pragma once

#include <memory>

#include "player/platform.h"

// The platform of the system the program was built for: the sound, clock,
// pause and keyboard of Windows or of Linux.
std::unique_ptr<Platform> createSystemPlatform();

// Only what playing a WAV image takes (the size-first players).
std::unique_ptr<PlaybackPlatform> createPlaybackPlatform();
