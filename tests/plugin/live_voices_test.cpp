// Instrument mode's voices play keys exactly as a song's channels play the
// same notes written as cells, whatever the block size and wherever the
// events fall in a block, and allocate nothing while they do.

#include "plugin/live_voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_loader.h"
#include "synth/running_state.h"
#include "synth/same_bits.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* memory = std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align)) {
        return memory;
    }
    throw std::bad_alloc();
}

void release(void* memory) noexcept { std::free(memory); }

}  // namespace

// Every form of new and delete is replaced, so that every allocation of the
// program passes here (those made while `counting` is set are counted), and
// what one form allocates the other releases.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }

namespace {

// One instrument with an envelope that a note-off releases, and a pattern
// that plays what `keyEvents` plays: voices 1 to 8 are channels 1 to 8.
constexpr const char* songText = R"(
instrument 1 = amplify gain=0.3 {
  0: adsr attack=200 decay=1500 sustain=0.6 release=2000 {
    0: osc saw freq=440 h1=1 h2=0.4 h3=0.2 { 1: pitch }
  }
}
pattern 0 rows=8
00 | C-4 01 VC9 | E-4 01 VFF
01 | ...        | ...        | G-4 01 V81
02 | ===
03 | C-4 01 VFF
04 | ...        | ...        | ...        | B-4 01 VFF | C-5 01 VFF | D-5 01 VFF | E-5 01 VFF | F-5 01 VFF
05 | ...        | G-5 01 VC9 | ...        | ...        | C-5 01 V81
06 | ...        | ===        | ===
tempo 125
volume 255
order 0
)";
constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125
constexpr std::uint32_t rowCount = 8;

struct KeyEvent {
    std::uint32_t row;
    LiveEvent::Kind kind;
    std::uint8_t key;
    std::uint8_t velocity;
};

constexpr LiveEvent::Kind on = LiveEvent::Kind::noteOn;
constexpr LiveEvent::Kind off = LiveEvent::Kind::noteOff;

// Several notes at once; a key let go and pressed again (row 3) and one
// pressed again while held (row 5, key 72); a ninth note that takes the
// voice of the oldest (row 5, key 79 takes key 64's); a note-off for a key
// whose note was taken (row 6, key 64), which changes nothing.
const std::vector<KeyEvent> keyEvents = {
    {0, on, 60, 100}, {0, on, 64, 127}, {1, on, 67, 64},  {2, off, 60, 0}, {3, on, 60, 127},
    {4, on, 71, 127}, {4, on, 72, 127}, {4, on, 74, 127}, {4, on, 76, 127}, {4, on, 77, 127},
    {5, on, 79, 100}, {5, on, 72, 64},  {6, off, 64, 0},  {6, off, 79, 0},  {6, off, 67, 0},
};

LoadedSong loadSong()
{
    LoadedSong loaded;
    std::string error;
    const bool read = loadSongBytes("test song", std::vector<std::uint8_t>(songText, songText + std::string(songText).size()),
                                    SongForm::text, loaded, error);
    EXPECT_TRUE(read) << error;
    return loaded;
}

// The song's float mix, sample by sample as the design renders it.
std::vector<float> songMix(const Song& song)
{
    Sequencer sequencer;
    sequencer.renderPath = RenderPath::samples;
    const RenderOutput output = sequencer.start(song);
    std::vector<std::int16_t> image(output.sampleCount);
    while (stepRow(sequencer, image.data(), output)) {
    }
    return {sequencer.mixBuffer.data(), sequencer.mixBuffer.data() + output.sampleCount};
}

// The same notes from keys, in blocks of `blockSize`; counts the
// allocations while processing.
std::vector<float> keysMix(PreparedInstrument& instrument, std::uint32_t blockSize, std::size_t& allocated)
{
    LiveVoices voices;
    const std::uint32_t total = rowCount * samplesPerRow;
    std::vector<float> mix(total);
    std::vector<LiveEvent> events;
    events.reserve(keyEvents.size());
    std::size_t next = 0;
    allocations = 0;
    for (std::uint32_t start = 0; start < total; start += blockSize) {
        const std::uint32_t frames = std::min(blockSize, total - start);
        events.clear();
        for (; next < keyEvents.size() && keyEvents[next].row * samplesPerRow < start + frames; ++next) {
            const KeyEvent& key = keyEvents[next];
            events.push_back({key.row * samplesPerRow - start, key.kind, key.key, key.velocity});
        }
        counting = true;
        voices.process(events.data(), static_cast<std::uint32_t>(events.size()), instrument, mix.data() + start,
                       frames);
        counting = false;
    }
    allocated = allocations;
    return mix;
}

}  // namespace

TEST(LiveVoices, KeysSoundAsTheSongsChannelsInBlocksOfAnySizeWithoutAllocating)
{
    LoadedSong loaded = loadSong();
    ASSERT_TRUE(loaded.song);
    const std::vector<float> expected = songMix(*loaded.song);
    // One instrument for every block size: each run's voices give their
    // copies back when they go.
    PreparedInstrument instrument(InstrumentTree(loaded.song->instruments[0]->cloneTree()));
    ASSERT_TRUE(instrument.ready());
    for (const std::uint32_t blockSize : {1u, 100u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        std::size_t allocated = 0;
        const std::vector<float> heard = keysMix(instrument, blockSize, allocated);
        EXPECT_EQ(allocated, 0u);
        ASSERT_EQ(heard.size(), expected.size());
        std::size_t first = heard.size();
        for (std::size_t i = 0; i < heard.size() && first == heard.size(); ++i) {
            if (!sameBits(heard[i], expected[i])) {
                first = i;
            }
        }
        EXPECT_EQ(first, heard.size()) << "first difference at sample " << first << " (row "
                                       << first / samplesPerRow << "): " << heard[first] << " heard, "
                                       << expected[first] << " in the song";
    }
}

TEST(LiveVoices, AReleasedNoteEndsOnceSilentAndFreesItsVoice)
{
    LoadedSong loaded = loadSong();
    ASSERT_TRUE(loaded.song);
    PreparedInstrument instrument(InstrumentTree(loaded.song->instruments[0]->cloneTree()));
    LiveVoices voices;
    std::vector<float> mix(KeyRelease::silenceToEnd + 4000);
    voices.noteOn(60, 127, instrument);
    voices.noteOn(62, 127, instrument);
    voices.render(mix.data(), 1000);
    voices.noteOff(60);
    EXPECT_EQ(voices.voiceOf(60), 0);
    voices.render(mix.data(), static_cast<std::uint32_t>(mix.size()));
    EXPECT_EQ(voices.voiceOf(60), -1);
    EXPECT_EQ(voices.voiceOf(62), 1);
    voices.noteOn(64, 127, instrument);  // the free voice, not the oldest note's
    EXPECT_EQ(voices.voiceOf(64), 0);
    EXPECT_EQ(voices.voiceOf(62), 1);
}

TEST(PreparedInstrument, ACopyTakenAgainStartsAsAFreshCopyOfThePrototype)
{
    LoadedSong loaded = loadSong();
    ASSERT_TRUE(loaded.song);
    const Instrument& prototype = *loaded.song->instruments[0];
    PreparedInstrument instrument(InstrumentTree(prototype.cloneTree()));
    std::vector<InstrumentTree> taken;
    NoteSignals note{60.0f, false};
    for (std::size_t i = 0; i < PreparedInstrument::copyCount; ++i) {
        taken.push_back(instrument.take());
        ASSERT_TRUE(taken.back());
        for (int k = 0; k < 3000; ++k) {
            taken.back()->sample(note);
        }
    }
    EXPECT_FALSE(instrument.take());  // every copy is out
    for (InstrumentTree& copy : taken) {
        instrument.giveBack(std::move(copy));
    }
    const InstrumentTree again = instrument.take();
    const InstrumentTree fresh(prototype.cloneTree());
    fresh->resetTree();
    EXPECT_TRUE(sameRunningState(again.get(), fresh.get()));
}
