// The interactive player driven through the fake platform, whose clock
// moves only when the player pauses and whose stream keeps every sample
// heard: what is heard is held to renders of the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "play_songs.h"
#include "player/fake_platform.h"
#include "tools/play_interactive.h"
#include "tools/play_session.h"

namespace {

// Every status shown, with the clock's time.
class RecordingDisplay final : public PlayDisplay {
public:
    // Holds the platform so each status can be stamped with the fake clock's time when it is
    // shown.
    explicit RecordingDisplay(const FakePlatform& platform) : platform_(platform) {}

    // Every status is kept in order, paired with the time it was shown, so tests can check what
    // was on screen at any moment.
    void show(const PlayStatus& status) override { shown.emplace_back(platform_.now, status); }
    // Only the last finishing status is kept; the tests expect exactly one call to finish per run.
    void finish(const PlayStatus& status) override
    {
        last = status;
        finishes += 1;
    }

    std::vector<std::pair<std::uint32_t, PlayStatus>> shown;
    PlayStatus last;
    int finishes = 0;

private:
    const FakePlatform& platform_;
};

// A song file that is edited once, at a set time: into a new song, or into
// a text with an error.
class EditedSong final : public SongSource {
public:
    EditedSong(const FakePlatform& platform, std::uint32_t editedAt, std::string text, std::string error = "")
        : platform_(platform), editedAt_(editedAt), text_(std::move(text)), error_(std::move(error))
    {
    }

    // Reports a change from the set time on, but only until the first load, so the song is edited
    // once.
    bool changed() override { return !loaded_ && platform_.now >= editedAt_; }

    // Records the clock's time at loading. When an error was given, the error is passed out and no
    // song is returned; otherwise the text is parsed.
    std::unique_ptr<Song> load(std::string& error) override
    {
        loaded_ = true;
        loadedAt = platform_.now;
        if (!error_.empty()) {
            error = error_;
            return nullptr;
        }
        return songFromText(text_);
    }

    // The time of loading, from which tests work out where the edit should be heard.
    std::uint32_t loadedAt = 0;

private:
    const FakePlatform& platform_;
    std::uint32_t editedAt_;
    std::string text_;
    std::string error_;
    bool loaded_ = false;
};

struct Session {
    // Members are built in declaration order, so platform exists before owned takes a stream from
    // it.
    explicit Session(unsigned channels = 1) : owned(platform.openStream(channels)) {}

    FakePlatform platform;
    std::unique_ptr<SoundStream> owned;
    // The tests read the fake stream's samples, drops and settings through this reference to the
    // stream held in owned.
    FakeStream& stream = static_cast<FakeStream&>(*owned);
    RecordingDisplay display{platform};
    PlaySettings settings;
    // Stays -1 until play has run.
    int status = -1;

    // Schedules a key at a time in milliseconds; the solo tests give two keys the same time, s and
    // then a channel digit.
    void type(std::uint32_t ms, KeyPress key) { platform.keysAt.emplace(ms, key); }
    void type(std::uint32_t ms, char c) { type(ms, KeyPress::text(c)); }

    // Runs a whole session to its end, keeping run's result as the status.
    void play(const std::string& text = testSong)
    {
        PlaySession session(platform, stream, display, songFromText(text), settings);
        status = session.run();
    }

    const std::vector<std::int16_t>& heard() const { return stream.samples; }
    // One side heard from a stream of two channels; the mono output from
    // one of one channel.
    std::vector<std::int16_t> heard(Side side) const
    {
        // A mono side reads every sample; left reads channel 0 and right reads channel 1.
        return side == Side::mono ? stream.samples : stream.channel(side == Side::left ? 0 : 1);
    }
    // The sides a stream of its channels plays.
    std::vector<Side> sides() const
    {
        return stream.channels() == 2 ? std::vector<Side>{Side::left, Side::right} : std::vector<Side>{Side::mono};
    }
};

// Milliseconds to samples at 44.1 per millisecond: 200 ms is 8820 samples and 50 ms is 2205. The
// 64-bit product keeps ms times 441 from overflowing.
constexpr std::uint64_t samplesAt(std::uint32_t ms) { return std::uint64_t{ms} * 441 / 10; }

// A fresh timeline of the test song on each call turns a position into the index of its first
// sample.
std::uint64_t sampleOf(SongPosition position)
{
    return SongTimeline(*songFromText(testSong)).sampleOf(position);
}

// Samples from `from` up to but not including `to`; `to` must not pass the end.
std::vector<std::int16_t> slice(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    return std::vector<std::int16_t>(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

// --- Where playing starts and which channels sound, set before playing.

struct ExactCase {
    const char* name;
    SongPosition start;
    // Bit masks: bit 0 is channel 1, as key '1' gives mask 0b1.
    std::uint8_t muted;
    std::uint8_t soloed;
};

class ExactPlay : public testing::TestWithParam<ExactCase> {};

// Heard from a start place with a mix, playing must match the render from that place's sample to
// the end, finish once, end at the song's total sample and drop nothing.
TEST_P(ExactPlay, SoundsExactlyAsTheWholeSongRenderedWithTheSameChannelsFromThatRowOn)
{
    const ExactCase c = GetParam();
    Session session;
    session.settings.start = c.start;
    session.settings.mix = mixOf(c.muted, c.soloed);
    session.play();

    const auto song = songFromText(testSong);
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.heard(), renderPart(*song, mixOf(c.muted, c.soloed), sampleOf(c.start)));
    EXPECT_EQ(session.display.finishes, 1);
    EXPECT_EQ(session.display.last.sample, SongTimeline(*song).totalSamples()) << "ended before the song's end";
    EXPECT_EQ(session.stream.drops, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ExactPlay,
    testing::Values(ExactCase{"wholeSong", {0, 0}, 0, 0}, ExactCase{"fromEntry2MutingChannel2", {2, 0}, 0b10, 0},
                    ExactCase{"fromARowInsideEntry1MutingTheNoise", {1, 4}, 0b100, 0},
                    ExactCase{"soloWinsOverMute", {3, 0}, 0b01, 0b01},
                    ExactCase{"twoSolos", {0, 9}, 0, 0b101}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Mute and solo while playing.

// The first sample at which `heard` differs from `reference`.
std::size_t firstDifference(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& reference)
{
    // When `heard` is a prefix of `reference`, this returns `heard`'s size.
    const auto [a, b] = std::mismatch(heard.begin(), heard.end(), reference.begin(), reference.end());
    return static_cast<std::size_t>(a - heard.begin());
}

TEST(LiveMute, FadesSoonAfterTheKeyAndThenSoundsAsTheMutedRender)
{
    // Channel 1 sounds all the time.
    Session session;
    // Key '1' at 200 ms mutes channel 1.
    session.type(200, '1');
    session.play();

    const auto song = songFromText(testSong);
    const auto open = renderPart(*song, mixOf(0), 0);
    const auto muted = renderPart(*song, mixOf(0b1), 0);
    // Muting must not change the length of what is heard.
    ASSERT_EQ(session.heard().size(), open.size());
    const std::size_t change = firstDifference(session.heard(), open);
    // Nothing already heard changes; the change comes within what is
    // written ahead and a row.
    EXPECT_GE(change, samplesAt(200));
    // At most 8820 samples after the key, plus 8820 for what the test counts as written ahead,
    // plus one row.
    EXPECT_LE(change, samplesAt(200) + samplesAt(200) + rowSamples);
    // From the end of the fade on, what is heard must be the muted render sample for sample.
    const std::size_t fadeEnd = change + ChannelMute::fadeLength;
    EXPECT_EQ(slice(session.heard(), fadeEnd, open.size()), slice(muted, fadeEnd, open.size()));
    // In between, a fade: samples that are neither the open nor the muted
    // channel's.
    bool between = false;
    for (std::size_t i = change; i < fadeEnd; ++i) {
        // A fade shows as at least one sample that matches neither render.
        between = between || (session.heard()[i] != open[i] && session.heard()[i] != muted[i]);
    }
    EXPECT_TRUE(between) << "the channel went silent at once";
    EXPECT_EQ(session.display.last.mix.mutedMask(), 0b1);
}

TEST(LiveSolo, KeepsTheMutesAndGivesThemBackWhenTheSoloEnds)
{
    Session session;
    session.type(100, '1');  // mute channel 1
    session.type(300, 's');
    session.type(300, '3');  // solo channel 3
    session.type(700, 's');
    session.type(700, '3');  // and no more
    session.play();

    const auto song = songFromText(testSong);
    // Mask 0b100 solos channel 3; the other render mutes channel 1, as the mutes should be once
    // the solo ends.
    const auto soloThree = renderPart(*song, mixOf(0, 0b100), 0);
    const auto muteOne = renderPart(*song, mixOf(0b1), 0);
    // Each setting is heard from at most what is written ahead, a row and a
    // fade after its key, up to its next key.
    const std::size_t latency = samplesAt(200) + rowSamples + ChannelMute::fadeLength;
    const std::size_t soloFrom = samplesAt(300) + latency;
    // The solo must hold until the key at 700 ms.
    const std::size_t soloTo = samplesAt(700);
    const std::size_t end = session.heard().size();
    EXPECT_EQ(slice(session.heard(), soloFrom, soloTo), slice(soloThree, soloFrom, soloTo));
    EXPECT_EQ(slice(session.heard(), samplesAt(700) + latency, end), slice(muteOne, samplesAt(700) + latency, end));
    // At the end, the mute on channel 1 is back and no solo remains.
    EXPECT_EQ(session.display.last.mix.mutedMask(), 0b1);
    EXPECT_EQ(session.display.last.mix.soloedMask(), 0);

    // The first status shown at the given time or later.
    const auto shownAt = [&](std::uint32_t ms) {
        return std::find_if(session.display.shown.begin(), session.display.shown.end(),
                            [ms](const auto& shown) { return shown.first >= ms; })->second;
    };
    // soloed(2) and muted(0) take indices from 0, so these are channels 3 and 1.
    EXPECT_TRUE(shownAt(500).mix.soloed(2));
    EXPECT_TRUE(shownAt(500).mix.muted(0)) << "solo dropped the mute";
}

TEST(LiveSolo, ZeroEndsEverySolo)
{
    Session session;
    // Channels 1 and 2 are soloed at 100 ms; '0' at 400 ms must end both solos.
    session.type(100, 's');
    session.type(100, '1');
    session.type(100, 's');
    session.type(100, '2');
    session.type(400, '0');
    session.play();

    const auto song = songFromText(testSong);
    // Mask 0b11 solos channels 1 and 2.
    const auto soloed = renderPart(*song, mixOf(0, 0b11), 0);
    const auto open = renderPart(*song, mixOf(0), 0);
    const std::size_t latency = samplesAt(200) + rowSamples + ChannelMute::fadeLength;
    const std::size_t end = session.heard().size();
    EXPECT_EQ(slice(session.heard(), samplesAt(100) + latency, samplesAt(400)),
              slice(soloed, samplesAt(100) + latency, samplesAt(400)));
    EXPECT_EQ(slice(session.heard(), samplesAt(400) + latency, end), slice(open, samplesAt(400) + latency, end));
}

// --- Jumps, pause, loop, quit.

TEST(Jump, RightGoesOnFromTheNextEntrysFirstRowExactly)
{
    Session session;
    session.type(100, KeyPress::of(KeyPress::Kind::right));
    session.play();

    const auto song = songFromText(testSong);
    const auto whole = renderPart(*song, mixOf(0), 0);
    // The render from entry 1, row 0, is what must be heard after the jump.
    const auto next = renderPart(*song, mixOf(0), sampleOf({1, 0}));
    ASSERT_GT(session.heard().size(), next.size());
    // The jump's place is where the tail the size of that render begins.
    const std::size_t before = session.heard().size() - next.size();
    EXPECT_GE(before, samplesAt(100)) << "what had been heard was taken back";
    // Between 4410 and 4851 samples, so the jump comes within 10 ms of the key and what was
    // written ahead is dropped rather than played out.
    EXPECT_LE(before, samplesAt(110));
    EXPECT_EQ(slice(session.heard(), 0, before), slice(whole, 0, before));
    EXPECT_EQ(slice(session.heard(), before, session.heard().size()), next);
}

TEST(Jump, LeftGoesBackToThePreviousEntryRenderedAfresh)
{
    Session session;
    // Starts at entry 2 with channel 2 muted; the mute must stay through the jump back.
    session.settings.start = {2, 0};
    session.settings.mix = mixOf(0b10);
    session.type(100, KeyPress::of(KeyPress::Kind::left));
    session.play();

    const auto song = songFromText(testSong);
    const auto fromTwo = renderPart(*song, mixOf(0b10), sampleOf({2, 0}));
    const auto fromOne = renderPart(*song, mixOf(0b10), sampleOf({1, 0}));
    ASSERT_GT(session.heard().size(), fromOne.size());
    // What is heard is entry 2's render up to the jump, then entry 1's render from its start.
    const std::size_t before = session.heard().size() - fromOne.size();
    EXPECT_EQ(slice(session.heard(), 0, before), slice(fromTwo, 0, before));
    EXPECT_EQ(slice(session.heard(), before, session.heard().size()), fromOne);
}

TEST(Jump, RightOnTheLastEntryDoesNothing)
{
    Session session;
    // Start at entry 5; the right key must change nothing and drop nothing.
    session.settings.start = {5, 0};
    session.type(50, KeyPress::of(KeyPress::Kind::right));
    session.play();
    EXPECT_EQ(session.heard(), renderPart(*songFromText(testSong), mixOf(0), sampleOf({5, 0})));
    EXPECT_EQ(session.stream.drops, 0);
}

TEST(Jump, FromTheEndOfALoopIsShownAtOnceAndASecondJumpGoesOnFromThere)
{
    // The last entry (8 rows) is shorter than what is written ahead, so the
    // loop's way back to it is already written when the keys come: the first
    // jump drops it with the rest.
    Session session;
    session.settings.start = {5, 0};
    session.settings.loop = true;
    session.type(50, KeyPress::of(KeyPress::Kind::left));
    session.type(60, KeyPress::of(KeyPress::Kind::left));
    session.type(150, 'q');
    session.play();

    for (const auto& [ms, status] : session.display.shown) {
        // Expected entry shown: 5 before 50 ms, 4 up to 59 ms, and 3 from 60 ms on.
        const std::uint32_t entry = ms < 50 ? 5 : ms < 60 ? 4 : 3;
        EXPECT_EQ(status.position.entry, entry) << "at " << ms << " ms";
    }
    const auto fromThree = renderPart(*songFromText(testSong), mixOf(0), sampleOf({3, 0}));
    // Heard from the second key on: entry 3 from its start.
    const std::size_t second = samplesAt(60);
    const std::size_t end = std::min(session.heard().size(), second + fromThree.size());
    // At least a row of entry 3 must be heard, so the check below compares something.
    ASSERT_GT(end, second + rowSamples);
    EXPECT_EQ(slice(session.heard(), second, end), slice(fromThree, 0, end - second));
}

TEST(Pause, StopsTheTimeAtOnceAndResumesWhereItStoppedWithNothingLostOrRepeated)
{
    // The device plays out what it holds after the pause; the time shown
    // stands still all the same.
    Session session;
    // The device keeps 2205 samples; they play out after the pause key while the time shown stands
    // still.
    session.stream.deviceHolds = samplesAt(50);
    session.type(100, ' ');
    session.type(400, ' ');
    session.play();

    // The whole render is heard once, so the pause lost and repeated nothing.
    EXPECT_EQ(session.heard(), renderPart(*songFromText(testSong), mixOf(0), 0));
    std::vector<std::uint64_t> pausedAt;
    for (const auto& [ms, status] : session.display.shown) {
        // Paused exactly between the two keys.
        EXPECT_EQ(status.paused, ms >= 100 && ms < 400) << "at " << ms << " ms";
        if (status.paused) {
            pausedAt.push_back(status.sample);
        }
    }
    ASSERT_FALSE(pausedAt.empty());
    // Every paused status shows the same sample.
    EXPECT_EQ(std::count(pausedAt.begin(), pausedAt.end(), pausedAt.front()), static_cast<long>(pausedAt.size()))
        << "the time moved while paused";
    EXPECT_FALSE(session.display.last.paused);
    EXPECT_EQ(session.display.last.sample, SongTimeline(*songFromText(testSong)).totalSamples());
}

TEST(Loop, GoesOnFromTheStartPlaceAtTheEndUntilQuit)
{
    Session session;
    // Loops from entry 4 with channel 1 muted; q at 1000 ms stops it after more than two passes.
    session.settings.start = {4, 0};
    session.settings.loop = true;
    session.settings.mix = mixOf(0b1);
    session.type(1000, 'q');
    session.play();

    const auto pass = renderPart(*songFromText(testSong), mixOf(0b1), sampleOf({4, 0}));
    ASSERT_GT(session.heard().size(), 2 * pass.size());
    for (std::size_t i = 0; i < session.heard().size(); ++i) {
        // Each pass starts again at the start place, so sample i is the pass's sample at i modulo
        // its length.
        ASSERT_EQ(session.heard()[i], pass[i % pass.size()]) << "at sample " << i;
    }
    EXPECT_EQ(session.status, 0);
}

class Quit : public testing::TestWithParam<KeyPress> {};

TEST_P(Quit, EndsAtOnceWithStatus0)
{
    Session session;
    session.type(100, GetParam());
    session.play();
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.display.finishes, 1);
    // The session ended within 10 ms of the key.
    EXPECT_LE(session.platform.now, 110u);
    const auto whole = renderPart(*songFromText(testSong), mixOf(0), 0);
    // What was heard is a prefix of the whole render.
    EXPECT_EQ(session.heard(), slice(whole, 0, session.heard().size()));
}

INSTANTIATE_TEST_SUITE_P(Keys, Quit, testing::Values(KeyPress::text('q'), KeyPress::of(KeyPress::Kind::escape)),
                         [](const auto& info) { return std::string(info.param.is('q') ? "q" : "escape"); });

// --- The song edited while it plays.

// The song with another melody in pattern 1 and louder.
std::string editedSong(const std::string& order = "0 1 0 1 0 1")
{
    // Each replacement keeps the exact length of the text it replaces. If testSong lacks one, find
    // gives npos and replace throws std::out_of_range.
    std::string text = testSong;
    text.replace(text.find("04 | E-4 01 V30"), 15, "02 | G-4 01 V20");
    text.replace(text.find("volume 200"), 10, "volume 230");
    // The order can be shortened, as with "0 1" below.
    text.replace(text.find("order 0 1 0 1 0 1"), 17, "order " + order);
    return text;
}

// `heard` as the old song up to some point and the new one from a row on:
// that row's first sample, or -1 when it is not so.
long switchRow(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& oldSong,
               const std::vector<std::int16_t>& newSong)
{
    // Tries each row start of the new song as the place of the switch.
    for (std::size_t row = 0; row * rowSamples < newSong.size(); ++row) {
        const std::size_t from = row * rowSamples;
        // The new song's samples from this row to its end; they must form the tail of `heard`.
        const std::size_t tail = newSong.size() - from;
        if (tail > heard.size()) {
            continue;
        }
        // For example, with 100000 samples heard and a tail of 60000, the first 40000 must be the
        // old song's and the rest the new song's from that row.
        const std::size_t before = heard.size() - tail;
        if (before <= oldSong.size() && slice(heard, 0, before) == slice(oldSong, 0, before) &&
            slice(heard, before, heard.size()) == slice(newSong, from, newSong.size())) {
            return static_cast<long>(from);
        }
    }
    return -1;
}

// `heard` is the old song up to some sample and the new one from that very
// sample on, the two songs' samples lying at the same places: where `heard`
// leaves the old song (-1 when it is not so).
long switchSample(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& oldSong,
                  const std::vector<std::int16_t>& newSong)
{
    const std::size_t left = firstDifference(heard, oldSong);
    // The lengths must match and, from the first sample that differs from the old song, `heard`
    // must be the new song at the same indices.
    if (heard.size() != newSong.size() || slice(heard, left, heard.size()) != slice(newSong, left, newSong.size())) {
        return -1;
    }
    return static_cast<long>(left);
}

struct HeldCase {
    const char* name;
    std::uint32_t deviceHoldsMs;
};

class WatchExactly : public testing::TestWithParam<HeldCase> {};

TEST_P(WatchExactly, AnEditedSongGoesOnFromTheVerySampleThatWasToBeHeardWithTheMutesKept)
{
    Session session;
    // Channel 3 is muted, and the mute must carry over to the edited song.
    session.settings.mix = mixOf(0b100);
    session.stream.deviceHolds = samplesAt(GetParam().deviceHoldsMs);
    EditedSong edit(session.platform, 300, editedSong());
    session.settings.watched = &edit;
    session.play();

    const auto before = renderPart(*songFromText(testSong), mixOf(0b100), 0);
    const auto after = renderPart(*songFromText(editedSong()), mixOf(0b100), 0);
    // Same length as the new song's render, so nothing was repeated or skipped.
    ASSERT_EQ(session.heard().size(), after.size()) << "samples repeated or skipped";
    // Heard up to where the device had got when the edit was loaded; the
    // new song from the next sample on.
    const std::size_t from = samplesAt(edit.loadedAt) + session.stream.deviceHolds;
    EXPECT_EQ(slice(session.heard(), 0, from), slice(before, 0, from));
    EXPECT_EQ(slice(session.heard(), from, after.size()), slice(after, from, after.size()));
    // The renders differ after the switch, so the check above proves the edit is heard.
    EXPECT_NE(slice(after, from, after.size()), slice(before, from, after.size())) << "the edit is not heard";
    EXPECT_TRUE(session.display.last.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, WatchExactly,
                         testing::Values(HeldCase{"holdingNothing", 0}, HeldCase{"holding30Ms", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Watch, AnEditThatTakesLongToRenderLetsTheOldSongPlayOnAndThenTakesOverExactly)
{
    // Every instrument changed: the edited song renders from its start,
    // a few rows at a time while the clock moves on, the old song playing.
    Session session;
    // Set to 15 so rendering the edited song spans several turns of the player.
    session.platform.advancePerReading = 15;
    std::string changed = editedSong();
    // The gain change touches every instrument; the replacement keeps the 8 characters of the old
    // value.
    changed.replace(changed.find("gain=0.4"), 8, "gain=0.3");
    EditedSong edit(session.platform, 500, changed);
    session.settings.watched = &edit;
    session.play();

    const auto before = renderPart(*songFromText(testSong), mixOf(0), 0);
    const auto after = renderPart(*songFromText(changed), mixOf(0), 0);
    const long switched = switchSample(session.heard(), before, after);
    ASSERT_GE(switched, 0) << "not the old song and then the new one, sample for sample";
    // The switch comes later than 1323 samples after loading.
    EXPECT_GT(static_cast<std::uint64_t>(switched), samplesAt(edit.loadedAt) + samplesAt(30))
        << "the edited song took over before it could have been rendered over several turns";
    // The old song never stopped while the new one was being rendered.
    EXPECT_EQ(session.stream.ranDry, 0) << "the old song stopped while the new one was rendered";
}

TEST(Watch, AnEditWhilePausedIsHeardFromWherePlayingGoesOn)
{
    Session session;
    // Paused from 200 ms to 500 ms; the edit at 300 ms falls inside the pause.
    session.type(200, ' ');
    session.type(500, ' ');
    EditedSong edit(session.platform, 300, editedSong());
    session.settings.watched = &edit;
    session.play();

    const auto before = renderPart(*songFromText(testSong), mixOf(0), 0);
    const auto after = renderPart(*songFromText(editedSong()), mixOf(0), 0);
    const auto paused = std::find_if(session.display.shown.begin(), session.display.shown.end(),
                                     [](const auto& shown) { return shown.second.paused; });
    ASSERT_NE(paused, session.display.shown.end());
    // The sample shown while paused is where playing goes on, and so where the new song must
    // begin.
    const std::size_t from = paused->second.sample;
    ASSERT_EQ(session.heard().size(), after.size());
    EXPECT_EQ(slice(session.heard(), 0, from), slice(before, 0, from));
    EXPECT_EQ(slice(session.heard(), from, after.size()), slice(after, from, after.size()));
}

TEST(Watch, APlaceTheEditedSongNoLongerHasGoesToTheNearestThatItHas)
{
    Session session;
    // The edited order has only entries 0 and 1.
    EditedSong edit(session.platform, 600, editedSong("0 1"));
    session.settings.watched = &edit;
    session.play();

    // At 600 ms entry 3 plays; the edited song's last entry is 1.
    ASSERT_EQ(SongTimeline(*songFromText(testSong)).positionAt(samplesAt(600)).entry, 3u);
    const auto before = renderPart(*songFromText(testSong), mixOf(0), 0);
    const auto after = renderPart(*songFromText(editedSong("0 1")), mixOf(0), 0);
    // The switch must land at the first row of entry 1, the nearest entry the edited song has.
    EXPECT_EQ(switchRow(session.heard(), before, after), static_cast<long>(sampleOf({1, 0})));
}

TEST(Watch, ABrokenEditIsShownAndTheLastGoodSongPlaysOn)
{
    Session session;
    const std::string error = "song.txt:12:5: expected a note ('C-4', '===', '^^^' or '...'), got 'H-4'";
    // No text: the load reports this error instead of a song.
    EditedSong edit(session.platform, 300, "", error);
    session.settings.watched = &edit;
    session.play();

    // The old song plays on unchanged from start to end.
    EXPECT_EQ(session.heard(), renderPart(*songFromText(testSong), mixOf(0), 0));
    for (const auto& [ms, status] : session.display.shown) {
        // The error shows from the moment of loading and never before.
        EXPECT_EQ(status.message, ms >= edit.loadedAt ? error : "") << "at " << ms << " ms";
    }
    EXPECT_EQ(session.display.last.message, error);
}

// --- Stereo: each side heard is that side of the whole song rendered in
// stereo, through starts, mutes, jumps and edits; one channel plays the
// mono output.

const char* nameOf(Side side) { return side == Side::left ? "left" : side == Side::right ? "right" : "mono"; }

// Streams of 1 or 2 channels.
class Channels : public testing::TestWithParam<unsigned> {};

TEST_P(Channels, FromAPlaceWithMutesEachSideIsTheRendersFromThere)
{
    Session session(GetParam());
    // Starts at entry 2, row 4, with channel 2 muted.
    session.settings.start = {2, 4};
    session.settings.mix = mixOf(0b10);
    session.play(pannedSong);

    const auto song = songFromText(pannedSong);
    for (Side side : session.sides()) {
        // Each side heard must match that side of the panned song's render from the start place.
        EXPECT_EQ(session.heard(side), renderPart(*song, mixOf(0b10), sampleOf({2, 4}), 0, side)) << nameOf(side);
    }
    EXPECT_EQ(session.display.last.stereo, GetParam() == 2);
    // Neither channel count is a fallback, because the fake device has channels to spare.
    EXPECT_FALSE(session.display.last.monoFallback);
    if (GetParam() == 2) {
        // In stereo the two sides must differ, or the pan would not be heard.
        EXPECT_NE(session.heard(Side::left), session.heard(Side::right)) << "the pan is not heard";
    }
}

TEST_P(Channels, AJumpGoesOnWithTheSidesOfTheRenderFromTheNextEntry)
{
    Session session(GetParam());
    session.type(100, KeyPress::of(KeyPress::Kind::right));
    session.play(pannedSong);

    const auto song = songFromText(pannedSong);
    for (Side side : session.sides()) {
        // Each side must match its own render up to the jump and the render from entry 1 after it.
        const auto whole = renderPart(*song, mixOf(0), 0, 0, side);
        const auto next = renderPart(*song, mixOf(0), sampleOf({1, 0}), 0, side);
        const auto heard = session.heard(side);
        ASSERT_GT(heard.size(), next.size()) << nameOf(side);
        const std::size_t before = heard.size() - next.size();
        EXPECT_EQ(slice(heard, 0, before), slice(whole, 0, before)) << nameOf(side);
        EXPECT_EQ(slice(heard, before, heard.size()), next) << nameOf(side);
    }
}

TEST_P(Channels, ALiveMuteFadesIntoTheSidesOfTheMutedRender)
{
    Session session(GetParam());
    session.type(200, '1');
    session.play(pannedSong);

    const auto song = songFromText(pannedSong);
    // 8820 + 8820 + one row + one fade, after which each side must be the muted render.
    const std::size_t settled = samplesAt(200) + samplesAt(200) + rowSamples + ChannelMute::fadeLength;
    for (Side side : session.sides()) {
        const auto open = renderPart(*song, mixOf(0), 0, 0, side);
        const auto muted = renderPart(*song, mixOf(0b1), 0, 0, side);
        const auto heard = session.heard(side);
        ASSERT_EQ(heard.size(), open.size()) << nameOf(side);
        // No side may change before the key at 200 ms.
        EXPECT_GE(firstDifference(heard, open), samplesAt(200)) << nameOf(side);
        EXPECT_EQ(slice(heard, settled, heard.size()), slice(muted, settled, heard.size())) << nameOf(side);
    }
}

// The panned song with another melody in pattern 1, and channel 3 nearer
// the middle.
std::string pannedEdit()
{
    std::string text = pannedSong;
    // Same-length replacements, as with editedSong.
    text.replace(text.find("E-4 01 PE0"), 10, "E-4 01 PC0");
    text.replace(text.find("04 | E-4 01 V30"), 15, "04 | G-4 01 V20");
    return text;
}

TEST_P(Channels, AnEditedSongTakesOverWithItsSidesFromTheSampleHeardNext)
{
    Session session(GetParam());
    EditedSong edit(session.platform, 300, pannedEdit());
    session.settings.watched = &edit;
    session.play(pannedSong);

    // No samples are held by the device here, so the switch is expected right at the sample of
    // loading.
    const std::size_t from = samplesAt(edit.loadedAt);
    for (Side side : session.sides()) {
        const auto before = renderPart(*songFromText(pannedSong), mixOf(0), 0, 0, side);
        const auto after = renderPart(*songFromText(pannedEdit()), mixOf(0), 0, 0, side);
        const auto heard = session.heard(side);
        ASSERT_EQ(heard.size(), after.size()) << nameOf(side);
        EXPECT_EQ(slice(heard, 0, from), slice(before, 0, from)) << nameOf(side);
        EXPECT_EQ(slice(heard, from, heard.size()), slice(after, from, heard.size())) << nameOf(side);
        // Each side must differ after the switch, so the edit is heard in both.
        EXPECT_NE(slice(after, from, heard.size()), slice(before, from, heard.size())) << "the edit is not heard";
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Channels, testing::Values(1u, 2u),
                         [](const auto& info) { return info.param == 2 ? "stereo" : "mono"; });

// Opening the stream: two channels for stereo, one where the device has no
// more (said on standard error only without a status line), a silent
// stream of the channels asked for where there is no device.
struct StreamCase {
    const char* name;
    bool stereo;
    bool terminal;
    // The channels the fake device offers.
    unsigned deviceChannels;
    // False means there is no device to play on.
    bool soundStarts;
    unsigned channels;  // of the stream opened
    bool monoFallback;
    bool said;  // something on standard error
};

class OpenStream : public testing::TestWithParam<StreamCase> {};

TEST_P(OpenStream, GivesTheChannelsTheDeviceCanPlay)
{
    const StreamCase c = GetParam();
    FakePlatform platform;
    platform.deviceChannels = c.deviceChannels;
    platform.soundStarts = c.soundStarts;
    InteractivePlay play;
    play.stereo = c.stereo;
    play.terminal = c.terminal;
    PlaySettings settings;
    std::ostringstream errors;
    const auto stream = openPlayStream(platform, play, settings, errors);
    // A stream is returned even without a device.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels(), c.channels);
    EXPECT_EQ(settings.monoFallback, c.monoFallback);
    // Anything said goes to the given stream and is checked only for being there or not.
    EXPECT_EQ(!errors.str().empty(), c.said) << errors.str();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenStream,
    testing::Values(StreamCase{"stereo", true, true, 2, true, 2, false, false},
                    StreamCase{"mono", false, true, 2, true, 1, false, false},
                    StreamCase{"stereoOnAMonoDeviceShownInTheStatusLine", true, true, 1, true, 1, true, false},
                    StreamCase{"stereoOnAMonoDeviceSaidWithoutATerminal", true, false, 1, true, 1, true, true},
                    StreamCase{"noDevice", true, true, 2, false, 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
