// Every instrument of the library: a song text of its own whose instrument
// 1 is written out in full, with a heading line and a demo of at least
// three notes; each note of the demo, played alone at full volume, peaks
// between -30 and -1 dBFS, never wraps, and falls silent within the time
// its envelopes allow after the note-off.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "library_files.h"
#include "library_render.h"
#include "song/song_text.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t rowSamples = 5508;  // at tempo 120
constexpr int holdRows = 8;  // the note-off comes after about a second

// How many samples after its start a node's output is 0 at the latest, for a
// note released at `releasedAt` (samples from its start); `never` when its
// envelopes allow it to sound on for ever.
std::uint64_t silentAfter(const Instrument* node, std::uint64_t releasedAt);

std::uint64_t silentAfterInput(const Instrument* node, int input, std::uint64_t releasedAt)
{
    const Instrument* child = node->inputs[static_cast<std::size_t>(input)];
    return child == nullptr ? never : silentAfter(child, releasedAt);
}

std::uint64_t adsrEnd(const Instrument_ADSR& adsr, std::uint64_t releasedAt)
{
    if (adsr.sustain <= 0.0f) {
        // Silent once the decay is over, if there is one.
        return adsr.decay == 0 ? never : std::uint64_t{adsr.attack} + adsr.decay + 1;
    }
    const std::uint64_t releaseStart = adsr.gateLength != 0 ? std::min<std::uint64_t>(releasedAt, adsr.gateLength)
                                                            : releasedAt;
    // Past the attack the level falls by at least sustain/release a sample.
    const double fall = std::ceil(adsr.release / std::min(1.0, static_cast<double>(adsr.sustain)));
    return std::max<std::uint64_t>(releaseStart, adsr.attack) + static_cast<std::uint64_t>(fall) + 1;
}

std::uint64_t interpEnd(const Instrument_Interp& interp)
{
    const std::uint64_t segment = std::max<std::uint32_t>(1, interp.duration / 15);
    const auto& p = interp.points;
    if (p[15] > 0.0f) {
        const double step = (static_cast<double>(p[15]) - p[14]) / static_cast<double>(segment);
        return step < 0 ? 15 * segment + static_cast<std::uint64_t>(std::ceil(p[15] / -step)) + 1 : never;
    }
    int first = 15;  // the first point of the run of zeros that ends the curve
    while (first > 0 && p[static_cast<std::size_t>(first - 1)] <= 0.0f) {
        first -= 1;
    }
    return static_cast<std::uint64_t>(first) * segment + 1;
}

std::uint64_t silentAfter(const Instrument* node, std::uint64_t releasedAt)
{
    if (const auto* adsr = dynamic_cast<const Instrument_ADSR*>(node)) {
        return std::min(adsrEnd(*adsr, releasedAt), silentAfterInput(node, 0, releasedAt));
    }
    if (const auto* interp = dynamic_cast<const Instrument_Interp*>(node)) {
        return std::min(interpEnd(*interp), silentAfterInput(node, 0, releasedAt));
    }
    if (const auto* sum = dynamic_cast<const Instrument_Sum*>(node)) {
        std::uint64_t latest = 0;
        for (int i = 0; i < 4; ++i) {
            if (sum->gain != 0.0f && node->inputs[static_cast<std::size_t>(i)] != nullptr) {
                latest = std::max(latest, silentAfterInput(node, i, releasedAt));
            }
        }
        return latest;
    }
    if (const auto* amplify = dynamic_cast<const Instrument_Amplify*>(node)) {
        return amplify->gain == 0.0f ? 0 : silentAfterInput(node, 0, releasedAt);
    }
    if (const auto* osc = dynamic_cast<const Instrument_Osc*>(node)) {
        const bool silent = std::all_of(osc->harmonics.begin(), osc->harmonics.end(), [](float h) { return h == 0; });
        return silent ? 0 : silentAfterInput(node, 0, releasedAt);
    }
    if (const auto* noise = dynamic_cast<const Instrument_Noise*>(node)) {
        return noise->amplitude == 0.0f ? 0 : silentAfterInput(node, 0, releasedAt);
    }
    return silentAfterInput(node, 0, releasedAt);  // pitch: its ratio times input 0
}

// The notes the demo plays with instrument 1.
std::set<int> demoNotes(const Song& song)
{
    std::set<int> notes;
    for (const auto& pattern : song.patterns) {
        for (const auto& track : pattern->tracks) {
            for (const PatternCell& cell : track) {
                if (cell.note > 2 && cell.instrumentNumber == 1) {
                    notes.insert(cell.note);
                }
            }
        }
    }
    return notes;
}

// The instrument alone: one note, released after holdRows rows.
std::string singleNoteSong(const NodeRecord& instrument, int note, int rows)
{
    std::ostringstream text;
    text << "instrument 1 = " << writeNodeText(instrument) << "\npattern 0 rows=" << rows << "\n00 | "
         << noteText(static_cast<std::uint8_t>(note)) << " 01\n"
         << holdRows << " | ===\ntempo 120\nvolume 255\norder 0\n";
    return text.str();
}

class LibraryInstrument : public ::testing::TestWithParam<std::string> {};

TEST_P(LibraryInstrument, IsASongTextWithAHeadingAndADemo)
{
    const std::string name = GetParam();
    const std::string text = library_files::text("instruments", name);
    const std::set<std::string> kinds{"drums", "bass", "lead", "pluck", "pad", "keys", "fx"};
    EXPECT_TRUE(kinds.count(library_files::headingKind(text, name)) == 1)
        << name << ": the first line is not '# " << name << " (KIND): what it is'";

    // Written out in full: it loads without a library.
    LoadedSong loaded;
    std::string error;
    ASSERT_TRUE(loadSongFile(library_files::path("instruments", name), loaded, error)) << error;
    ASSERT_EQ(loaded.records.instruments.size(), 1u) << name;
    ASSERT_NE(loaded.records.instruments[0], nullptr) << name;
    EXPECT_GE(demoNotes(*loaded.song).size(), 3u) << name << ": the demo plays fewer than three notes";
    EXPECT_TRUE(checkPlayable(loaded, error)) << error;
}

TEST_P(LibraryInstrument, EachNoteSoundsWithinItsLevelsAndEnds)
{
    const std::string name = GetParam();
    LoadedSong loaded;
    std::string error;
    ASSERT_TRUE(loadSongFile(library_files::path("instruments", name), loaded, error)) << error;
    const Instrument* root = loaded.song->instruments[0].get();
    const std::uint64_t releasedAt = holdRows * std::uint64_t{rowSamples};
    const std::uint64_t end = silentAfter(root, releasedAt);
    ASSERT_NE(end, never) << name << ": its envelopes let it sound for ever";
    const int rows = static_cast<int>(std::max<std::uint64_t>(end / rowSamples, holdRows) + 4);
    ASSERT_LE(rows, 255) << name << ": sounds longer than a pattern can show";

    for (int note : demoNotes(*loaded.song)) {
        const std::string what = name + " at " + noteText(static_cast<std::uint8_t>(note));
        LoadedSong single;
        ASSERT_TRUE(loadSongBytes(what, [&] {
            const std::string songText = singleNoteSong(*loaded.records.instruments[0], note, rows);
            return std::vector<std::uint8_t>(songText.begin(), songText.end());
        }(), SongForm::text, single, error)) << error;
        const library_render::Rendered rendered = library_render::render(*single.song);
        EXPECT_EQ(rendered.wrapped, 0u) << what;
        const double peakDb = 20.0 * std::log10(std::max(rendered.peak, 1) / 32768.0);
        EXPECT_LE(peakDb, -1.0) << what << ": too loud";
        EXPECT_GE(peakDb, -30.0) << what << ": (nearly) silent";
        // Silent from `end` on (a few samples' grace for rounding).
        for (std::size_t i = end + 16; i < rendered.pcm.size(); ++i) {
            ASSERT_EQ(rendered.pcm[i], 0) << what << ": still sounds at sample " << i << ", expected silence from "
                                          << end;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryInstrument, ::testing::ValuesIn(library_files::names("instruments")),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(LibraryInstruments, CoverEveryFamily)
{
    std::set<std::string> kinds;
    for (const std::string& name : library_files::names("instruments")) {
        const std::string text = library_files::text("instruments", name);
        const std::string kind = library_files::headingKind(text, library_files::headingName(text));
        if (!kind.empty()) {
            kinds.insert(kind);
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"bass", "drums", "fx", "keys", "lead", "pad", "pluck"}));
}

}  // namespace
