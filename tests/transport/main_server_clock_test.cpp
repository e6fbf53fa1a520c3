/*
 * Checks how the clock derives the server's offset from a server time and two local times, and
 * that listeners hear only when being off begins or ends.
 */
#include "transport/main_server_clock.h"

#include <gtest/gtest.h>

namespace tovera {
namespace {

using namespace std::chrono;

WallTime at(int hours, int minutes, int seconds) {
    return WallTime(sys_days(year(2024) / 3 / 1) + hours * 1h + minutes * 1min + seconds * 1s);
}

TEST(MainServerClock, MeasuresAgainstTheMidpointAndTellsOnlyTheTurns) {
    MainServerClock clock;
    int heard = 0;
    clock.addListener([&] { ++heard; });
    EXPECT_FALSE(clock.off());
    // The midpoint of 12:00:00 and 12:00:02 is 12:00:01, so 12:11:01 is 660 seconds ahead.
    clock.observe("2024-03-01T12:11:01Z", at(12, 0, 2), at(12, 0, 0));
    EXPECT_EQ(clock.offset(), seconds(660));
    EXPECT_TRUE(clock.off());
    // With its zone applied this is 12:12:01: still off, so no notice.
    clock.observe("2024-03-01T14:12:01+02:00", at(12, 0, 2), at(12, 0, 0));
    EXPECT_TRUE(clock.off());
    clock.observe("2024-03-01T12:01:01Z", at(12, 0, 2), at(12, 0, 0));
    EXPECT_EQ(clock.offset(), seconds(60));
    EXPECT_FALSE(clock.off());
    EXPECT_EQ(heard, 2);
}

TEST(MainServerClock, TenMinutesExactlyIsNotOffAndOtherTextsAreIgnored) {
    MainServerClock clock;
    // One microsecond beyond ten minutes behind counts as off; exactly ten minutes ahead, below,
    // does not.
    clock.observe("2024-03-01T11:49:59.999999Z", at(12, 0, 0), at(12, 0, 0));
    EXPECT_TRUE(clock.off());
    clock.observe("2024-03-01T12:10:00Z", at(12, 0, 0), at(12, 0, 0));
    EXPECT_FALSE(clock.off());
    // Text in another form must leave the last offset of ten minutes standing.
    for (const char* ignored : {"Fri, 01 Mar 2024 12:30:00 GMT", "2024-03-01", "2024-03-01Tnoon", ""}) {
        clock.observe(ignored, at(12, 0, 0), at(12, 0, 0));
        EXPECT_EQ(clock.offset(), minutes(10)) << ignored;
    }
}

}  // namespace
}  // namespace tovera
