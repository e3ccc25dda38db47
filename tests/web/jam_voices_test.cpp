// The keyboard piano's voices: a held key plays its instrument exactly as a
// channel plays a note the song triggers, a released one exactly as a
// note-off lets it go on, and voices end once released and silent.

#include "web/jam_voices.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/block_from_text.h"
#include "web/web_player.h"

namespace {

constexpr std::string_view instruments = R"(
instrument 1 = amplify gain=0.4 {
  0: adsr attack=300 decay=2000 sustain=0.5 release=3000 {
    0: osc saw freq=440 h1=1 h2=0.5 h3=0.25 { 1: pitch }
  }
}
instrument 2 = empty
tempo 125
volume 200
)";

constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125

// The song's samples of a pattern of `rows` rows.
std::vector<std::int16_t> songSamples(const std::string& pattern)
{
    const std::vector<std::uint8_t> block = blockFromText(std::string(instruments) + pattern + "order 0\n");
    WebPlayer player;
    EXPECT_TRUE(player.load(block.data(), block.size(), SongForm::block)) << player.error();
    while (player.step()) {
    }
    return {player.samples(), player.samples() + player.totalSamples()};
}

// The voice's samples converted as the song converts its mix.
std::vector<std::int16_t> voiceSamples(JamVoices& voices, std::uint32_t id, std::uint32_t count)
{
    std::vector<float> mix(count);
    voices.render(id, mix.data(), count);
    std::vector<std::int16_t> samples;
    for (float term : mix) {
        samples.push_back(convertMixSample(term, voices.masterVolume()));
    }
    return samples;
}

void loadInstruments(JamVoices& voices)
{
    const std::vector<std::uint8_t> block = blockFromText(std::string(instruments) + "pattern 0 rows=1\norder 0\n");
    ASSERT_TRUE(voices.load(block.data(), block.size()));
}

}  // namespace

TEST(JamVoices, AHeldKeyAndItsReleaseSoundAsTheSongsNoteAndNoteOff)
{
    const std::vector<std::int16_t> song = songSamples("pattern 0 rows=4\n00 | C-5 01\n02 | ===\n");
    JamVoices voices;
    loadInstruments(voices);
    ASSERT_TRUE(voices.start(7, 60, 1));
    std::vector<std::int16_t> heard = voiceSamples(voices, 7, 2 * samplesPerRow);
    voices.release(7);
    const std::vector<std::int16_t> released = voiceSamples(voices, 7, 2 * samplesPerRow);
    heard.insert(heard.end(), released.begin(), released.end());
    EXPECT_EQ(heard, song);
}

TEST(JamVoices, AReleasedVoiceEndsOnceSilentAndAHeldOneGoesOn)
{
    JamVoices voices;
    loadInstruments(voices);
    ASSERT_TRUE(voices.start(1, 48, 1));
    ASSERT_TRUE(voices.start(2, 55, 1));
    std::vector<float> mix(44100);
    EXPECT_TRUE(voices.render(1, mix.data(), 1000));
    voices.release(1);
    // The release takes 3000 samples, then silence ends the voice.
    EXPECT_TRUE(voices.render(1, mix.data(), 3000));
    EXPECT_FALSE(voices.render(1, mix.data(), JamVoices::silenceToEnd + 10));
    EXPECT_FALSE(voices.sounding(1));
    EXPECT_TRUE(voices.render(2, mix.data(), 44100));
    EXPECT_TRUE(voices.sounding(2));
    EXPECT_EQ(voices.voiceCount(), 1u);
}

TEST(JamVoices, OnlyInstrumentsThatCanPlayStart)
{
    JamVoices voices;
    loadInstruments(voices);
    EXPECT_FALSE(voices.start(1, 60, 0));
    EXPECT_FALSE(voices.start(1, 60, 2));  // empty
    EXPECT_FALSE(voices.start(1, 60, 3));  // missing
    for (std::uint32_t id = 0; id < JamVoices::maxVoices; ++id) {
        EXPECT_TRUE(voices.start(id, 60, 1));
    }
    EXPECT_FALSE(voices.start(JamVoices::maxVoices, 60, 1));
    EXPECT_TRUE(voices.start(3, 64, 1));  // an id that sounds starts anew
    EXPECT_EQ(voices.voiceCount(), JamVoices::maxVoices);
}
