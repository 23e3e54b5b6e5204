// A week of stand use learned at a fixture airport, saved as its learned file and read back, gives an
// exact plan at a weekday noon, at Monday 00:10 (reaching back into Sunday) and with WEEK on.
#include <filesystem>

#include "airportdata/apfData.h"
#include "airportdata/apfReader.h"
#include "airportdata/apfWriter.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/settings.h"
#include "parking/plan.h"
#include "parking/standLearning.h"
#include "planFixture.h"

namespace {

const std::string g_archivePath = "airports/my_thirdparty/EGLL.xml";

// Gates A1 and A2 overlap; C1 is a cargo stand, R1 and R2 ramps, H1 a helipad.
const std::string g_archivedFile =
    "<?xml version=\"1.0\"?>\n"
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/>"
    "<info name=\"date\" value=\"Dec 21,2026\"/></meta>\n"
    "<parameters><parameter name=\"airport_name\" value=\"London Heathrow\"/>"
    "<parameter name=\"publisher\" value=\"Fixture\"/><parameter name=\"altitude\" value=\"83\"/></parameters>\n"
    "<parkpositions>\n"
    "<parkpos id=\"A1\" latitude=\"51.470000\" longitude=\"-0.460000\" heading=\"90\" radius=\"30\"/>\n"
    "<parkpos id=\"A2\" latitude=\"51.470000\" longitude=\"-0.459700\" heading=\"90\" radius=\"30\"/>\n"
    "<parkpos id=\"A3\" latitude=\"51.470000\" longitude=\"-0.456000\" heading=\"90\" radius=\"30\"/>\n"
    "<parkpos id=\"C1\" latitude=\"51.472000\" longitude=\"-0.460000\" heading=\"0\" radius=\"35\" cargo=\"true\"/>\n"
    "<parkpos id=\"R1\" latitude=\"51.474000\" longitude=\"-0.460000\" heading=\"0\" radius=\"15\" ramp=\"true\"/>\n"
    "<parkpos id=\"R2\" latitude=\"51.474000\" longitude=\"-0.457000\" heading=\"0\" radius=\"15\" ramp=\"true\"/>\n"
    "<parkpos id=\"H1\" latitude=\"51.476000\" longitude=\"-0.460000\" heading=\"0\" radius=\"10\" heli=\"true\"/>\n"
    "<parkpos id=\"A4\" latitude=\"51.470000\" longitude=\"-0.452000\" heading=\"90\" radius=\"30\"/>\n"
    "</parkpositions>\n";

// One aircraft on a stand on one day: it arrives under one callsign at the first half-hour, is seen
// there every half-hour and leaves under its coupled callsign (if any) at the last, taught through
// stand learning.
struct Visit {
    const char* stand;
    const char* registration;
    const char* airline;
    const char* type;
    int32_t day;
    int32_t first;
    int32_t last;
    const char* arrival;
    const char* departure;
    bool soft = false;
};

const Visit g_week[] = {
    {"A1", "G-EUUA", "BAW", "A320", 3, 22, 25, "BAW123", "BAW124"},
    {"A1", "G-EUUB", "BAW", "A320", 1, 0, 1, "BAW5", "BAW6"},
    {"A2", "G-EZAA", "EZY", "A319", 3, 24, 25, "EZY11", "EZY12"},
    {"A3", "D-AIDA", "DLH", "A321", 3, 20, 24, "DLH900", "DLH901"},
    {"A3", "G-EUUA", "BAW", "A320", 3, 10, 10, "BAW200", ""},
    {"A3", "G-EUUC", "BAW", "A319", 7, 45, 46, "BAW77", "BAW78"},
    // A freighter's turnarounds over midnight, Tuesday to Wednesday and Sunday to Monday.
    {"C1", "N123FE", "FDX", "B77L", 2, 44, 47, "FDX10", ""},
    {"C1", "N123FE", "FDX", "B77L", 3, 0, 3, "FDX10", "FDX11"},
    {"C1", "N123FE", "FDX", "B77L", 7, 46, 47, "FDX20", ""},
    {"C1", "N123FE", "FDX", "B77L", 1, 0, 1, "FDX20", "FDX21"},
    // Seen approaching the ramp (soft), and a Friday visit.
    {"R1", "G-EZSS", "EZY", "A320", 3, 24, 24, "EZY77_", "", true},
    {"R1", "G-EZRR", "EZY", "A320", 5, 24, 25, "EZY300", "EZY301"},
    // The same aircraft as on A1 at the same time: only one stand may have it.
    {"R2", "G-EUUA", "BAW", "A320", 3, 24, 25, "BAW123", "BAW124"},
    {"R2", "F-GUGA", "AFR", "A318", 3, 21, 22, "AFR1000", "AFR1001"},
    {"H1", "G-HELI", "", "EC35", 3, 24, 24, "GHELI", ""},
    {"A4", "PH-BXA", "KLM", "B738", 3, 23, 24, "KLM1001", ""},
    {"A4", "PH-BXB", "KLM", "B738", 1, 0, 1, "KLM1003", "KLM1004"},
};

class LearnedWeekPlanTest : public PlanFixture {
protected:
    void SetUp() override
    {
        PlanFixture::SetUp();
        gf_setParkAirport("EGLL", "LHR", 51.4706, -0.4619, 83);
        writeFile(g_archivePath, g_archivedFile);
    }

    void load()
    {
        g_stands.clear();
        info = ApfInfo{};
        ASSERT_EQ(gf_readApf(g_archivePath, info, factors), "");
    }

    // The week through the stands' own learning operations, saved in the learned form.
    void learnAndSave()
    {
        load();
        ASSERT_EQ(g_stands.size(), 8u);
        ASSERT_EQ(g_stands[0].neighbours, std::vector<int32_t>{2});
        uint32_t hexid = 0x400000;
        for (const Visit& visit : g_week) {
            Stand* stand = gf_findStandById(g_stands, visit.stand);
            ASSERT_NE(stand, nullptr);
            // Seen on the stand every half-hour of its visit: created there under its arrival callsign,
            // then tracked; its last report carries its departure callsign (if any).
            StandAircraft aircraft = gf_testAircraft(visit.registration, visit.arrival, ++hexid);
            aircraft.airline = visit.airline;
            aircraft.type = visit.type;
            for (int32_t h = visit.first; h <= visit.last; ++h) {
                // Its last report on the stand carries the flight it leaves as.
                if (h == visit.last && h > visit.first && *visit.departure != 0)
                    aircraft.callsign = visit.departure;
                const WeekSlot slot = gf_makeWeekSlot(visit.day, h);
                if (visit.soft)
                    EXPECT_TRUE(lf_addSoftOption(stand->number, aircraft, h > visit.first, slot));
                else
                    EXPECT_TRUE(gf_addRealOption(stand->number, aircraft, h > visit.first, slot, false))
                        << visit.stand << " " << visit.registration << " hh " << h;
            }
        }
        ApfData data;
        data.icao = "EGLL";
        data.airportName = info.name;
        data.publisher = info.publisher;
        data.altitude = info.altitude;
        data.stands = g_stands;
        ASSERT_FALSE(info.learnedPath.empty());
        std::filesystem::create_directories(info.learnedPath.parent_path());
        ASSERT_TRUE(gf_writeApf(data, info.learnedPath, true));
    }

    std::vector<std::string> plan(WeekSlot now, bool week)
    {
        load();
        parking_percentage.current = 100;
        WEEK.current = week;
        MAX_FIT.current = 47;
        PARK_SOFT.current = true;
        g_weekSlot = now;
        newLog();
        lf_calculateStaticParking();
        log = newLog();
        std::vector<std::string> lines;
        for (const StaticParkedEntry& entry : g_staticParkedList) {
            const Stand* stand = gf_findStandByNumber(g_stands, entry.standNumber);
            lines.push_back(qel::format("{} {} {} {} fit={} {}:{} {}{}", stand->id, entry.registration, entry.airline,
                                        entry.type, entry.fitOffset, entry.csPrefix, entry.csSuffix,
                                        entry.staysNext ? "stays" : "leaves", entry.soft ? " soft" : ""));
            EXPECT_EQ(entry.liveHexid, 0);
            EXPECT_FALSE(entry.standsInForLive);
        }
        return lines;
    }

    bool logged(const std::string& line) const { return log.find("\n" + line + "\n") != std::string::npos; }

    ApfInfo info;
    uint64_t factors = 0;
    std::string log;
};

}  // namespace

TEST_F(LearnedWeekPlanTest, ReadBackWeekGivesExactPlans)
{
    learnAndSave();
    load();
    size_t options = 0;
    for (const Stand& stand : g_stands)
        options += stand.options.size();
    ASSERT_EQ(options, std::size(g_week)) << "every learned option reads back";

    // Wednesday 12:10: four fit now; R2's copy of A1's aircraft is switched off and its other option
    // found one hour back; the freighter's morning half of its turnaround 10.5 hours back; A2 stays
    // free beside A1; the soft pass fills the ramp R1. The creator takes from the end.
    EXPECT_EQ(plan(gf_makeWeekSlot(3, 24), false), (std::vector<std::string>{
                                                       "C1 N123FE FDX B77L fit=21 FDX10:FDX11 leaves",
                                                       "R2 F-GUGA AFR A318 fit=2 AFR1000:AFR1001 leaves",
                                                       "A1 G-EUUA BAW A320 fit=0 BAW123:BAW124 stays",
                                                       "A3 D-AIDA DLH A321 fit=0 DLH900:DLH901 leaves",
                                                       "H1 G-HELI  EC35 fit=0 GHELI: stays",
                                                       "A4 PH-BXA KLM B738 fit=0 KLM1001: stays",
                                                       "R1 G-EZSS EZY A320 fit=0 EZY77: stays soft",
                                                   }));
    EXPECT_TRUE(logged("6 real positions found, Max fit=24 hours, day 3, hh:24 or 12.5 hrs fit: 24 hour")) << log;
    EXPECT_TRUE(logged("1 soft position found, Max fit=24 hours, day 3, hh:24 or 12.5 hrs fit: 24 hour")) << log;
    EXPECT_TRUE(logged("7 positions (88% vs wanted 100%, with Max fit=24 hours)")) << log;
    EXPECT_EQ(g_realFitReached, 47);
    EXPECT_EQ(g_softFitReached, 47);

    // Monday 00:10: Monday's early options, and A3's Sunday-evening visit an hour back.
    EXPECT_EQ(plan(gf_makeWeekSlot(1, 0), false), (std::vector<std::string>{
                                                      "A3 G-EUUC BAW A319 fit=2 BAW77:BAW78 leaves",
                                                      "A1 G-EUUB BAW A320 fit=0 BAW5:BAW6 stays",
                                                      "C1 N123FE FDX B77L fit=0 FDX20:FDX21 stays",
                                                      "A4 PH-BXB KLM B738 fit=0 KLM1003:KLM1004 stays",
                                                  }));
    EXPECT_TRUE(logged("4 real positions found, Max fit=24 hours, day 1, hh:0 or 0.5 hrs fit: 24 hour")) << log;
    EXPECT_EQ(log.find("soft position"), std::string::npos) << "the soft pass found nothing";
    EXPECT_TRUE(logged("4 positions (50% vs wanted 100%, with Max fit=24 hours)")) << log;

    // WEEK on: Friday's visit of R1 fits Wednesday noon as a real option.
    EXPECT_EQ(plan(gf_makeWeekSlot(3, 24), true), (std::vector<std::string>{
                                                      "C1 N123FE FDX B77L fit=21 FDX10:FDX11 leaves",
                                                      "R2 F-GUGA AFR A318 fit=2 AFR1000:AFR1001 leaves",
                                                      "A1 G-EUUA BAW A320 fit=0 BAW123:BAW124 stays",
                                                      "A3 D-AIDA DLH A321 fit=0 DLH900:DLH901 leaves",
                                                      "R1 G-EZRR EZY A320 fit=0 EZY300:EZY301 stays",
                                                      "H1 G-HELI  EC35 fit=0 GHELI: stays",
                                                      "A4 PH-BXA KLM B738 fit=0 KLM1001: stays",
                                                  }));
    EXPECT_TRUE(logged("7 real positions found, Max fit=24 hours, week, hh:24 or 12.5 hrs fit: 24 hour")) << log;
    EXPECT_TRUE(logged("7 positions (88% vs wanted 100%, with Max fit=24 hours)")) << log;
}
