#include "refdata/airportList.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <pugixml.hpp>

#include "core/errors.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/xml.h"

namespace fs = std::filesystem;

std::vector<Airport> g_airports;
std::unordered_map<std::string, std::string> g_airportNames;

// Made when asked: the folder names are globals of another library, not yet built during static start-up.
std::filesystem::path gf_airportListPath()
{
    return g_inputFolder / g_airportListFile;
}

std::filesystem::path gf_airportNamesPath()
{
    return g_inputFolder / "airports_msfs_names.xml";
}

namespace {

constexpr size_t g_airportsReserved = 44000;  // the simulator knows somewhat fewer airports
constexpr double g_noStandNearNm = 100.0;     // the lookup's answer for an airport without a file
constexpr double g_metresPerNm = 1852.0;

std::atomic<bool> s_airportsRead{false};

double lf_noAirportFile(const std::string&, const LatLon&, std::string&)
{
    return g_noStandNearNm;
}

ClosestStandLookup s_closestStand = lf_noAirportFile;

// The standard conversions (leading blanks skipped, the longest number at the start taken, the rest
// ignored), failing with the texts the Windows build's library gives them, so the error reads the same.
// "nan" and "inf" convert without a range error, yet name no position or elevation: they count as no
// number, so the list never holds an airport that every distance would miss.
template <typename T>
T lf_leadingNumber(const std::string& text, T (*convert)(const char*, char**), const char* name)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const T value = convert(begin, &end);
    if (end == begin) throw std::invalid_argument(qel::format("invalid {} argument", name));
    if (errno == ERANGE) throw std::out_of_range(qel::format("{} argument out of range", name));
    if (!std::isfinite(value)) throw std::invalid_argument(qel::format("invalid {} argument", name));
    return value;
}

double lf_stod(const std::string& text)
{
    return lf_leadingNumber<double>(text, std::strtod, "stod");
}

float lf_stof(const std::string& text)
{
    return lf_leadingNumber<float>(text, std::strtof, "stof");
}

// The number of one attribute; a failure names the airport and the attribute in the log before the
// start-up stops with the conversion's own text.
template <typename Convert>
auto lf_number(const pugi::xml_node& node, const char* name, const std::string& code, Convert convert)
{
    const std::string text = gf_attribute(node, name);
    try {
        return convert(text);
    } catch (const std::logic_error& e) {
        gf_log(qel::format("airport \"{}\" in \"{}\": {}=\"{}\" is no number", code, gf_airportListPath().string(), name, text));
        throw gf_userError(userErrors::airportListOther, e.what());
    }
}

void lf_sortByCode(std::vector<Airport>& airports)
{
    std::stable_sort(airports.begin(), airports.end(), [](const Airport& a, const Airport& b) { return a.code < b.code; });
}

// The list becomes the program's, complete, before it counts as read: a lookup from another thread
// (the destination field is open while the start-up reads the list) sees either no list or all of it.
void lf_takeOver(std::vector<Airport>&& airports)
{
    g_airports = std::move(airports);
    g_airports.shrink_to_fit();
    s_airportsRead.store(true, std::memory_order_release);
}

std::vector<Airport> lf_loadAirports()
{
    std::vector<Airport> airports;
    airports.reserve(g_airportsReserved);
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = document.load_file(gf_airportListPath().c_str());
    if (!loaded)
        throw gf_userError(userErrors::airportListOther,
                           qel::format("{} not loaded {}", gf_airportListPath().string(), loaded.description()));
    const pugi::xml_node list = document.child("airports");
    if (!list) throw gf_userError(userErrors::airportListOther, qel::format("{} not found", gf_airportListPath().string()));
    for (const pugi::xml_node& node : list.children("airport")) {
        Airport airport;
        airport.code = gf_attribute(node, "code");
        airport.iata = gf_attribute(node, "iata");
        airport.lat = lf_number(node, "lat", airport.code, lf_stod);
        airport.lon = lf_number(node, "lon", airport.code, lf_stod);
        airport.alt = lf_number(node, "alt", airport.code, lf_stof);
        airports.push_back(std::move(airport));
    }
    lf_sortByCode(airports);
    return airports;
}

}  // namespace

bool gf_readAirports()
{
    if (s_airportsRead.load(std::memory_order_acquire)) return !g_airports.empty();
    // Read aside and taken over only when complete: a failed read leaves no part of the list behind.
    std::vector<Airport> airports = lf_loadAirports();
    gf_log(qel::format("{} airports read from \"{}\"", airports.size(), gf_airportListPath().string()));
    lf_takeOver(std::move(airports));
    return !g_airports.empty();
}

void gf_takeAirports(std::vector<Airport> airports)
{
    lf_sortByCode(airports);
    lf_takeOver(std::move(airports));
}

bool gf_readAirportNames()
{
    pugi::xml_document document;
    if (document.load_file(gf_airportNamesPath().c_str())) {
        for (const pugi::xml_node& node : document.child("AirportNames").children("airport"))
            g_airportNames.try_emplace(gf_attribute(node, "ICAO"), gf_attribute(node, "name"));
    }
    gf_log(qel::format("{} airport names read from \"{}\"", g_airportNames.size(), gf_airportNamesPath().string()));
    return !g_airportNames.empty();
}

std::optional<Airport> gf_findAirport(const std::string& code)
{
    if (!s_airportsRead.load(std::memory_order_acquire)) return std::nullopt;  // still being read
    const auto found = std::find_if(g_airports.begin(), g_airports.end(), [&](const Airport& a) { return a.code == code; });
    if (found == g_airports.end()) return std::nullopt;
    return *found;
}

std::string gf_airportText(const Airport& airport)
{
    std::string text = airport.code.empty() ? std::string("?") : airport.code;
    if (!airport.iata.empty()) text += " (" + airport.iata + ")";
    return text;
}

std::optional<Airport> gf_closestAirport(const LatLon& position)
{
    const Airport* closest = nullptr;
    const Airport* neighbour = nullptr;
    double best = g_noStandNearNm;
    for (const Airport& airport : g_airports) {
        // Airports clearly beyond the range in latitude alone are passed over without the trigonometry.
        const LatLon at{airport.lat, airport.lon};
        if (gf_latitudeShowsFarther(position, at, g_closestAirportRangeNm))
            continue;
        const double d = gf_distanceNm(position, at);
        if (d <= g_closestAirportRangeNm && d < best) {
            best = d;
            neighbour = closest;
            closest = &airport;
        }
    }
    if (closest == nullptr) return std::nullopt;
    if (neighbour == nullptr) return *closest;

    // Two airports within reach of each other: the one whose stand the aircraft is nearer to wins.
    gf_log(qel::format("Airport {} is closest, neighbour is {}", closest->code, neighbour->code));
    std::string closestStand;
    std::string neighbourStand;
    const double dc = s_closestStand(closest->code, position, closestStand);
    const double dn = s_closestStand(neighbour->code, position, neighbourStand);
    if (dc <= dn) return *closest;
    gf_log(qel::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
                       closest->code, neighbourStand, neighbour->code, dn * g_metresPerNm));
    return *neighbour;
}

void gf_setClosestStandLookup(ClosestStandLookup lookup)
{
    s_closestStand = lookup ? std::move(lookup) : ClosestStandLookup(lf_noAirportFile);
}

void gf_clearAirports()
{
    g_airports.clear();
    g_airports.shrink_to_fit();
    g_airportNames.clear();
    s_airportsRead = false;
}
