// The traffic reader's verdicts over a generated recording (fixtures/verdictFlights.txt) and many broken
// variants of its datagrams, compared with the verdicts kept in fixtures/trafficVerdicts.txt. The way the rules are computed may
// change (for speed); what they decide may not. CORVANE_WRITE_VERDICTS=1 writes the file anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/runState.h"
#include "core/settings.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "replayGen.h"
#include "rtTestSupport.h"

namespace {

std::filesystem::path lf_verdictsFile() { return sourceDir() / "tests/realtraffic/fixtures/trafficVerdicts.txt"; }

// FNV-1a over 64 bits: xor a byte in, then multiply, with the overflow wrapping as unsigned
// arithmetic does. The bytes are taken as unsigned char because a negative char would sign-extend
// and change the upper bits too. An empty text gives the start value itself.
uint64_t lf_fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::vector<std::string> lf_datagrams() {
    std::ifstream in(sourceDir() / "tests/realtraffic/fixtures/verdictFlights.txt");
    replaygen::Description d;
    std::string error;
    EXPECT_TRUE(replaygen::parseDescription(in, d, error)) << error;
    std::vector<std::string> base;
    // The time in t is not used; the datagrams go in one after the other in the order they were
    // generated.
    for (auto& [t, text] : replaygen::gf_generate(d)) base.push_back(text);

    // Every 150th datagram also broken field by field and cut short.
    std::vector<std::string> all = base;
    const char* values[] = {"", "x", "nan", "null", "-1", "0", "1e400", " 5", "12345678901234567890"};
    // A datagram of n fields adds 10n variants: nine bad values and one cut for each field.
    // Changing the step, the values or their order shifts the outcome lines, so the kept file no
    // longer matches.
    for (std::size_t i = 0; i < base.size(); i += 150) {
        std::vector<std::string> fields;
        std::stringstream split(base[i]);
        // getline yields no last empty field after a closing comma, so "a,b," splits into two
        // fields and its variants are rebuilt without that comma.
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            for (const char* v : values) {
                std::vector<std::string> changed = fields;
                changed[k] = v;
                std::string text;
                // The comma goes before each field but the first: a,b,c with k = 1 and the value x
                // becomes "a,x,c".
                for (std::size_t j = 0; j < changed.size(); ++j) text += (j ? "," : "") + changed[j];
                all.push_back(text);
            }
            std::string cut;
            // The first k fields, each with its comma: k = 0 gives an empty datagram, k = 2 gives
            // "a,b,".
            for (std::size_t j = 0; j < k; ++j) cut += fields[j] + ",";
            all.push_back(cut);
        }
    }
    return all;
}

// One line per datagram and set-up: verdict and code, and for an accepted report what was queued.
std::string lf_outcomes() {
    const std::vector<std::string> datagrams = lf_datagrams();
    std::string out;
    struct Setup {
        bool park, elevation, autoRangeTen;
    } setups[] = {{true, true, false}, {true, false, true}, {false, false, false}};
    // Set-ups are the outer loop, so with N datagrams the outcome N + 1 is the first datagram
    // under the second set-up.
    for (const Setup& s : setups) {
        // The park position and elevation are set conditionally below, so what the previous set-up
        // left must go first.
        gf_resetParkAirport();
        if (s.park) gf_setParkAirport("EHAM", "AMS", 52.308601, 4.76389, -11);
        if (s.elevation) gf_setParkElevation(-11);
        g_autoRangeTen = s.autoRangeTen;
        g_staticParkingActive = s.autoRangeTen;
        g_trafficRadiusNm = 40.0;
        g_trafficReader.setRadiusCentre(52.30, 4.76);
        for (const std::string& d : datagrams) {
            {
                // The queue is emptied before each datagram, so a report found afterwards came
                // from this one. The block ends the lock before processDatagram runs.
                std::lock_guard lock(g_reportQueueMutex);
                g_acceptReports = true;
                g_flightReports.clear();
            }
            g_trafficReader.datagram = d;
            g_trafficReader.processDatagram();
            out += qel::format("{} {}", g_trafficReader.lastVerdict.load(), g_trafficReader.lastCode.load());
            // Held to the end of the pass, because r below refers into the queue.
            std::lock_guard lock(g_reportQueueMutex);
            if (!g_flightReports.empty()) {
                // A missing heading or roll enters the digest as -9.
                const FlightRecord& r = g_flightReports.front();
                // What was queued, as a digest: the line stays short, a changed field still shows.
                const std::string queued =
                    qel::format("{} {:.6f} {:.6f} {} {} {} {} {} {} {} {} {} {} {} {}", r.hexid, r.point.lat,
                                r.point.lon, r.point.altitude, r.point.gs, r.point.track, r.point.vs, r.point.tas,
                                r.point.heading.value_or(-9), r.point.roll.value_or(-9), r.callsign, r.type,
                                r.registration, r.origin + ">" + r.destination, r.checksum);
                out += qel::format(" {:016x}", lf_fnv1a(queued));
            }
            out += '\n';
        }
    }
    // These globals outlive the test, so they go back to neutral values for the tests that run
    // after it in the same process.
    gf_resetParkAirport();
    g_autoRangeTen = false;
    g_staticParkingActive = false;
    std::lock_guard lock(g_reportQueueMutex);
    g_flightReports.clear();
    return out;
}

}  // namespace

TEST(TrafficVerdicts, SameAsKeptForAGeneratedRecordingAndItsBrokenVariants) {
    g_rtLocal = true;
    const std::string outcomes = lf_outcomes();
    if (const char* write = std::getenv("CORVANE_WRITE_VERDICTS"); write && std::string(write) == "1") {
        // Binary keeps the line ends as a bare \n on Windows too. The temporary stream is closed
        // at the end of this statement, before the test is skipped.
        std::ofstream(lf_verdictsFile(), std::ios::binary) << outcomes;
        GTEST_SKIP() << "written " << lf_verdictsFile();
    }
    const std::string kept = readFile(lf_verdictsFile());
    ASSERT_FALSE(kept.empty());
    std::istringstream a(outcomes), b(kept);
    std::string lineA, lineB;
    // The kept file leads the loop, so when it ends no outcome has been taken in vain and the
    // check after the loop sees the first surplus one. The first difference stops the test, since
    // one line too many or too few would shift all that follow.
    for (int n = 1; std::getline(b, lineB); ++n) {
        ASSERT_TRUE(std::getline(a, lineA)) << "fewer outcomes than kept, at line " << n;
        ASSERT_EQ(lineA, lineB) << "outcome " << n;
    }
    EXPECT_FALSE(std::getline(a, lineA)) << "more outcomes than kept";
}
