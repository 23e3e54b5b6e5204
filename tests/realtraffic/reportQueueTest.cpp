#include "realtraffic/reportQueue.h"

#include <gtest/gtest.h>

#include "rtTestSupport.h"

// A stalled AI cycle cannot make the queue grow without bound: the oldest reports go first, and
// the burst is logged once.
TEST(ReportQueue, FullQueueDropsTheOldestAndLogsOncePerBurst) {
    rttest::LogCapture log;
    const uint64_t droppedBefore = gf_droppedReportCount();  // counted since the program started
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = true;
        g_flightReports.clear();
    }
    FlightRecord r;
    for (uint32_t i = 0; i < g_reportQueueLimit + 5; ++i) {
        r.hexid = 10001 + i;
        ASSERT_TRUE(gf_handOverReport(r));
    }
    {
        std::lock_guard lock(g_reportQueueMutex);
        EXPECT_EQ(g_flightReports.size(), g_reportQueueLimit);
        EXPECT_EQ(g_flightReports.front().hexid, 10001u + 5);
        EXPECT_EQ(g_flightReports.back().hexid, 10001u + g_reportQueueLimit + 4);
        g_flightReports.erase(g_flightReports.begin(), g_flightReports.begin() + 10);  // the AI cycle catches up
    }
    gf_handOverReport(r);  // room again: the burst is over
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_flightReports.resize(g_reportQueueLimit);
    }
    gf_handOverReport(r);  // a second burst
    std::string text = log.newText();
    std::size_t first = text.find("intake queue full");
    ASSERT_NE(first, std::string::npos);
    std::size_t second = text.find("intake queue full", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find("intake queue full", second + 1), std::string::npos);
    EXPECT_EQ(gf_droppedReportCount() - droppedBefore, 6u);

    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = false;
    g_flightReports.clear();
}
