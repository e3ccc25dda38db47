#include <memory>
#include <new>
#include <string>

#include "player/memory_budget.h"
#include "player/player.h"
#include "player/wav_image.h"
#include "sequencer/sequencer.h"
#include "song/song_limits.h"
#include "song/song_loader.h"

int playSongBlock(const std::uint8_t* block, std::uint32_t length, Platform& platform,
                  const PlayerSettings& settings)
{
    std::string problem;
    std::unique_ptr<Song> song = readPlayableBlock(block, length, problem);
    if (!song) {
        reportRefusal(settings, problem.c_str());
        return 1;
    }

    const std::string shortage = memoryShortage(renderMemoryNeed(*song), platform.memoryAvailable());
    if (!shortage.empty()) {
        reportRefusal(settings, shortage.c_str());
        return 1;
    }

    // The whole-song buffers and the image are all that is allocated in
    // bulk, and all before the sound starts reading the image.
    Sequencer sequencer;
    sequencer.renderProgress = settings.console;
    // The rendering shares the channels out between two threads where the
    // machine has two cores, so the lead is rendered sooner; the samples are
    // the same.
    sequencer.setRenderThreads(Sequencer::machineRenderThreads());
    RenderOutput output;
    std::unique_ptr<WavImage> image;
    try {
        output = sequencer.start(*song);
        image = std::make_unique<WavImage>(output.sampleCount);
    } catch (const std::bad_alloc&) {
        if (settings.errors != nullptr) {
            settings.errors->writeLine("not enough memory to play the song");
        }
        return 1;
    }

    playStartedSong(sequencer, output, *image, platform, settings);
    image.reset();
    song.reset();
    return 0;
}
