#pragma once
// Builds the airport list and the airport names that the program ships (input/airports_msfs.xml,
// input/airports_msfs_names.xml) from an OurAirports-style CSV file whose header names the columns:
//   icao,iata,latitude,longitude,elevation_ft,name,country,size
//   EDDF,FRA,50.033333,8.570556,364,Frankfurt am Main Airport,DE,large_airport
// Fields follow RFC 4180 (a quoted field may hold commas, line ends and "" for one quote); the
// columns used are icao, iata, latitude, longitude, elevation_ft and name. See SOURCES.md.
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace airportlist {

// The rows of a CSV text, each a list of fields. A UTF-8 byte-order mark at the start is dropped;
// LF and CR LF end a row; an empty line gives no row. A quoted field that never ends raises
// std::runtime_error.
std::vector<std::vector<std::string>> parseCsv(std::string_view text);

struct Summary {
    size_t airports = 0;           // airports written
    size_t withoutElevation = 0;   // of them, written with alt 0 for want of an elevation
    std::vector<std::string> skipped;  // one "row N: reason" per row left out (the header is row 1)
};

// Fills `airports` (root "airports") and `names` (root "AirportNames") from the CSV text. Rows
// without an ICAO code of letters and digits, or whose position is no number within [-90, 90] and
// [-180, 180], or whose elevation is present but no number, are left out and named in the summary. A
// number counts only when the program's reader takes it: within the range of a double (position) or
// a float (elevation), neither overflowing nor underflowing.
// A missing column raises std::runtime_error.
Summary buildLists(std::string_view csvText, pugi::xml_document& airports, pugi::xml_document& names);

// Reads the CSV file and writes both files into `outFolder` (created when missing), each replacing
// its old version only when complete. Raises std::runtime_error with the reason on failure, also
// when no airport is left to write.
Summary writeLists(const std::filesystem::path& csvFile, const std::filesystem::path& outFolder);

// The command line of corvane-airportlist; returns the exit status (0 done, 1 failed, 2 usage).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace airportlist
