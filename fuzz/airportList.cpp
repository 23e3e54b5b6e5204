// Fuzz target: the airport list of the simulator, input/airports_msfs.xml, and the airport names,
// input/airports_msfs_names.xml (the same bytes serve as both files; each reader takes its own root).
// Invariants: only the documented user error 88 is raised, and a failed read leaves the list empty,
// unknown to gf_findAirport and unread (reading again fails again); an accepted list holds every
// "airport" of "airports", each with finite lat, lon and alt as the file gives them, sorted by code
// in byte order with duplicates in file order; gf_findAirport finds every code (its first entry);
// a second read only answers. The names map holds the first name of every ICAO code and nothing else.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "core/exceptions.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "refdata/airportList.h"

namespace {

struct Expected {
    std::string code;
    std::string iata;
    double lat;
    double lon;
    float alt;
};

bool lf_byteLess(const std::string& a, const std::string& b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c < 0 || (c == 0 && a.size() < b.size());
}

// The airports as the file gives them, in file order (values by strtod/strtof of the attribute).
std::vector<Expected> lf_expectedAirports(const pugi::xml_document& document)
{
    std::vector<Expected> result;
    for (const pugi::xml_node& node : document.child("airports").children("airport")) {
        const char* lat = node.attribute("lat").value();
        const char* lon = node.attribute("lon").value();
        const char* alt = node.attribute("alt").value();
        result.push_back({node.attribute("code").value(), node.attribute("iata").value(), std::strtod(lat, nullptr),
                          std::strtod(lon, nullptr), std::strtof(alt, nullptr)});
    }
    return result;
}

void lf_checkFailedRead(const qel::UserErrorException& e, const std::vector<Expected>& expected)
{
    FUZZ_CHECK_MSG(std::string_view(e.what()).starts_with("88: "), e.what());
    FUZZ_CHECK(g_airports.empty());
    FUZZ_CHECK(!gf_findAirport("EDDF"));
    for (const Expected& airport : expected) FUZZ_CHECK_MSG(!gf_findAirport(airport.code), airport.code);
    // Still unread: the same file fails again rather than answering from a half-read list.
    bool failedAgain = false;
    try {
        gf_readAirports();
    } catch (const qel::UserErrorException&) {
        failedAgain = true;
    }
    FUZZ_CHECK(failedAgain);
    FUZZ_CHECK(g_airports.empty());
}

void lf_checkAcceptedList(bool answer, const std::vector<Expected>& expected)
{
    FUZZ_CHECK(answer == !g_airports.empty());
    FUZZ_CHECK_MSG(g_airports.size() == expected.size(), qel::format("{} read, {} in the file", g_airports.size(), expected.size()));
    std::vector<Expected> sorted = expected;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Expected& a, const Expected& b) { return lf_byteLess(a.code, b.code); });
    for (size_t i = 0; i < g_airports.size(); ++i) {
        const Airport& a = g_airports[i];
        const Expected& e = sorted[i];
        FUZZ_CHECK_MSG(std::isfinite(a.lat) && std::isfinite(a.lon) && std::isfinite(a.alt),
                       qel::format("{}: {} {} {}", a.code, a.lat, a.lon, a.alt));
        FUZZ_CHECK_MSG(a.code == e.code && a.iata == e.iata, a.code + " / " + e.code);
        FUZZ_CHECK_MSG(fuzz::sameValue(a.lat, e.lat) && fuzz::sameValue(a.lon, e.lon) && fuzz::sameValue(a.alt, e.alt), a.code);
        if (i > 0) FUZZ_CHECK_MSG(!lf_byteLess(a.code, g_airports[i - 1].code), a.code);
        const std::optional<Airport> found = gf_findAirport(a.code);
        FUZZ_CHECK_MSG(found && found->code == a.code, a.code);
        const bool firstOfCode = i == 0 || g_airports[i - 1].code != a.code;
        if (firstOfCode) FUZZ_CHECK_MSG(found->iata == a.iata, a.code);
    }
    // Read once: a changed file is not read again.
    fuzz::writeInput(gf_airportListPath(), std::string_view("<broken"));
    const size_t count = g_airports.size();
    FUZZ_CHECK(gf_readAirports() == answer);
    FUZZ_CHECK(g_airports.size() == count);
}

void lf_checkNames(const pugi::xml_document& document, bool loads)
{
    gf_clearAirports();
    bool answer = false;
    try {
        answer = gf_readAirportNames();
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    FUZZ_CHECK(answer == !g_airportNames.empty());
    // A document that fails to load keeps the part parsed before the fault: the program takes none of it.
    std::unordered_map<std::string, std::string> expected;
    if (loads)
        for (const pugi::xml_node& node : document.child("AirportNames").children("airport"))
            expected.try_emplace(node.attribute("ICAO").value(), node.attribute("name").value());
    FUZZ_CHECK_MSG(g_airportNames == expected, qel::format("{} names, {} expected", g_airportNames.size(), expected.size()));
    fuzz::note(qel::format("{} airport names", g_airportNames.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::scratchFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeInput(gf_airportListPath(), bytes);
    fuzz::writeInput(gf_airportNamesPath(), bytes);
    pugi::xml_document document;
    const bool loads = static_cast<bool>(document.load_buffer(data, size));
    const std::vector<Expected> expected = loads ? lf_expectedAirports(document) : std::vector<Expected>{};

    gf_clearAirports();
    try {
        const bool answer = gf_readAirports();
        FUZZ_CHECK_MSG(loads && document.child("airports"), "a list read from a file without \"airports\"");
        fuzz::note(qel::format("{} airports", g_airports.size()));
        lf_checkAcceptedList(answer, expected);
    } catch (const qel::UserErrorException& e) {
        fuzz::note(e.what());
        lf_checkFailedRead(e, expected);
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    lf_checkNames(document, loads);
    gf_clearAirports();
    return 0;
}
