#pragma once
// The airports of the simulator, from the list shipped in the input folder, and the search for the
// airport the user aircraft stands at. input/airports_msfs.xml:
//   <airports>
//     <airport code="EDDF" iata="FRA" lat="50.033333" lon="8.570556" alt="364"/>
// input/airports_msfs_names.xml (read only for the airports scan, which names its files):
//   <AirportNames>
//     <airport ICAO="EDDF" name="Frankfurt am Main Airport"/>
// The list is read once per process on the start-up thread and is read-only afterwards; before then
// only gf_findAirport may be called from another thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geodesy.h"

struct Airport {
    std::string code;  // ICAO
    std::string iata;  // may be empty
    double lat = 0.0;  // degrees
    double lon = 0.0;  // degrees
    float alt = 0.0f;  // elevation, feet
};

// Sorted by code in byte order (duplicated codes keep their file order).
extern std::vector<Airport> g_airports;
// The name under which the main window's destination field and the live traffic know the list.
inline std::vector<Airport>& g_airportList = g_airports;
// ICAO code to airport name; filled for the airports scan and emptied by it when it ends.
extern std::unordered_map<std::string, std::string> g_airportNames;

std::filesystem::path gf_airportListPath();   // input/airports_msfs.xml
std::filesystem::path gf_airportNamesPath();  // input/airports_msfs_names.xml

inline constexpr double g_closestAirportRangeNm = 5.0;  // the user stands at an airport within this

// Reads the list the first time it is called; later calls only answer. True when the list is not
// empty. A file that does not load, lacks "airports", or has an airport whose lat, lon or alt is
// missing or no number raises qel::UserErrorException 88; the list then stays empty and unread.
bool gf_readAirports();
// Adds the names of the names file (the first name of a code stays); true when the map is not
// empty. A missing or broken file gives no names and no error.
bool gf_readAirportNames();
// Takes over a list built in memory as if it had been read (sorted by code, storage shrunk, marked
// read): benchmarks and tools, once, in place of gf_readAirports.
void gf_takeAirports(std::vector<Airport> airports);
// The first airport with exactly this code (no case folding). Callable from any thread (the main
// window's destination field): until the list has been read completely it knows no airport.
std::optional<Airport> gf_findAirport(const std::string& code);
// "EDDF (FRA)"; the code alone without IATA code; "?" in place of an empty code.
std::string gf_airportText(const Airport& airport);

// The airport the position lies at (within 5 nm). When the airport nearest to the position was met
// after another one within range (in code order), the nearest stands of both airport files decide
// between the two.
std::optional<Airport> gf_closestAirport(const LatLon& position);

// Distance in nm from the position to the nearest stand of the airport's file (100 when there is
// none), the stand's id into `standId`. The airport files sit above this subsystem: the start-up
// installs gf_readDestApfForClosestStand (airportdata/apfLocation.h). Until then, and after an
// empty function is installed, every airport counts as having no file.
using ClosestStandLookup = std::function<double(const std::string& code, const LatLon& position, std::string& standId)>;
void gf_setClosestStandLookup(ClosestStandLookup lookup);

// Empties the list and the names and forgets that the list was read (tests).
void gf_clearAirports();
