// Each example song rendered by blocks gives the samples (and mix values)
// of rendering it sample by sample: real music as test material beside the
// random songs of the block rendering test.

#include <gtest/gtest.h>

#include <cmath>

#include "library_files.h"
#include "library_render.h"

namespace {

class LibrarySongPaths : public ::testing::TestWithParam<std::string> {};

TEST_P(LibrarySongPaths, BlocksSoundAsSampleBySample)
{
    const std::string name = GetParam();
    LoadedSong loaded;
    std::string error;
    ASSERT_TRUE(library_files::load("songs", name, loaded, error)) << error;
    const library_render::Rendered expected = library_render::render(*loaded.song, RenderPath::samples);
    const library_render::Rendered actual = library_render::render(*loaded.song, RenderPath::blocks);
    ASSERT_EQ(expected.pcm.size(), actual.pcm.size());
    for (std::size_t i = 0; i < expected.pcm.size(); ++i) {
        ASSERT_EQ(expected.pcm[i], actual.pcm[i]) << name << ", sample " << i;
        const float a = expected.mix[i];
        const float b = actual.mix[i];
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << name << ", mix " << i << ": " << a << " " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, LibrarySongPaths, ::testing::ValuesIn(library_files::names("songs")),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
