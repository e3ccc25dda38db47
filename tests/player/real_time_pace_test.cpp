// The stand-in for a device that plays in real time.
#include <gtest/gtest.h>

#include "player/real_time_pace.h"

namespace {

constexpr std::uint64_t ms = 1000;  // microseconds

TEST(RealTimePace, PlaysOneSampleEvery44100thOfASecondUpToWhatItHas)
{
    RealTimePace pace;
    EXPECT_EQ(pace.update(0, 0), 0u);
    EXPECT_EQ(pace.update(1000, 5 * ms), 0u) << "starts when samples arrive";
    EXPECT_EQ(pace.update(1000, 15 * ms), 441u);
    EXPECT_EQ(pace.update(1000, 100 * ms), 1000u) << "never past what it was handed";
}

TEST(RealTimePace, WaitsWhileDryAndDoesNotCatchUp)
{
    RealTimePace pace;
    pace.update(441, 0);
    EXPECT_EQ(pace.update(441, 500 * ms), 441u);
    // More arrives after half a second of nothing: it plays from then on.
    EXPECT_EQ(pace.update(1441, 500 * ms), 441u);
    EXPECT_EQ(pace.update(1441, 510 * ms), 882u);
}

TEST(RealTimePace, DroppingWhatIsUnplayedStartsAfreshWithTheNextSamples)
{
    RealTimePace pace;
    pace.update(10000, 0);
    EXPECT_EQ(pace.update(10000, 20 * ms), 882u);
    pace.dropUnplayed();  // handed falls back to 882
    EXPECT_EQ(pace.update(882, 300 * ms), 882u);
    EXPECT_EQ(pace.update(1882, 300 * ms), 882u);
    EXPECT_EQ(pace.update(1882, 310 * ms), 1323u);
}

}  // namespace
