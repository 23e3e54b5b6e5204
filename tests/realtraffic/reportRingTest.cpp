// The intake queue's ring keeps queue order across its growth and its wrap.
#include "realtraffic/reportQueue.h"

#include <gtest/gtest.h>

#include <deque>

TEST(ReportRing, BehavesLikeADequeAcrossGrowthAndWrap) {
    ReportRing ring;
    std::deque<uint32_t> model;
    uint32_t next = 1;
    // Uneven pushes and pops make the head wander around the slots while the ring grows.
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < (round % 7) + 3; ++i) {
            FlightRecord r;
            r.hexid = next;
            r.callsign = "CS" + std::to_string(next);
            ring.push_back(std::move(r));
            model.push_back(next++);
        }
        for (int i = 0; i < (round % 5) + 1 && !model.empty(); ++i) {
            ASSERT_EQ(ring.front().hexid, model.front());
            ASSERT_EQ(ring.front().callsign, "CS" + std::to_string(model.front()));
            ring.pop_front();
            model.pop_front();
        }
        ASSERT_EQ(ring.size(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(ring[i].hexid, model[i]);
    }
    ring.erase(ring.begin() + 2, ring.begin() + 5);
    model.erase(model.begin() + 2, model.begin() + 5);
    ASSERT_EQ(ring.size(), model.size());
    std::size_t i = 0;
    for (const FlightRecord& r : ring) EXPECT_EQ(r.hexid, model[i++]);
    ring.clear();
    EXPECT_TRUE(ring.empty());
}
