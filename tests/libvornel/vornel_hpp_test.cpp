// The C++ face (vornel/vornel.hpp): the handle owns one song, moves it and
// closes it once; spans render what the C calls render; failures throw
// with the C library's status.

#include "vornel/vornel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "support/block_from_text.h"
#include "support/three_patterns.h"

// Copying is ruled out at compile time, so only one Song can hold a given handle, and moving must
// not throw.
static_assert(!std::is_copy_constructible_v<vornel::Song> && !std::is_copy_assignable_v<vornel::Song>);
static_assert(std::is_nothrow_move_constructible_v<vornel::Song> && std::is_nothrow_move_assignable_v<vornel::Song>);

namespace {

// The whole song through the C calls, 16-bit and float.
template <class Sample, class Render>
std::vector<Sample> renderWithC(const std::vector<std::uint8_t>& block, Render render)
{
    // The song opens with no further arguments, the vector is sized by vornel_length, and the
    // render must report that it filled all of it.
    vornel_song* song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
    std::vector<Sample> samples(vornel_length(song));
    EXPECT_EQ(render(song, samples.data(), samples.size()), static_cast<ptrdiff_t>(samples.size()));
    vornel_close(song);
    return samples;
}

// Renders in pieces of 1000 samples until render returns 0, appending only the count reported, so
// a short last piece adds none of the array's leftover samples.
template <class Sample>
std::vector<Sample> renderWithSpans(vornel::Song& song)
{
    std::vector<Sample> samples;
    std::array<Sample, 1000> piece{};
    while (const std::size_t got = song.render(std::span<Sample>(piece))) {
        samples.insert(samples.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return samples;
}

}  // namespace

TEST(VornelCpp, SpansRenderWhatTheCCallsRender)
{
    const auto block = blockFromText(threePatterns);
    vornel::Song song(block.data(), block.size());
    EXPECT_EQ(song.warning(), "");
    EXPECT_EQ(renderWithSpans<std::int16_t>(song), renderWithC<std::int16_t>(block, vornel_render));
    // Once the whole song is rendered, the order position equals orderLength, so seek(0, 0) is
    // needed to rewind before the float render is compared.
    EXPECT_EQ(song.position().order, song.orderLength());
    song.seek(0, 0);
    EXPECT_EQ(renderWithSpans<float>(song), renderWithC<float>(block, vornel_render_float));
    EXPECT_EQ(song.lengthRows(), 12u);
    EXPECT_EQ(song.orderRows(1), 3u);
    EXPECT_STREQ(vornel::version(), VORNEL_VERSION_STRING);
}

TEST(VornelCpp, TheHandleMovesAndClosesOnce)
{
    const auto block = blockFromText(threePatterns);
    vornel::Song first{std::span<const std::uint8_t>(block)};
    // The raw handle is kept so each move can be checked to pass on the same pointer rather than
    // open another song.
    const vornel_song* handle = first.get();
    vornel::Song second(std::move(first));
    EXPECT_EQ(second.get(), handle);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): what a move leaves
    vornel::Song third(block.data(), block.size());
    third = std::move(second);  // closes third's own song
    EXPECT_EQ(third.get(), handle);
    // A song moved from refuses every call that needs a song.
    std::array<std::int16_t, 4> samples{};
    try {
        first.render(std::span<std::int16_t>(samples));  // NOLINT(bugprone-use-after-move)
        ADD_FAILURE() << "a moved-from song rendered";
    } catch (const vornel::Error& error) {
        EXPECT_EQ(error.status(), VORNEL_ERROR_ARGUMENT);
    }
}

TEST(VornelCpp, ARefusedSongOrAWrongCallThrowsWithItsStatus)
{
    const auto block = blockFromText(threePatterns);
    // The song text itself, not the block built from it, goes to the constructor: it must be
    // refused as unreadable, with a message that names song text.
    const std::string text(threePatterns);
    try {
        vornel::Song song(text.data(), text.size());
        ADD_FAILURE() << "a song text opened";
    } catch (const vornel::Error& error) {
        EXPECT_EQ(error.status(), VORNEL_ERROR_UNREADABLE);
        EXPECT_NE(std::string(error.what()).find("song text"), std::string::npos) << error.what();
    }
    vornel::Song song(block.data(), block.size());
    struct Case {
        const char* name;
        void (*call)(vornel::Song&);
    };
    // Each case calls one member with an argument outside what it accepts, namely order 4, channel
    // 0 and one past vornel::channels, and must throw with VORNEL_ERROR_ARGUMENT; the same song
    // serves every case.
    const Case cases[] = {
        {"a seek outside the song", [](vornel::Song& s) { s.seek(4, 0); }},
        {"channel 0", [](vornel::Song& s) { s.mute(0, true); }},
        {"channel 9", [](vornel::Song& s) { s.solo(vornel::channels + 1, true); }},
    };
    for (const Case& c : cases) {
        try {
            c.call(song);
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const vornel::Error& error) {
            EXPECT_EQ(error.status(), VORNEL_ERROR_ARGUMENT) << c.name;
        }
    }
    // A block with one extra zero byte still opens, but its warning must report the trailing byte.
    auto withTail = block;
    withTail.push_back(0);
    EXPECT_NE(vornel::Song(withTail.data(), withTail.size()).warning().find("1 byte follows"), std::string::npos);
}
