// The entry point of both programs, driven through the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "player/memory_budget.h"
#include "player/player.h"
#include "player/wav_image.h"
#include "sequencer/sequencer.h"
#include "support/recorded_lines.h"
#include "test_songs.h"

namespace {

enum class Build { verbose, quiet };

const char* nameOf(Build build) { return build == Build::verbose ? "verbose" : "quiet"; }

// Tempo 1000 gives 110 samples per tick: short rows keep long songs cheap.
constexpr int fastTempo = 1000;
constexpr std::size_t fastRowSamples = 6 * 110;

// One run of a program, with standard output and error captured.
struct PlayerRun {
    FakePlatform platform;
    std::string console;
    std::string errors;
    int status = -1;
    bool reportSilentPlayback = false;

    void play(const std::vector<std::uint8_t>& block, Build build)
    {
        PlayerSettings settings = build == Build::verbose ? verbosePlayerSettings() : quietPlayerSettings();
        settings.reportSilentPlayback = reportSilentPlayback;
        // The lines each build writes, on the outputs it writes them to.
        RecordedLines out;
        RecordedLines err;
        if (settings.console != nullptr) {
            settings.console = &out;
        }
        if (settings.errors != nullptr) {
            settings.errors = &err;
        }
        status = playSongBlock(block.data(), static_cast<std::uint32_t>(block.size()), platform, settings);
        console = out.text;
        errors = err.text;
    }

    std::vector<std::string> consoleLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(console);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    long count(const std::string& event) const
    {
        return std::count(platform.events.begin(), platform.events.end(), event);
    }

    // Escape queries made before the first pause of the wait.
    long queriesBeforeWait() const
    {
        const auto firstPause = std::find_if(platform.events.begin(), platform.events.end(),
                                             [](const std::string& e) { return e.rfind("pause", 0) == 0; });
        return std::count(platform.events.begin(), firstPause, "escape?");
    }
};

// How many whole rows of `image` hold the song's samples, checking that
// they match the full render and that everything after them is silence.
std::size_t rowsWritten(const std::vector<std::uint8_t>& image, const std::vector<std::int16_t>& whole,
                        std::size_t rowSamples)
{
    const std::vector<std::int16_t> samples = FakePlatform::samplesOf(image);
    EXPECT_EQ(samples.size(), whole.size());
    std::size_t rows = 0;
    while ((rows + 1) * rowSamples <= samples.size() &&
           std::any_of(samples.begin() + static_cast<long>(rows * rowSamples),
                       samples.begin() + static_cast<long>((rows + 1) * rowSamples), [](auto s) { return s != 0; })) {
        ++rows;
    }
    const auto end = static_cast<long>(rows * rowSamples);
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + end, whole.begin())) << "rendered rows differ";
    EXPECT_TRUE(std::all_of(samples.begin() + end, samples.end(), [](auto s) { return s == 0; }))
        << "unrendered part is not silent";
    return rows;
}

// --- The lead, and what follows it.

struct LeadCase {
    Build build;
    int songRows;
    std::size_t leadRows;  // rows in the image when playback starts
    long renderAheadQueries;  // Escape looks before the wait
};

void PrintTo(const LeadCase& c, std::ostream* out)
{
    *out << nameOf(c.build) << " build, " << c.songRows << " rows";
}

class Lead : public testing::TestWithParam<LeadCase> {};

TEST_P(Lead, RendersTheLeadThenPlaysAndRendersTheRestWithoutLookingAtEscapeBefore)
{
    const LeadCase c = GetParam();
    const auto block = heldToneSong(c.songRows, fastTempo);
    const auto whole = renderWhole(block);
    PlayerRun run;
    run.play(block, c.build);

    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.platform.events.empty());
    EXPECT_EQ(run.platform.events.front(), "start") << "Escape looked at during the lead";
    EXPECT_EQ(rowsWritten(run.platform.imageAtStart, whole, fastRowSamples), c.leadRows);
    EXPECT_EQ(run.queriesBeforeWait(), c.renderAheadQueries);
    EXPECT_EQ(FakePlatform::samplesOf(run.platform.imageAtStop), whole);
    EXPECT_EQ(run.count("stop"), 1);
    // What the sound may read, published as rendered: the lead at the start,
    // one row more at each look at Escape while rendering ahead, and the
    // whole song by the end.
    EXPECT_EQ(run.platform.renderedAtStart, c.leadRows * fastRowSamples);
    ASSERT_GE(run.platform.renderedAtQueries.size(), static_cast<std::size_t>(c.renderAheadQueries));
    for (std::size_t q = 0; q < static_cast<std::size_t>(c.renderAheadQueries); ++q) {
        EXPECT_EQ(run.platform.renderedAtQueries[q], (c.leadRows + q + 1) * fastRowSamples) << "look " << q;
    }
    EXPECT_EQ(run.platform.renderedAtStop, whole.size());
    EXPECT_EQ(run.platform.events.back(), "stop");
}

INSTANTIATE_TEST_SUITE_P(
    Player, Lead,
    testing::Values(LeadCase{Build::verbose, 205, 200, 4},  // one look per row that has a successor
                    LeadCase{Build::verbose, 201, 200, 0},  // the one row left is the last
                    LeadCase{Build::verbose, 150, 150, 0},  // whole song in the lead: straight to the wait
                    LeadCase{Build::quiet, 25, 10, 14},
                    LeadCase{Build::quiet, 10, 10, 0},
                    LeadCase{Build::quiet, 3, 3, 0}),
    [](const auto& info) { return std::string(nameOf(info.param.build)) + std::to_string(info.param.songRows); });

// --- A system playback that reads the image by itself.

// Plays the image as a system's own playback does: at the pace of the
// sound, reading `readAhead` samples ahead of it, whatever the image holds
// by then. The clock moves as the program renders (`renderMilliseconds` per
// rendered sample: a render slower or faster than the sound) and as it
// pauses; every look at the clock, at Escape or a pause counts the samples
// the sound has read unrendered.
class ImageReadingPlayback final : public PlaybackPlatform {
public:
    ImageReadingPlayback(const std::atomic<std::uint32_t>& rendered, std::uint32_t sampleCount,
                         double renderMilliseconds, std::uint32_t readAhead)
        : rendered_(rendered), sampleCount_(sampleCount), renderMilliseconds_(renderMilliseconds)
    {
        readAheadSamples = readAhead;
    }

    bool startPlayback(const std::uint8_t*, std::size_t, const std::atomic<std::uint32_t>&) override
    {
        startedAt_ = now();
        renderedAtStart = rendered_.load();
        playing_ = true;
        return true;
    }
    void stopPlayback() override { playing_ = false; }
    std::uint32_t milliseconds() override
    {
        listen();
        return now();
    }
    void pause(std::uint32_t ms) override
    {
        listen();
        paused_ += ms;
        listen();
    }
    bool escapePressed() override
    {
        listen();
        return false;
    }

    std::uint32_t renderedAtStart = 0;
    // The most samples the sound read ahead of the rendering.
    std::uint32_t mostUnrendered = 0;

private:
    std::uint32_t now() const
    {
        return paused_ + static_cast<std::uint32_t>(rendered_.load() * renderMilliseconds_);
    }
    void listen()
    {
        if (!playing_) {
            return;
        }
        const auto read = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{now() - startedAt_} * 44100 / 1000 + readAheadSamples, sampleCount_));
        const std::uint32_t rendered = rendered_.load();
        mostUnrendered = std::max(mostUnrendered, read > rendered ? read - rendered : 0);
    }

    const std::atomic<std::uint32_t>& rendered_;
    std::uint32_t sampleCount_;
    double renderMilliseconds_;
    std::uint32_t paused_ = 0;
    std::uint32_t startedAt_ = 0;
    bool playing_ = false;
};

struct PaceCase {
    Build build;
    double renderPace;       // rendering time over playing time
    std::uint32_t readAhead; // samples the sound reads ahead of what it plays
    bool leadKept;           // the design's lead or the read-ahead's rows, no more
};

void PrintTo(const PaceCase& c, std::ostream* out)
{
    *out << nameOf(c.build) << " build, rendering at " << c.renderPace << " x the sound's time, the sound reading "
         << c.readAhead << " samples ahead";
}

class RenderPace : public testing::TestWithParam<PaceCase> {};

TEST_P(RenderPace, TheSoundNeverReachesUnrenderedRows)
{
    const PaceCase c = GetParam();
    // 1000 rows: a pattern of 250 played four times.
    const auto song = songOf(blockFromText("instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n"
                                           "pattern 0 rows=250\n00 | A-4 01\n"
                                           "tempo 1000\nvolume 255\norder 0 0 0 0\n"));
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    WavImage image(output.sampleCount);
    ImageReadingPlayback playback(image.rendered(), output.sampleCount, c.renderPace * 1000.0 / 44100.0,
                                  c.readAhead);
    PlayerSettings settings = c.build == Build::verbose ? verbosePlayerSettings() : quietPlayerSettings();
    settings.console = nullptr;
    settings.errors = nullptr;
    playStartedSong(sequencer, output, image, playback, settings);

    // A row of silence at most: the pace is measured in whole milliseconds.
    EXPECT_LE(playback.mostUnrendered, fastRowSamples);
    const std::size_t aheadRows = c.readAhead / fastRowSamples + 1;
    const std::size_t lead = std::max<std::size_t>(settings.leadRows, aheadRows) * fastRowSamples;
    if (c.leadKept) {
        EXPECT_EQ(playback.renderedAtStart, lead);
    } else {
        EXPECT_GT(playback.renderedAtStart, lead);
    }
}

INSTANTIATE_TEST_SUITE_P(Player, RenderPace,
                         testing::Values(PaceCase{Build::verbose, 0.5, 0, true}, PaceCase{Build::quiet, 0.5, 0, true},
                                         PaceCase{Build::verbose, 0.95, 0, true},
                                         PaceCase{Build::verbose, 1.5, 0, false},
                                         PaceCase{Build::quiet, 1.5, 0, false}, PaceCase{Build::quiet, 10.0, 0, false},
                                         // A system that queues a second of the image as it starts: the
                                         // quiet build's ten rows are less than that.
                                         PaceCase{Build::quiet, 0.01, 44100, true},
                                         PaceCase{Build::quiet, 0.5, 44100, true},
                                         PaceCase{Build::verbose, 0.5, 44100, true},
                                         PaceCase{Build::quiet, 1.5, 44100, false}),
                         [](const auto& info) {
                             return std::string(nameOf(info.param.build)) + "At" +
                                    std::to_string(static_cast<int>(info.param.renderPace * 100)) + "ReadingAhead" +
                                    std::to_string(info.param.readAhead);
                         });

// --- Escape.

TEST(PlayerEscape, IsSeenAfterTheFirstRenderAheadRowAndSkipsTheRest)
{
    for (const auto& [build, lead] : {std::pair{Build::verbose, 200u}, std::pair{Build::quiet, 10u}}) {
        SCOPED_TRACE(nameOf(build));
        const auto block = heldToneSong(240, fastTempo);
        PlayerRun run;
        run.platform.escapeOnQuery = {1};
        run.play(block, build);

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.platform.events, (std::vector<std::string>{"start", "escape?", "stop"}));
        EXPECT_EQ(rowsWritten(run.platform.imageAtStop, renderWhole(block), fastRowSamples), lead + 1);
    }
}

TEST(PlayerEscape, EndsTheWaitAfterAPauseAndIsFollowedByPlaybackEnded)
{
    // 20 rows at tempo 125: 105840 samples, all in the lead.
    PlayerRun run;
    run.platform.escapeOnQuery = {2};
    run.play(heldToneSong(20, 125), Build::verbose);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.platform.events,
              (std::vector<std::string>{"start", "pause 50", "escape?", "pause 50", "escape?", "stop"}));
    EXPECT_EQ(run.platform.stoppedAt - run.platform.startedAt, 100u);
    EXPECT_EQ(run.consoleLines(),
              (std::vector<std::string>{"Rendered: 0 %", "Rendered: 5 %", "Rendered: 10 %", "Rendered: 15 %",
                                        "Rendered: 20 %", "Rendered: 25 %", "Rendered: 30 %", "Rendered: 35 %",
                                        "Rendered: 40 %", "Rendered: 45 %", "Rendered: 50 %", "Rendered: 55 %",
                                        "Rendered: 60 %", "Rendered: 65 %", "Rendered: 70 %", "Rendered: 75 %",
                                        "Rendered: 80 %", "Rendered: 85 %", "Rendered: 90 %", "Rendered: 95 %",
                                        "Playing: 2 %", "Playing: 4 %", "Playback ended."}));
}

// --- The wait's end, to the millisecond: the clock moves 1 ms per pause.

struct WaitCase {
    Build build;
    int rows;
    int tempo;
    std::uint32_t clockAtStart;
    std::uint32_t endsAfter;  // ms from start to stop
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
    *out << nameOf(c.build) << " build, " << c.rows << " rows at tempo " << c.tempo << ", clock from "
         << c.clockAtStart;
}

class WaitEnd : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitEnd, EndsOnTheFirstMillisecondThatPassesTheBuildsTest)
{
    const WaitCase c = GetParam();
    PlayerRun run;
    run.platform.now = c.clockAtStart;
    run.platform.pauseAdvance = 1;
    run.play(heldToneSong(c.rows, c.tempo), c.build);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(run.platform.stoppedAt - run.platform.startedAt), c.endsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Player, WaitEnd,
    testing::Values(
        // n = 44100 (one second): floor(e x 44.1) > 44100 first at 1001;
        // e x 44100 > 44100 x 1001 first at 1002.
        WaitCase{Build::verbose, 10, 150, 0, 1001}, WaitCase{Build::quiet, 10, 150, 0, 1002},
        // n = 5292: 120 ms gives exactly 5292, not more.
        WaitCase{Build::verbose, 1, 125, 0, 121}, WaitCase{Build::quiet, 1, 125, 0, 122},
        // The clock wraps during the wait.
        WaitCase{Build::verbose, 10, 150, 0xFFFFFF00u, 1001}, WaitCase{Build::quiet, 10, 150, 0xFFFFFFFFu, 1002}),
    [](const auto& info) {
        return std::string(nameOf(info.param.build)) + "Rows" + std::to_string(info.param.rows) +
               (info.param.clockAtStart != 0 ? "Wrapping" : "");
    });

// --- Console output.

TEST(PlayerConsole, ShortSongShowsPlayingAbove100)
{
    // One row at tempo 125 is 5292 samples (120 ms); polls at 50, 100, 150.
    PlayerRun run;
    run.play(heldToneSong(1, 125), Build::verbose);
    EXPECT_EQ(run.consoleLines(), (std::vector<std::string>{"Rendered: 0 %", "Playing: 41 %", "Playing: 83 %",
                                                            "Playing: 125 %", "Playback ended."}));
    EXPECT_EQ(run.errors, "");
}

TEST(PlayerConsole, RenderedLinesComeFirstThenRisingPlayingLinesThenTheEnd)
{
    PlayerRun run;
    run.play(heldToneSong(205, fastTempo), Build::verbose);
    const auto lines = run.consoleLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Playback ended.");
    const auto firstPlaying = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& l) { return l.rfind("Playing: ", 0) == 0; });
    ASSERT_NE(firstPlaying, lines.end());
    int previous = -1;
    for (auto line = lines.begin(); line != firstPlaying; ++line) {
        ASSERT_EQ(line->rfind("Rendered: ", 0), 0u) << *line;
        const int percent = std::stoi(line->substr(10));
        EXPECT_GT(percent, previous);
        EXPECT_LT(percent, 100);
        previous = percent;
    }
    previous = -1;
    for (auto line = firstPlaying; line + 1 != lines.end(); ++line) {
        ASSERT_EQ(line->rfind("Playing: ", 0), 0u) << *line;
        ASSERT_EQ(line->substr(line->size() - 2), " %");
        const int percent = std::stoi(line->substr(9));
        EXPECT_GT(percent, previous);
        previous = percent;
    }
    EXPECT_GE(previous, 100);
}

TEST(PlayerConsole, QuietBuildPrintsNothing)
{
    PlayerRun run;
    run.platform.escapeOnQuery = {3};
    run.play(heldToneSong(30, fastTempo), Build::quiet);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.errors, "");
}

// --- The WAV image.

TEST(PlayerImage, HeaderDescribesTheWholeSong)
{
    // {rows, tempo, n}
    for (const auto& [rows, tempo, n] : {std::tuple{1, 125, 5292u}, std::tuple{10, 150, 44100u},
                                         std::tuple{205, fastTempo, 135300u}}) {
        SCOPED_TRACE(n);
        PlayerRun run;
        run.play(heldToneSong(rows, tempo), Build::quiet);
        const auto& image = run.platform.imageAtStart;
        ASSERT_EQ(image.size(), 2 * n + 44);
        auto u32At = [&image](std::size_t at) {
            return static_cast<std::uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                              static_cast<std::uint32_t>(image[at + 3]) << 24);
        };
        EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
        EXPECT_EQ(u32At(4), 2 * n + 36);
        EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u32At(24), 44100u);
        EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
        EXPECT_EQ(u32At(40), 2 * n);
    }
}

// --- Songs that cannot be played, and no sound.

TEST(PlayerRefusal, RefusedSongIsOneLineOnErrorAndStatus1)
{
    auto cutShort = heldToneSong(4, 125);
    cutShort.pop_back();
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> songs = {
        {"cut short", cutShort},
        {"tempo 0", blockFromText("pattern 0 rows=1\ntempo 0\nvolume 80\norder 0\n")},
        {"order beyond the patterns", blockFromText("pattern 0 rows=1\ntempo 100\nvolume 80\norder 0 1\n")},
        {"empty pattern played", blockFromText("pattern 0 rows=0\ntempo 100\nvolume 80\norder 0\n")},
    };
    for (const auto& [name, block] : songs) {
        SCOPED_TRACE(name);
        PlayerRun verbose;
        verbose.play(block, Build::verbose);
        EXPECT_EQ(verbose.status, 1);
        EXPECT_EQ(verbose.console, "");
        EXPECT_EQ(std::count(verbose.errors.begin(), verbose.errors.end(), '\n'), 1) << verbose.errors;
        EXPECT_TRUE(verbose.platform.events.empty());

        PlayerRun quiet;
        quiet.play(block, Build::quiet);
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.console + quiet.errors, "");
        EXPECT_TRUE(quiet.platform.events.empty());
    }
}

TEST(PlayerRefusal, SongLargerThanTheMemoryThereIsIsRefusedBeforeAnythingIsAllocated)
{
    // 10 rows at tempo 150: 44100 samples, 8 bytes each and the header, and
    // the instrument's copies.
    const auto block = heldToneSong(10, 150);
    const RenderMemoryNeed need = renderMemoryNeed(*songOf(block));
    EXPECT_EQ(need.samples, 8u * 44100u + 44u);
    PlayerRun tooLittle;
    tooLittle.platform.memory = need.total() - 1;
    tooLittle.play(block, Build::verbose);
    EXPECT_EQ(tooLittle.status, 1);
    EXPECT_EQ(tooLittle.console, "");
    EXPECT_EQ(tooLittle.errors, "song refused: " + memoryShortage(need, need.total() - 1) + "\n");
    EXPECT_TRUE(tooLittle.platform.events.empty());

    PlayerRun enough;
    enough.platform.memory = need.total();
    enough.play(block, Build::verbose);
    EXPECT_EQ(enough.status, 0);
    EXPECT_EQ(enough.errors, "");
}

TEST(PlayerRefusal, SongOfEnormousInstrumentsIsRefusedInOneLine)
{
    // A few rows, but every channel plays a sum of 10000 oscillators with
    // every harmonic: over a gigabyte of copies and working memory (the
    // phase bank alone holds some 14 kB per oscillator and channel at this
    // tempo), which a machine of 1 GB cannot give.
    const auto block = enormousInstrumentSong(10000);
    const RenderMemoryNeed need = renderMemoryNeed(*songOf(block));
    EXPECT_LT(need.samples, 1000000u);
    EXPECT_GT(need.instruments, 2000000000u);
    PlayerRun run;
    run.platform.memory = 1000000000;
    run.play(block, Build::verbose);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("for its instruments), but only 1.00 GB can be had"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.platform.events.empty());
}

TEST(PlayerMemory, NeedIsEightBytesPerSampleTwentyInStereoAndTheHeaderAndIsShownInUnitsPeopleRead)
{
    EXPECT_EQ(sampleMemoryNeed(0), 44u);
    // Three 255-row patterns at tempo 1: 506,047,500 samples.
    EXPECT_EQ(sampleMemoryNeed(506047500), 4048380044u);
    // The stereo sides' float mixes and 16-bit buffers besides.
    EXPECT_EQ(sampleMemoryNeed(506047500, true), 10120950044u);
    EXPECT_EQ(memoryShortage({10120950044u, 0, bytesPerSample(true)}, 2000000000u),
              "the song needs 10.12 GB of memory to render (20 bytes per sample), but only 2.00 GB can be had");
    EXPECT_EQ(byteCountText(999), "1 kB");
    EXPECT_EQ(byteCountText(1000000), "1.0 MB");
    EXPECT_EQ(byteCountText(4048380044u), "4.05 GB");
    EXPECT_EQ(memoryShortage({100, 0}, 100), "");
    EXPECT_EQ(memoryShortage({4048380044u, 0}, 2000000000u),
              "the song needs 4.05 GB of memory to render (8 bytes per sample), but only 2.00 GB can be had");
    EXPECT_EQ(memoryShortage({400, 2000000000u}, 2000000000u),
              "the song needs 2.00 GB of memory to render (8 bytes per sample and 2.00 GB for its instruments), "
              "but only 2.00 GB can be had");
}

TEST(PlayerMemory, InstrumentsNeedGrowsWithTheTreesTheChannelsPlayAndTheirRetriggers)
{
    // Not an exact figure (that would restate the estimate), but how it
    // must move: nothing without instruments, more for a larger tree, for
    // more channels playing it, and for retriggers that keep copies.
    const auto need = [](const std::string& instrument, const std::string& rows) {
        return renderMemoryNeed(*songOf(blockFromText(instrument + "pattern 0 rows=4\n" + rows +
                                                      "tempo 125\nvolume 80\norder 0\n")))
            .instruments;
    };
    const std::string small = "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n";
    const std::string large = "instrument 1 = sum gain=1 { 0: osc sine freq=440 h1=1 h2=1 { 1: pitch } "
                              "1: osc saw freq=220 h1=1 { 1: pitch } 2: noise amplitude=1 }\n";
    const std::string oneChannel = "00 | A-4 01\n";
    const std::string twoChannels = "00 | A-4 01 | C-4 01\n";
    const std::string retriggered = "00 | A-4 01 Q01 | C-4 01\n";
    EXPECT_EQ(need("", oneChannel), 0u);
    EXPECT_GT(need(small, oneChannel), 0u);
    EXPECT_GT(need(large, oneChannel), need(small, oneChannel));
    EXPECT_GT(need(large, twoChannels), need(large, oneChannel));
    EXPECT_GT(need(large, retriggered), need(large, twoChannels));
}

TEST(PlayerNoSound, GoesOnForTheSongsLengthAndSaysSoOnlyWhenAsked)
{
    for (const bool report : {false, true}) {
        SCOPED_TRACE(report);
        PlayerRun run;
        run.platform.soundStarts = false;
        run.reportSilentPlayback = report;
        run.play(heldToneSong(10, 150), Build::verbose);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.platform.stoppedAt - run.platform.startedAt, 1050u);
        EXPECT_EQ(run.errors.empty(), !report) << run.errors;
    }
}

}  // namespace
