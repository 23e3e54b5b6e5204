/*
 * Turns a CSV of airports into two XML files that are filled in step, one entry in each per
 * accepted row. run checks the command line and calls writeLists, which reads the whole CSV and
 * passes it to buildLists; that splits it with parseCsv and checks row by row. Unusable rows are
 * collected in the Summary and do not stop the work, while larger failures travel as exceptions up
 * to run, which turns them into exit status 1. Nothing is written to disk before both documents
 * are complete.
 */
#include "airportListGen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/format.h"
#include "core/textFileStrings.h"
#include "core/xml.h"
#include "refdata/airportList.h"

namespace fs = std::filesystem;

namespace airportlist {
namespace {

const char* const g_usage =
    "usage: corvane-airportlist --csv FILE --out INPUT_DIR\n"
    "  Writes airports_msfs.xml (code, iata, lat, lon, alt) and airports_msfs_names.xml (ICAO, name)\n"
    "  into INPUT_DIR, the program's input folder, from an OurAirports airports.csv with the columns\n"
    "  icao, iata, latitude, longitude, elevation_ft and name. An airport without elevation gets alt 0;\n"
    "  rows without a usable code or position are left out and listed on stderr.\n";

// Every one of these must appear in the header line. Their order there is free, and other columns
// are ignored.
const std::vector<std::string> g_columns = {"icao", "iata", "latitude", "longitude", "elevation_ft", "name"};

// The whole text is one finite number that the program's reader takes as it is: converted as the
// reader converts it (strtod for a position, strtof for an elevation), without overflow or underflow,
// which the reader would refuse and so stop the start-up.
template <typename T>
std::optional<T> lf_number(const std::string& text, T (*convert)(const char*, char**))
{
    // For an empty text strtod would stop at its start, which is also its end, so the comparison
    // below would accept it as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // The conversion sets errno on a range error but does not clear it on success, so an old
    // ERANGE would reject a good number.
    errno = 0;
    const T value = convert(text.c_str(), &end);
    // The end check refuses trailing text such as "364ft", and isfinite refuses "nan" and "inf",
    // which strtod and strtof accept.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool lf_plainCode(const std::string& code)
{
    // The parameter is an unsigned char because isalnum is undefined for negative values, which
    // bytes above 127 would be in a signed char.
    return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

std::vector<std::vector<std::string>> parseCsv(std::string_view text)
{
    // Left in place, the mark would become part of the first column name, and that column would
    // not be found.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool rowStarted = false;  // the row has a character (an empty line gives no row)
    size_t line = 1;
    size_t quoteLine = 0;
    // Pushes the last field, which no comma has ended, and then the row. So "a," gives two fields,
    // the second empty. Both variables are cleared because a moved-from string or vector has no
    // guaranteed content.
    const auto endRow = [&] {
        if (rowStarted) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        rowStarted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote character and the field goes on. The second
            // quote is skipped, as it would otherwise close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // A line end inside quotes belongs to the field, yet it still counts, so that the
                // line named in an error is right.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            quoteLine = line;
            // Set at the quote itself, so a line holding just "" is a row with one empty field and
            // not an empty line.
            rowStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            rowStarted = true;
        } else if (c == '\n') {
            endRow();
            ++line;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // the LF ends the row
        } else {
            field += c;
            rowStarted = true;
        }
    }
    if (quoted) throw std::runtime_error(qel::format("quoted field from line {} does not end", quoteLine));
    // The last row may lack a line end; if it has one, rowStarted is false here and nothing is
    // added.
    endRow();
    return rows;
}

Summary buildLists(std::string_view csvText, pugi::xml_document& airports, pugi::xml_document& names)
{
    const std::vector<std::vector<std::string>> rows = parseCsv(csvText);
    if (rows.empty()) throw std::runtime_error("no header line");
    std::map<std::string, size_t> column;
    for (const std::string& name : g_columns) {
        // Header names are compared after trimming, and if a name occurs twice the first column
        // with it is used.
        const auto found = std::find_if(rows[0].begin(), rows[0].end(), [&](const std::string& h) { return gf_trim(h) == name; });
        if (found == rows[0].end()) throw std::runtime_error(qel::format("no column \"{}\" in the header line", name));
        column[name] = static_cast<size_t>(found - rows[0].begin());
    }

    // Content left in the caller's documents is dropped, but only after the header has passed its
    // checks.
    airports.reset();
    names.reset();
    pugi::xml_node airportList = airports.append_child("airports");
    pugi::xml_node nameList = names.append_child("AirportNames");
    Summary summary;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        // A row shorter than the header reads as empty in the missing columns, so without an
        // elevation field it still gets alt 0.
        const auto field = [&](const char* name) {
            const size_t index = column[name];
            return index < row.size() ? gf_trim(row[index]) : std::string();
        };
        const auto skip = [&](const std::string& reason) {
            // rows[0] is the header, so r = 1 is reported as row 2. Empty lines are not counted,
            // and a quoted field over several lines counts as part of one row.
            summary.skipped.push_back(qel::format("row {}: {}", r + 1, reason));
        };
        const std::string code = field("icao");
        const std::string lat = field("latitude");
        const std::string lon = field("longitude");
        std::string alt = field("elevation_ft");
        if (!lf_plainCode(code)) {
            skip(qel::format("ICAO code \"{}\" is not letters and digits", code));
            continue;
        }
        const std::optional<double> latitude = lf_number<double>(lat, std::strtod);
        const std::optional<double> longitude = lf_number<double>(lon, std::strtod);
        // The null tests stand before the dereferences, and the limits themselves, 90 and 180, are
        // allowed.
        if (!latitude || std::abs(*latitude) > 90.0 || !longitude || std::abs(*longitude) > 180.0) {
            skip(qel::format("{}: position \"{}\", \"{}\" is not one on the globe", code, lat, lon));
            continue;
        }
        if (alt.empty()) {
            // The program reads every airport's alt as a number; an unknown elevation is sea level.
            alt = "0";
            // Elevation is the last check, so a row counted here is sure to be written.
            ++summary.withoutElevation;
        } else if (!lf_number<float>(alt, std::strtof)) {
            skip(qel::format("{}: elevation \"{}\" is no number", code, alt));
            continue;
        }
        pugi::xml_node airport = airportList.append_child("airport");
        airport.append_attribute("code") = code.c_str();
        airport.append_attribute("iata") = field("iata").c_str();
        // The trimmed source text is written rather than the parsed number, so no digits are lost
        // to rounding.
        airport.append_attribute("lat") = lat.c_str();
        airport.append_attribute("lon") = lon.c_str();
        airport.append_attribute("alt") = alt.c_str();
        pugi::xml_node name = nameList.append_child("airport");
        name.append_attribute("ICAO") = code.c_str();
        name.append_attribute("name") = field("name").c_str();
        ++summary.airports;
    }
    return summary;
}

Summary writeLists(const std::filesystem::path& csvFile, const std::filesystem::path& outFolder)
{
    // Binary mode hands parseCsv the line ends as they are stored.
    std::ifstream in(csvFile, std::ios::binary);
    if (!in) throw std::runtime_error(qel::format("cannot open \"{}\"", csvFile.string()));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error(qel::format("cannot read \"{}\"", csvFile.string()));

    pugi::xml_document airports;
    pugi::xml_document names;
    const Summary summary = buildLists(text.str(), airports, names);
    // This comes before any writing, so a CSV without a usable airport leaves existing lists
    // untouched.
    if (summary.airports == 0) throw std::runtime_error(qel::format("no airport in \"{}\"", csvFile.string()));
    std::error_code error;
    fs::create_directories(outFolder, error);
    if (error) throw std::runtime_error(qel::format("cannot create \"{}\": {}", outFolder.string(), error.message()));
    // The file names come from the program's own paths, so the output has the names it looks for,
    // whatever folder is chosen.
    for (const auto& [document, file] : {std::pair{&airports, gf_airportListPath().filename()},
                                         std::pair{&names, gf_airportNamesPath().filename()}}) {
        if (!gf_saveXml(*document, outFolder / file))
            throw std::runtime_error(qel::format("cannot write \"{}\"", (outFolder / file).string()));
    }
    return summary;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    fs::path csv;
    fs::path outFolder;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option at the end of the line has no value and falls through to the usage error
        // instead of reading past the arguments.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            out << g_usage;
            return 0;
        } else if (arg == "--csv" && hasValue) {
            csv = args[++i];
        } else if (arg == "--out" && hasValue) {
            outFolder = args[++i];
        } else {
            err << "corvane-airportlist: unknown or incomplete option " << arg << "\n" << g_usage;
            return 2;
        }
    }
    if (csv.empty() || outFolder.empty()) {
        err << g_usage;
        return 2;
    }
    try {
        const Summary summary = writeLists(csv, outFolder);
        // Rows left out are reported on the error stream, but the exit status stays 0.
        for (const std::string& line : summary.skipped) err << "corvane-airportlist: left out " << line << "\n";
        out << qel::format("corvane-airportlist: {} airports ({} without elevation, written with alt 0) into \"{}\"\n",
                           summary.airports, summary.withoutElevation, outFolder.string());
        return 0;
    } catch (const std::exception& e) {
        err << "corvane-airportlist: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace airportlist
