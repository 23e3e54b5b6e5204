// Fuzz target: an airport file of the archive (meta block, parameters, park positions with their
// schedule options), read as the park airport's file.
// Invariants: a file that reads back is written (full form) and re-read equal: the same stands in
// the same order with the same ids and kinds, positions within the writer's rounding, and the
// second write reads back equal again; every stand's options survive a write and a
// re-read unchanged; stands are numbered 1..n and neighbours are valid, ascending stand numbers.
#include <cmath>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/apfData.h"
#include "airportdata/apfReader.h"
#include "airportdata/apfWriter.h"
#include "airportdata/parkAirport.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "standChecks.h"

namespace {

const std::string g_inputPath = "airports/archive/stock/EHAM.xml";
const std::string g_firstCopy = "airports/archive/stock/EHAM1.xml";
const std::string g_secondCopy = "airports/archive/stock/EHAM2.xml";

void lf_clearStands()
{
    std::lock_guard lock(g_standsMutex);
    g_stands.clear();
}

std::vector<Stand> lf_takeStands()
{
    std::lock_guard lock(g_standsMutex);
    std::vector<Stand> stands = std::move(g_stands);
    g_stands.clear();
    return stands;
}

// The stands of the file, or nothing when it does not read back.
bool lf_read(const std::string& path, ApfInfo& info, uint64_t& qualityFactors, std::vector<Stand>& stands)
{
    lf_clearStands();
    gf_resetParkAirport();
    gf_setParkAirport("EHAM", "AMS", 52.3086, 4.7639, -11.0);
    std::string error;
    try {
        error = gf_readApf(path, info, qualityFactors);
    } catch (const std::exception&) {
        error = "raised";
    }
    stands = lf_takeStands();
    return error.empty();
}

// Within the writer's rounding; huge values also within the last digits the unit conversion moves.
bool lf_near(double a, double b, double tolerance)
{
    return fuzz::sameValue(a, b) || std::fabs(a - b) <= tolerance + 1e-12 * std::fabs(a);
}

// The options of a stand written as the writer writes them and read as the reader reads them.
void lf_checkOptionsRoundTrip(const Stand& stand)
{
    pugi::xml_document document;
    pugi::xml_node parkPos = document.append_child("parkpos");
    for (const StandOption& option : stand.options) lf_writeOpt(parkPos, option);
    std::ostringstream text;
    document.save(text);
    pugi::xml_document reread;
    FUZZ_CHECK_MSG(reread.load_string(text.str().c_str()), text.str());
    const std::vector<StandOption> back = lf_readOpts(reread.child("parkpos"), true, false);
    FUZZ_CHECK_MSG(back.size() == stand.options.size(),
                   qel::format("stand {}: {} options, {} read back", stand.id, stand.options.size(), back.size()));
    for (size_t i = 0; i < back.size(); ++i)
        FUZZ_CHECK_MSG(fuzz::sameOption(stand.options[i], back[i]),
                       qel::format("stand {} option {} changed: {}", stand.id, i + 1, text.str()));
}

void lf_checkSameStands(const std::vector<Stand>& a, const std::vector<Stand>& b)
{
    FUZZ_CHECK_MSG(a.size() == b.size(), qel::format("{} stands, {} read back", a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i) {
        const Stand& s = a[i];
        const Stand& t = b[i];
        const std::string where = qel::format("stand {} \"{}\"", i + 1, s.id);
        FUZZ_CHECK_MSG(s.id == t.id, where);
        FUZZ_CHECK_MSG(lf_near(s.latitude, t.latitude, 0.6e-6) && lf_near(s.longitude, t.longitude, 0.6e-6), where);
        FUZZ_CHECK_MSG(lf_near(s.heading, t.heading, 0.06 * g_degreesToRadians), where);
        FUZZ_CHECK_MSG(lf_near(s.radius, t.radius, 0.06 * g_metresToNm), where);
        FUZZ_CHECK_MSG(s.ramp == t.ramp && s.heli == t.heli, where);
        FUZZ_CHECK_MSG(s.heli || s.cargo == t.cargo, where);  // a helipad is written without cargo
    }
}

ApfData lf_dataOf(const ApfInfo& info, uint64_t qualityFactors, const std::vector<Stand>& stands)
{
    ApfData data;
    data.icao = "EHAM";
    data.airportName = info.name;
    data.publisher = info.publisher;
    data.altitude = info.altitude;
    data.qfReal = static_cast<int32_t>(qualityFactors & 0xFFFFFFFFu);
    data.qfSoft = static_cast<int32_t>(qualityFactors >> 32);
    data.stands = stands;
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    fuzz::writeInput(g_inputPath, data, size);

    ApfInfo info;
    uint64_t qualityFactors = 0;
    std::vector<Stand> first;
    if (!lf_read(g_inputPath, info, qualityFactors, first)) return 0;
    fuzz::note(qel::format("{} stands read", first.size()));
    fuzz::checkStandNumbering(first);
    for (const Stand& stand : first) lf_checkOptionsRoundTrip(stand);

    FUZZ_CHECK(gf_writeApf(lf_dataOf(info, qualityFactors, first), g_firstCopy, false));
    ApfInfo info2;
    uint64_t qualityFactors2 = 0;
    std::vector<Stand> second;
    FUZZ_CHECK_MSG(lf_read(g_firstCopy, info2, qualityFactors2, second), "the written file does not read back");
    FUZZ_CHECK_MSG(info2.name == info.name && info2.publisher == info.publisher && info2.altitude == info.altitude,
                   qel::format("name \"{}\"/\"{}\" publisher \"{}\"/\"{}\" altitude {}/{}", info.name, info2.name,
                               info.publisher, info2.publisher, info.altitude, info2.altitude));
    lf_checkSameStands(first, second);

    FUZZ_CHECK(gf_writeApf(lf_dataOf(info2, qualityFactors2, second), g_secondCopy, false));
    ApfInfo info3;
    uint64_t qualityFactors3 = 0;
    std::vector<Stand> third;
    FUZZ_CHECK_MSG(lf_read(g_secondCopy, info3, qualityFactors3, third), "the second written file does not read back");
    FUZZ_CHECK(info3.name == info2.name && info3.publisher == info2.publisher && info3.altitude == info2.altitude);
    lf_checkSameStands(second, third);
    return 0;
}
