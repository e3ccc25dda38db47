// The size-first players' Windows: the image played by the system
// (windows_playback.h), and the program's start.
#include <windows.h>

#include <memory>

#include "player/system_platform.h"
#include "player/tiny_runtime.h"
#include "player/windows_playback.h"

std::unique_ptr<PlaybackPlatform> createPlaybackPlatform()
{
    return std::make_unique<WindowsPlayback<PlaybackPlatform>>();
}

// The program starts here, without the C runtime's start-up (linked with
// -nostartfiles): the program needs none of its work but one. The runtime's
// pow, log and sin compute on the x87 unit with the precision that the
// start-up's _fpreset sets (fninit: 64-bit), and so does the program, so
// that its samples are those of the full build. ExitProcess ends the
// system's playback threads too. Marked used: the link-time optimiser does
// not see that the linker starts the program here, and would drop it.
extern "C" [[noreturn, gnu::used, gnu::externally_visible]] void tinyStart()
{
    asm volatile("fninit");
    ExitProcess(static_cast<UINT>(playEmbeddedSong()));
}
