// Traffic datagrams through the real traffic reader on a loopback socket: every check and filter
// of the field rules, in one table.
#include "realtraffic/trafficReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <set>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "realtraffic/reportQueue.h"
#include "rtTestSupport.h"

namespace {

// Headings in a report are in radians, so the expected value for a due-north heading is built from
// this as 2 pi.
constexpr double g_pi = std::numbers::pi;
// The park airport of the table, and the radius centre near it.
constexpr LatLon g_park{52.3086, 4.7639};
// In feet, and below sea level, so altitude and height above the park airport differ: a report at
// 3000 ft is 3011 ft above it.
constexpr double g_parkElevation = -11.0;

using Fields = std::array<std::string, 30>;

// One datagram that passes each check under the default RowSetup; rows alter single fields by
// their index in this list. The indices the tests use are 1 hexid, 2 and 3 position, 4 altitude, 5
// vertical speed, 7 track, 8 ground speed, 9 callsign, 10 type, 11 registration, 12 and 13 route,
// 14 timestamp, 15 flag, 17 source, 20 true airspeed, 23 bank, 25 true heading, 28 category and 29
// checksum. Inserting a value in the middle would shift the meaning of the rows that follow it.
Fields baseFields() {
    return {"RTTFC", "4840257", "52.3", "4.76", "3000", "-700", "1", "183.5", "160", "KLM1234",
            "B738", "PH-BXA", "EGLL", "EHAM", "1767225600.5", "", "", "adsb_icao", "", "",
            "-1", "", "", "-1", "", "183", "", "", "A3", "12345"};
}

// Joins the first count fields with commas between them and none at the end. A count of 28 leaves
// out the category and the checksum, which is how the short datagram is made. The count must not
// exceed 30, the size of the array.
std::string join(const Fields& f, std::size_t count = 30) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += (i ? "," : "") + f[i];
    return s;
}

// A latitude `nm` nautical miles north of the park airport.
double northOfPark(double nm) { return g_park.latitude + nm / 60.0; }

// Conditions outside the datagram that a verdict depends on. Rows name just the members that
// differ from these defaults, and apply() carries them over into the program's globals, except
// fieldCount and radiusAtReport, which the table loop handles itself.
struct RowSetup {
    std::optional<double> parkElevation = g_parkElevation;  // nullopt: no airport file loaded
    // When false, a ground report right at the park position gets GroundAway, because there is no
    // airport to be near.
    bool parkAirportSet = true;
    // Switches on the height limit above the park airport. With the park at -11 ft, a report at
    // 3000 ft is 3011 ft above it and refused, while 2980 ft is 2991 ft above it and passes.
    bool autoRangeTen = false;
    bool accepting = true;
    std::size_t fieldCount = 30;
    bool radiusAtReport = false;  // the traffic radius is set to the report's exact distance
};

// One case: changes are pairs of field index and new text, laid over baseFields(). The members
// after verdict have defaults, so a plain rejection needs no more than name, changes and verdict.
struct Row {
    const char* name;
    std::vector<std::pair<int, std::string>> changes;
    TrafficVerdict verdict;
    // Compared in every row, so a rejection that carries no error number must report 0 as well.
    int32_t code = 0;
    // Runs on the queued report while the test holds g_reportQueueMutex; it is skipped when the
    // datagram left nothing in the queue.
    std::function<void(const FlightRecord&)> check = {};
    RowSetup setup = {};
};

// Runs the global traffic reader on its own thread for the length of each test. A test sets the
// surroundings with apply(), pushes one datagram at a time through send(), and then looks at the
// outcome, the queue or the reader's own state.
class TrafficReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_rtLocal = true;  // every datagram is processed, repeats included
        // Port 0 lets the system choose a free port, so the tests cannot collide with a port in
        // use. The start may return before the socket is bound, hence the wait for a port number
        // other than 0.
        ASSERT_TRUE(gf_startTrafficReader(0));
        ASSERT_TRUE(rttest::waitFor([] { return g_trafficReader.boundPort.load() != 0; }));
        port = g_trafficReader.boundPort;
        // The same position as in baseFields(), so the unchanged report lies at distance 0 and
        // passes the radius rule.
        g_trafficReader.setRadiusCentre(52.30, 4.76);
    }
    // The stop comes first: it joins the reader's thread, so the settings are not changed back
    // under a datagram still being processed. They are globals and would otherwise carry over into
    // later tests.
    void TearDown() override {
        gf_stopReaders();
        gf_resetParkAirport();
        g_staticParkingActive = false;
        g_autoRangeTen = false;
    }

    // Must run before the datagram is sent, since the reader consults these globals while
    // processing it. send() returns after the processing, so the next call finds the reader idle.
    void apply(const RowSetup& s) {
        // Without this reset, a row that sets no park airport or no elevation would inherit them
        // from the row before.
        gf_resetParkAirport();
        if (s.parkAirportSet) gf_setParkAirport("EHAM", "AMS", g_park.latitude, g_park.longitude, g_parkElevation);
        if (s.parkElevation) gf_setParkElevation(*s.parkElevation);
        g_autoRangeTen = s.autoRangeTen;
        g_staticParkingActive = s.autoRangeTen;
        // Rows may overwrite this afterwards. Latitude 53.0 is 0.7 degrees, or about 42 nm, north
        // of the radius centre and so falls outside.
        g_trafficRadiusNm = 40.0;
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = s.accepting;
        // An empty queue at the start lets the table expect exactly one report or none.
        g_flightReports.clear();
    }

    // Sends one datagram and waits until the reader has processed it.
    TrafficOutcome send(const std::string& text) {
        // Taken before the send, because the reader can finish the datagram before the next line
        // here runs; a count read later might already include it, and the wait would then time
        // out.
        uint32_t before = g_trafficReader.processedCount;
        sender.send(port, text);
        EXPECT_TRUE(rttest::waitFor([&] { return g_trafficReader.processedCount != before; })) << text;
        // Verdict and code are those of the latest datagram, so they belong to this text only
        // because one datagram is under way at a time. After a timed-out wait the test is marked
        // as failed and these may still be the previous datagram's values.
        return {static_cast<TrafficVerdict>(g_trafficReader.lastVerdict.load()), g_trafficReader.lastCode.load()};
    }

    uint16_t port = 0;
    rttest::UdpSender sender;
};

// Builds a check for the ground decision. A report judged to be on the ground must also have its
// altitude set to 0, whatever was sent: with the park at 100 ft, 140 ft on the ground is stored as
// 0, while 200 ft in the air stays nonzero.
const auto airborneFlag = [](bool airborne) {
    return [airborne](const FlightRecord& r) {
        EXPECT_EQ(r.point.airborne, airborne);
        EXPECT_EQ(r.point.altitude == 0, !airborne);
    };
};

// Changes for a slow report with a negative altitude, which counts as on the ground. It keeps the
// park airport's longitude, so the distance to the airport comes from the latitude alone: 4.99 nm
// north is accepted, 5.01 nm is not.
std::vector<std::pair<int, std::string>> onGroundAt(double lat) {
    return {{2, qel::format("{}", lat)}, {3, qel::format("{}", g_park.longitude)}, {4, "-50"}, {8, "10"}};
}

}  // namespace

TEST_F(TrafficReaderTest, EveryRuleOfTheDatagram) {
    const Row rows[] = {
        {"accepted: every field taken", {}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) {
             EXPECT_EQ(r.hexid, 4840257u);
             EXPECT_DOUBLE_EQ(r.point.lat, 52.3);
             EXPECT_DOUBLE_EQ(r.point.lon, 4.76);
             EXPECT_DOUBLE_EQ(r.point.altitude, 3000);
             EXPECT_DOUBLE_EQ(r.point.vs, -700);
             EXPECT_DOUBLE_EQ(r.point.track, 183.5);
             EXPECT_DOUBLE_EQ(r.point.gs, 160);
             EXPECT_EQ(r.callsign, "KLM1234");
             EXPECT_EQ(r.type, "B738");
             EXPECT_EQ(r.registration, "PH-BXA");
             EXPECT_EQ(r.origin, "EGLL");
             EXPECT_EQ(r.destination, "EHAM");
             EXPECT_TRUE(r.airline.empty());
             EXPECT_DOUBLE_EQ(r.timestamp, 1767225600.5);
             ASSERT_TRUE(r.point.heading);
             // The field is in degrees and the stored heading in radians, unlike the track, which
             // stays in degrees.
             EXPECT_DOUBLE_EQ(*r.point.heading, 183 * g_degToRad);
             EXPECT_TRUE(r.point.trueHeadingFromAdsb);
             EXPECT_DOUBLE_EQ(r.point.tas, 220);  // -1 at 3000 ft
             // The base bank field is -1, which means no bank was reported, not a bank of one
             // degree.
             EXPECT_FALSE(r.point.roll);
             EXPECT_TRUE(r.point.airborne);
             EXPECT_FALSE(r.point.stationary);
             EXPECT_EQ(r.checksum, 12345u);
             // The tick is read again after the processing, so this relies on g_aiTick standing
             // still in between.
             EXPECT_EQ(r.point.dueTick, g_aiTick.load() + 3000);
         }},
        {"ground vehicle text", {{9, "FOLLOW VEH"}}, TrafficVerdict::Vehicle},
        {"28 fields", {}, TrafficVerdict::TooFewFields, 0, {}, {.fieldCount = 28}},
        {"timestamp missing", {{14, "x1767225600"}}, TrafficVerdict::FieldError, 741},
        {"timestamp in ms", {{14, "1767225600500"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(r.timestamp, 1767225600.5); }},
        {"no registration, flag F", {{11, "null"}, {15, "F"}}, TrafficVerdict::Flagged},
        {"13 characters are no registration", {{11, "ABCDEFGHIJKLM"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_EQ(r.registration, ""); }},
        {"13-character registration with flag F", {{11, "ABCDEFGHIJKLM"}, {15, "F"}}, TrafficVerdict::Flagged},
        {"latitude no number", {{2, "N52"}}, TrafficVerdict::FieldError, 742},
        {"latitude nan", {{2, "nan"}}, TrafficVerdict::FieldError, 742},
        {"longitude empty", {{3, ""}}, TrafficVerdict::FieldError, 743},
        {"longitude infinite", {{3, "inf"}}, TrafficVerdict::FieldError, 743},
        {"latitude beyond the pole", {{2, "90.5"}}, TrafficVerdict::FieldError, 744},
        {"null box", {{2, "0.0005"}, {3, "0.01"}}, TrafficVerdict::FieldError, 744},
        {"beside the null box, far away", {{2, "0.0005"}, {3, "0.06"}}, TrafficVerdict::OutsideRadius},
        {"outside the radius", {{2, "53.0"}}, TrafficVerdict::OutsideRadius},
        {"exactly at the radius", {{2, "52.9"}}, TrafficVerdict::Accepted, 0, {}, {.radiusAtReport = true}},
        {"emitter category B2", {{28, "B2"}}, TrafficVerdict::KindOfAircraft},
        {"emitter category C1", {{28, "C1"}}, TrafficVerdict::KindOfAircraft},
        {"no category: a glider passes", {{28, ""}, {10, "GLID"}}, TrafficVerdict::Accepted},
        {"glider with a category", {{10, "GLID"}}, TrafficVerdict::KindOfAircraft},
        {"type longer than 4", {{10, "B7378"}}, TrafficVerdict::KindOfAircraft},
        {"type ZZZZ is none", {{10, "ZZZZ"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_EQ(r.type, ""); }},
        {"true heading 0 is 2 pi; empty track follows it", {{25, "0"}, {7, ""}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) {
             // North is stored as a full turn, not as 0, and the empty track field takes the same
             // direction in degrees, 360.
             EXPECT_DOUBLE_EQ(*r.point.heading, 2 * g_pi);
             EXPECT_DOUBLE_EQ(r.point.track, 360);
         }},
        {"true heading above 360", {{25, "360.5"}}, TrafficVerdict::FieldError, 746},
        {"true heading no number", {{25, ""}}, TrafficVerdict::FieldError, 745},
        {"true heading nan", {{25, "nan"}}, TrafficVerdict::FieldError, 745},
        {"negative true heading: none", {{25, "-1"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) {
             // A negative heading is no error: the report is accepted without one, and the ADS-B
             // mark stays off although the source field names ADS-B.
             EXPECT_FALSE(r.point.heading);
             EXPECT_FALSE(r.point.trueHeadingFromAdsb);
         }},
        {"true heading not read without ADS-B", {{17, "mlat"}, {25, "x"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_FALSE(r.point.heading); }},
        {"hexid 10000", {{1, "10000"}}, TrafficVerdict::LowHexid},
        {"hexid 10001x reads 10001", {{1, "10001x"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_EQ(r.hexid, 10001u); }},
        {"hexid x10001", {{1, "x10001"}}, TrafficVerdict::FieldError, 640},
        {"hexid +10001", {{1, "+10001"}}, TrafficVerdict::FieldError, 640},
        {"hexid beyond 32 bits", {{1, "4294967296"}}, TrafficVerdict::FieldError, 640},
        {"ground speed", {{8, ""}}, TrafficVerdict::FieldError, 747},
        {"altitude", {{4, " 3000"}}, TrafficVerdict::FieldError, 641},
        {"negative altitude is the ground", onGroundAt(g_park.latitude), TrafficVerdict::Accepted, 0,
         airborneFlag(false)},
        {"no elevation: 20 ft at 10 kt on the ground", {{4, "20"}, {8, "10"}, {2, "52.31"}, {3, "4.764"}},
         TrafficVerdict::Accepted, 0, airborneFlag(false), {.parkElevation = std::nullopt}},
        {"no elevation: 20 ft at 40 kt airborne", {{4, "20"}, {8, "40"}}, TrafficVerdict::Accepted, 0,
         airborneFlag(true), {.parkElevation = std::nullopt}},
        {"park at 100 ft: 140 ft at 100 kt on the ground", {{4, "140"}, {8, "100"}, {2, "52.31"}, {3, "4.764"}},
         TrafficVerdict::Accepted, 0, airborneFlag(false), {.parkElevation = 100.0}},
        {"park at 100 ft: 200 ft at 100 kt airborne", {{4, "200"}, {8, "100"}}, TrafficVerdict::Accepted, 0,
         airborneFlag(true), {.parkElevation = 100.0}},
        {"10 nm range: too high above the park airport", {{4, "3000"}}, TrafficVerdict::TooHigh, 0, {},
         {.autoRangeTen = true}},
        {"10 nm range: low enough", {{4, "2980"}}, TrafficVerdict::Accepted, 0, {}, {.autoRangeTen = true}},
        {"tow callsign", {{9, "TOW 12"}}, TrafficVerdict::TowCallsign},
        {"blocked callsign", {{9, "ERARMTR0"}}, TrafficVerdict::BlockedCallsign},
        {"at sign empties the callsign", {{9, "KL@1"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_EQ(r.callsign, ""); }},
        {"at sign and no registration", {{9, "KL@1"}, {11, "null"}}, TrafficVerdict::NoIdentity},
        {"on the ground far from the park airport", onGroundAt(northOfPark(5.01)), TrafficVerdict::GroundAway},
        {"on the ground just inside 5 nm", onGroundAt(northOfPark(4.99)), TrafficVerdict::Accepted},
        {"on the ground, no park airport", onGroundAt(g_park.latitude), TrafficVerdict::GroundAway, 0, {},
         {.parkAirportSet = false}},
        {"track", {{7, "north"}}, TrafficVerdict::FieldError, 648},
        {"vertical speed", {{5, ""}}, TrafficVerdict::FieldError, 748},
        {"checksum", {{29, "sum"}}, TrafficVerdict::FieldError, 749},
        {"bank in the air", {{23, "x"}}, TrafficVerdict::FieldError, 750},
        {"bank not read on the ground", [] {
             // The same unreadable bank gives error 750 in the air; acceptance here shows that the
             // field is not parsed for a report on the ground.
             auto c = onGroundAt(g_park.latitude);
             c.push_back({23, "x"});
             return c;
         }(),
         TrafficVerdict::Accepted, 0, [](const FlightRecord& r) { EXPECT_FALSE(r.point.roll); }},
        {"bank 10 gives the reversed roll", {{23, "10"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(*r.point.roll, -10 * g_degToRad); }},
        {"true airspeed", {{20, "fast"}}, TrafficVerdict::FieldError, 691},
        {"TAS -1 on the ground: 180 kt", onGroundAt(g_park.latitude), TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(r.point.tas, 180); }},
        {"TAS -1 at 10000 ft: 250 kt", {{4, "10000"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(r.point.tas, 250); }},
        {"TAS -1 at 10000.5 ft: 350 kt", {{4, "10000.5"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(r.point.tas, 350); }},
        {"reported TAS kept", {{20, "412.5kt"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_DOUBLE_EQ(r.point.tas, 412.5); }},
        {"route null", {{12, "null"}, {13, "null"}}, TrafficVerdict::Accepted, 0,
         [](const FlightRecord& r) { EXPECT_EQ(r.routeText(), "        "); }},
        {"intake closed", {}, TrafficVerdict::NotAccepted, 0, {}, {.accepting = false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fields f = baseFields();
        for (const auto& [index, value] : row.changes) f[index] = value;
        // Has to come before the radius override below, as it sets the radius back to 40 nm.
        apply(row.setup);
        // Latitude 52.9 is about 36 nm from the centre and would pass with the default radius too.
        // Setting the radius to the computed distance tests the limit itself, which counts as
        // inside.
        if (row.setup.radiusAtReport)
            g_trafficRadiusNm = gf_distanceNm(g_trafficReader.radiusCentre(), {std::stod(f[2]), std::stod(f[3])});
        TrafficOutcome got = send(join(f, row.setup.fieldCount));
        EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(row.verdict));
        EXPECT_EQ(got.code, row.code);
        // Locked only after send() has returned: the reader needs the queue to hand over a report,
        // and send() waits for the reader.
        std::lock_guard lock(g_reportQueueMutex);
        EXPECT_EQ(g_flightReports.size(), row.verdict == TrafficVerdict::Accepted ? 1u : 0u);
        // The queue can be empty even where a report was expected, and front() would then have
        // nothing to refer to; the size check above has already recorded that failure.
        if (row.check && !g_flightReports.empty()) row.check(g_flightReports.front());
    }
}

// An unreadable timestamp must leave the last good time as it was, and only the reset of the
// readers takes it back to 0.
TEST_F(TrafficReaderTest, LastTrafficTimeSurvivesRejectedDatagrams) {
    apply({});
    g_lastTrafficTime = 0;
    send(join(baseFields()));
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1767225600.5);
    Fields bad = baseFields();
    bad[14] = "later";
    EXPECT_EQ(send(join(bad)).code, 741);
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), 1767225600.5);
    gf_resetReaders();
    EXPECT_EQ(g_lastTrafficTime.load(), 0.0);
}

TEST_F(TrafficReaderTest, CallsignsAreCollectedAlsoFromDroppedReports) {
    apply({});
    {
        std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
        g_trafficReader.seenCallsigns.insert("OLD1");  // from an earlier choice: emptied by the start
    }
    // Called after the block above has released the mutex, since the start empties the same set.
    g_trafficReader.startCollectingCallsigns();
    Fields lowHexid = baseFields();
    // Refused as a low hexid, yet this is the only datagram sent during collecting that carries
    // KLM1234, so its presence in the set shows that callsigns are noted before the hexid rule.
    lowHexid[1] = "42";
    EXPECT_EQ(static_cast<int>(send(join(lowHexid)).verdict), static_cast<int>(TrafficVerdict::LowHexid));
    Fields atSign = baseFields();
    atSign[9] = "KL@1";
    send(join(atSign));
    Fields outside = baseFields();
    outside[9] = "FAR1";
    outside[2] = "60.0";  // the area rule comes first: not collected
    send(join(outside));
    // The exact set also shows that KL@1 leaves neither its text nor an empty entry behind. Taking
    // the set ends the collecting, so the DLH4 datagram below must not be noted.
    EXPECT_EQ(g_trafficReader.takeSeenCallsigns(), (std::set<std::string>{"KLM1234"}));
    EXPECT_FALSE(g_trafficReader.collectCallsigns);
    Fields other = baseFields();
    other[9] = "DLH4";
    send(join(other));
    std::lock_guard lock(g_trafficReader.seenCallsignsMutex);
    EXPECT_TRUE(g_trafficReader.seenCallsigns.empty());
}

TEST(TrafficFields, SplitKeepsEmptyFieldsButNoTrailingOne) {
    struct Row {
        const char* name;
        std::string_view text;
        std::vector<std::string_view> fields;
    } rows[] = {
        {"no comma", "abc", {"abc"}},
        {"empty between commas", "a,,b", {"a", "", "b"}},
        {"trailing comma", "a,b,", {"a", "b"}},
        {"leading comma", ",a", {"", "a"}},
        {"blanks kept", " a , b", {" a ", " b"}},
    };
    // Shared by all rows on purpose of the check: the split must replace the old contents, or the
    // three fields of the second row would still be there in the third, which expects two.
    std::vector<std::string_view> fields;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lf_splitFields(row.text, fields);
        EXPECT_EQ(fields, row.fields);
    }
}
