// Fuzz target: a scenery .BGL file as the airports scan reads it (its airport records, helipads and
// parkings). Invariants: reading never throws and ends for any bytes; every airport read has a
// four-character identifier of digits and capitals; every stand is finite, lies at a valid position
// outside the null box, has 1 < radius < 200 m, no stand keeps a duplicate mark, ids are unique within
// the airport, and the helipad count is the number of heli stands; the quick section test of the
// file agrees with the same test on the bytes.
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "airportdata/bglReader.h"
#include "core/format.h"
#include "fuzzSupport.h"

namespace {

const std::unordered_map<std::string, std::string> g_names = {{"EGLL", "London Heathrow"}};

void lf_checkAirport(const BglAirport& airport)
{
    const ApfData& data = airport.data;
    FUZZ_CHECK_MSG(data.icao.size() == 4, data.icao);
    for (char c : data.icao) FUZZ_CHECK_MSG((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'), data.icao);
    FUZZ_CHECK(data.altitude >= -20 && data.altitude <= 10000);
    std::set<std::string> ids;
    int helipads = 0;
    for (const Stand& s : data.stands) {
        FUZZ_CHECK_MSG(ids.insert(s.id).second, qel::format("{} twice in {}", s.id, data.icao));
        FUZZ_CHECK_MSG(std::isfinite(s.latitude) && std::isfinite(s.longitude) && std::isfinite(s.heading) &&
                           std::isfinite(s.radius),
                       s.id);
        FUZZ_CHECK_MSG(gf_bglPositionValid(s.latitude, s.longitude), qel::format("{} {},{}", s.id, s.latitude, s.longitude));
        const double metres = s.radius * g_nmToMetres;
        FUZZ_CHECK_MSG(metres > 1.0 - 1e-9 && metres < 200.0 + 1e-9, qel::format("{} radius {}", s.id, metres));
        FUZZ_CHECK_MSG(!s.duplicateId, s.id);
        FUZZ_CHECK(s.options.empty());
        if (s.heli) ++helipads;
    }
    FUZZ_CHECK_MSG(helipads == airport.helipads, qel::format("{}: {} heli stands, {} counted", data.icao, helipads,
                                                           airport.helipads));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const BglParse parse = gf_parseBgl(bytes, "fuzz.bgl", g_names);
    for (const BglAirport& airport : parse.airports) lf_checkAirport(airport);
    fuzz::note(qel::format("{} airports{}", parse.airports.size(), parse.error ? ", ended by: " + *parse.error : ""));

    const std::filesystem::path path = fuzz::scratchFolder() / "input.bgl";
    fuzz::writeInput(path, bytes);
    FUZZ_CHECK(lf_hasAirportSection(path) == gf_bglListsAirportSection(bytes, size));
    return 0;
}
