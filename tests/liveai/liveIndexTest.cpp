#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "liveai/aiCycle.h"
#include "liveai/intake.h"
#include "liveai/liveTestSupport.h"

namespace {

class LiveIndexTest : public LiveTest {};

constexpr uint32_t kFirstHexid = 40000;
constexpr int kAircraft = 40;

// The answer of a walk over the list, which the index must give whatever happened to the list.
std::size_t lf_walkedIndexOf(uint32_t hexid) {
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i)
        if (g_liveAircraft[i].hexid == hexid) return i;
    return g_noLiveIndex;
}

void lf_addAircraft(uint32_t hexid) {
    gf_addTestLive(hexid, "KLM" + std::to_string(hexid), g_simReady, 52.0, 4.0, 10000.0);
}

// A list of kAircraft aircraft, every one of them looked up (so the index has them all).
void lf_indexedList() {
    g_liveAircraft.clear();
    g_liveAircraft.reserve(2 * kAircraft);
    for (int i = 0; i < kAircraft; ++i) lf_addAircraft(kFirstHexid + static_cast<uint32_t>(i));
    for (int i = 0; i < kAircraft; ++i)
        ASSERT_EQ(gf_liveIndexOf(kFirstHexid + static_cast<uint32_t>(i)), static_cast<std::size_t>(i));
}

struct ListChange {
    const char* name;
    std::function<void()> change;
};

const std::vector<ListChange>& lf_listChanges() {
    static const std::vector<ListChange> changes = {
        {"added at the end", [] { lf_addAircraft(kFirstHexid + 100); }},
        {"added beyond the capacity (the list moves)",
         [] {
             for (int i = 0; i < 2 * kAircraft; ++i) lf_addAircraft(kFirstHexid + 200 + static_cast<uint32_t>(i));
         }},
        {"erased in the middle (the last takes its place)", [] { gf_eraseLiveAt(kAircraft / 2); }},
        {"erased at the end", [] { gf_eraseLiveAt(g_liveAircraft.size() - 1); }},
        {"compacted by the AI step",
         [] {
             for (int i = 0; i < kAircraft; i += 3) g_liveAircraft[static_cast<std::size_t>(i)].removePending = true;
             lf_updateAiAircraft();
         }},
        {"cleared", [] { g_liveAircraft.clear(); }},
        {"cleared and filled again in another order",
         [] {
             g_liveAircraft.clear();
             for (int i = kAircraft - 1; i >= 0; --i) lf_addAircraft(kFirstHexid + static_cast<uint32_t>(i));
         }},
        {"assigned whole, another list of the same length in the same place",
         [] {
             std::vector<LiveAircraft> other = g_liveAircraft;
             std::reverse(other.begin(), other.end());
             for (std::size_t i = 0; i < other.size(); i += 2) other[i].hexid += 1000;
             g_liveAircraft = other;
         }},
        {"assigned whole, a shorter list",
         [] { g_liveAircraft = std::vector<LiveAircraft>(g_liveAircraft.begin() + 5, g_liveAircraft.end()); }},
        {"hexid changed in place", [] { g_liveAircraft[7].hexid = kFirstHexid + 500; }},
        {"two records swapped", [] { std::swap(g_liveAircraft[3], g_liveAircraft[30]); }},
        {"hexid of one record given to another after its own left",
         [] {
             g_liveAircraft[9].hexid = kFirstHexid + 600;
             g_liveAircraft[20].hexid = kFirstHexid + 9;
         }},
    };
    return changes;
}

}  // namespace

// Whatever happened to the list since the index last saw it, every lookup answers as the walk does.
TEST_F(LiveIndexTest, LookupsAnswerAsTheWalkAfterEveryListChange) {
    std::vector<uint32_t> asked;
    for (uint32_t h = kFirstHexid; h < kFirstHexid + 1700; ++h) asked.push_back(h);
    for (const ListChange& row : lf_listChanges()) {
        SCOPED_TRACE(row.name);
        lf_indexedList();
        row.change();
        // Twice: the first lookups may index the list again, the second ones read that index.
        for (int round = 0; round < 2; ++round)
            for (uint32_t hexid : asked) {
                const std::size_t expected = lf_walkedIndexOf(hexid);
                ASSERT_EQ(gf_liveIndexOf(hexid), expected) << "hexid " << hexid << " round " << round;
                LiveAircraft* found = gf_findLive(hexid);
                ASSERT_EQ(found, expected == g_noLiveIndex ? nullptr : &g_liveAircraft[expected])
                    << "hexid " << hexid;
            }
    }
}

// A report finds its aircraft by the index: after the list moved, it still feeds the aircraft of its
// hexid, and a report of an unknown hexid with the callsign and type of a live aircraft is dropped.
TEST_F(LiveIndexTest, ReportsFeedTheirAircraftAfterTheListChanged) {
    lf_indexedList();
    std::swap(g_liveAircraft[2], g_liveAircraft[25]);
    g_liveAircraft[11].hexid = kFirstHexid + 900;
    for (LiveAircraft& live : g_liveAircraft) {
        live.phase = g_phaseAirborne;
        live.lastReportGs = 300.0;
    }

    const std::size_t before = g_liveAircraft.size();
    for (uint32_t hexid : {kFirstHexid + 2, kFirstHexid + 25, kFirstHexid + 900}) {
        SCOPED_TRACE(hexid);
        const std::size_t at = lf_walkedIndexOf(hexid);
        ASSERT_NE(at, g_noLiveIndex);
        const double lastReport = g_liveAircraft[at].lastReportTime;
        FlightRecord report = gf_testReport(hexid, g_liveAircraft[at].callsign, "B738", 52.1, 4.1, 10000.0, 300.0, 45.0,
                                            lastReport + 10.0, 500);
        gf_matchFlightRecord(report);
        EXPECT_EQ(g_liveAircraft[at].lastReportTime, lastReport + 10.0);
    }
    // The hexid that record 11 gave up is unknown now; its callsign and type are those of record 11.
    FlightRecord report = gf_testReport(kFirstHexid + 11, g_liveAircraft[11].callsign, "B738", 52.1, 4.1, 10000.0,
                                        300.0, 45.0, 2000.0, 500);
    gf_matchFlightRecord(report);
    EXPECT_EQ(g_liveAircraft.size(), before);
    EXPECT_EQ(gf_liveIndexOf(kFirstHexid + 11), g_noLiveIndex);
}
