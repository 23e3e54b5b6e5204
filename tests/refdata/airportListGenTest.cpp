/*
 * Runs the airport list generator inside the test process and reads what it wrote with the
 * program's own list reader. A CSV file goes through airportlist::run into the folder given by
 * --out, from where gf_readAirports and gf_readAirportNames fill the globals g_airports and
 * g_airportNames. Messages are caught in two string streams and compared word for word, so a
 * changed wording fails here. The globals outlast a test, which is why the fixture clears them on
 * both sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "airportListGen.h"
#include "programFolder.h"
#include "refdata/airportList.h"

namespace {

class AirportListGen : public ::testing::Test {
protected:
    // The airport list is read once per process; without clearing it, a later test would get the
    // list of an earlier one instead of its own file.
    AirportListGen() { gf_clearAirports(); }
    ~AirportListGen() override { gf_clearAirports(); }

    // Both streams are emptied first, so after a call they hold the text of that run alone.
    int run(const std::vector<std::string>& args)
    {
        out.str("");
        err.str("");
        return airportlist::run(args, out, err);
    }

    ProgramFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

}  // namespace

TEST_F(AirportListGen, CsvFields)
{
    using Rows = std::vector<std::vector<std::string>>;
    // The byte order mark is dropped, quotes protect commas and line breaks, a doubled quote
    // stands for one, a blank line gives no row and a lone comma gives two empty fields. The
    // literal is split after \xBF because the following "a" is a hex digit and would be taken into
    // the escape.
    EXPECT_EQ(airportlist::parseCsv("\xEF\xBB\xBF" "a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n\r\n,\n\"two\nlines\",z"),
              (Rows{{"a", "b"}, {"x, y", "say \"hi\""}, {"", ""}, {"two\nlines", "z"}}));
    // A quote still open at the end of the text is an error, not a field that runs to the end.
    EXPECT_THROW(airportlist::parseCsv("a,b\n\"open,x\n"), std::runtime_error);
}

TEST_F(AirportListGen, WrittenListReadsBack)
{
    // The header is row 1 in the messages, so ",XXX" is row 6. The second EDDF in row 11 is valid
    // and stays in the list. 1e-400 is too small for a double and 1e300 too large for a float, so
    // both rows are left out although they look like numbers.
    writeFile("airports.csv",
              "icao,iata,latitude,longitude,elevation_ft,name,country,size\r\n"
              "EDDF,FRA,50.033333,8.570556,364,Frankfurt am Main Airport,DE,large_airport\r\n"
              "ENAL,AES,62.562500,6.119700,69,\"\xC3\x85lesund Airport, Vigra\",NO,medium_airport\r\n"
              "LIBF,FOG,41.432899,15.535000,265,\"Foggia \"\"Gino Lisa\"\" Airport\",IT,medium_airport\r\n"
              "HKNY,,0.032933,37.026901,,Laikipia Air Base,KE,medium_airport\r\n"
              ",XXX,1,2,3,No code,ZZ,medium_airport\r\n"
              "BAD1,,91,2,3,Off the globe,ZZ,medium_airport\r\n"
              "BAD2,,north,2,3,No number,ZZ,medium_airport\r\n"
              "BAD3,,1,2,high,Bad elevation,ZZ,medium_airport\r\n"
              "EG<L,,1,2,3,Markup in the code,ZZ,medium_airport\r\n"
              "EDDF,,1,2,3,Second Frankfurt,DE,medium_airport\r\n"
              "BAD4,,1e-400,2,3,Position underflows,ZZ,medium_airport\r\n"
              "BAD5,,1,2,1e300,Elevation beyond a float,ZZ,medium_airport\r\n");
    // Rows left out are reported on stderr but do not make the run fail.
    ASSERT_EQ(run({"--csv", "airports.csv", "--out", "input"}), 0) << err.str();
    EXPECT_EQ(out.str(), "corvane-airportlist: 5 airports (1 without elevation, written with alt 0) into \"input\"\n");
    EXPECT_EQ(err.str(), "corvane-airportlist: left out row 6: ICAO code \"\" is not letters and digits\n"
                         "corvane-airportlist: left out row 7: BAD1: position \"91\", \"2\" is not one on the globe\n"
                         "corvane-airportlist: left out row 8: BAD2: position \"north\", \"2\" is not one on the globe\n"
                         "corvane-airportlist: left out row 9: BAD3: elevation \"high\" is no number\n"
                         "corvane-airportlist: left out row 10: ICAO code \"EG<L\" is not letters and digits\n"
                         "corvane-airportlist: left out row 12: BAD4: position \"1e-400\", \"2\" is not one on the globe\n"
                         "corvane-airportlist: left out row 13: BAD5: elevation \"1e300\" is no number\n");

    ASSERT_TRUE(gf_readAirports());
    ASSERT_EQ(g_airports.size(), 5u);
    // Of the two EDDF entries the first in the file must be found; the second would give latitude
    // 1.
    const auto eddf = gf_findAirport("EDDF");
    ASSERT_TRUE(eddf);
    EXPECT_EQ(gf_airportText(*eddf), "EDDF (FRA)");
    EXPECT_DOUBLE_EQ(eddf->lat, 50.033333);
    EXPECT_DOUBLE_EQ(eddf->lon, 8.570556);
    EXPECT_FLOAT_EQ(eddf->alt, 364.0f);
    const auto hkny = gf_findAirport("HKNY");
    ASSERT_TRUE(hkny);
    EXPECT_EQ(gf_airportText(*hkny), "HKNY");
    // The elevation was empty in the CSV and comes back as 0.
    EXPECT_FLOAT_EQ(hkny->alt, 0.0f);

    ASSERT_TRUE(gf_readAirportNames());
    // One fewer than the airports: names are kept by code, and the second EDDF adds none.
    EXPECT_EQ(g_airportNames.size(), 4u);
    EXPECT_EQ(g_airportNames.at("EDDF"), "Frankfurt am Main Airport");
    EXPECT_EQ(g_airportNames.at("ENAL"), "\xC3\x85lesund Airport, Vigra");
    EXPECT_EQ(g_airportNames.at("LIBF"), "Foggia \"Gino Lisa\" Airport");
}

// The counts belong to the shipped CSV and have to be changed together with it. An empty stderr
// shows that none of its rows was left out.
TEST_F(AirportListGen, ShippedSourceGivesTheWholeList)
{
    ASSERT_EQ(run({"--csv", (sourceDir() / "tools" / "airportlist" / "source" / "airports.csv").string(), "--out", "input"}), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "corvane-airportlist: 4955 airports (69 without elevation, written with alt 0) into \"input\"\n");
    ASSERT_TRUE(gf_readAirports());
    EXPECT_EQ(g_airports.size(), 4955u);
    EXPECT_TRUE(std::is_sorted(g_airports.begin(), g_airports.end(),
                               [](const Airport& a, const Airport& b) { return a.code < b.code; }));
    // About half a nautical mile from the EDDF position, well within the 5 nm limit.
    const auto closest = gf_closestAirport({50.04, 8.56});
    ASSERT_TRUE(closest);
    EXPECT_EQ(gf_airportText(*closest), "EDDF (FRA)");
    EXPECT_TRUE(gf_readAirportNames());
    // As many names as airports, so no code comes twice in the shipped list.
    EXPECT_EQ(g_airportNames.size(), 4955u);
}

TEST_F(AirportListGen, CommandLine)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* errPart;  // part of stderr ("" for none)
    };
    // Two files that can be opened but not used: one has the full header and no airport, the other
    // an airport but no name column. Both end with status 1, as a missing file does; a wrong
    // command line gives 2.
    writeFile("header-only.csv", "icao,iata,latitude,longitude,elevation_ft,name\n");
    writeFile("no-name.csv", "icao,iata,latitude,longitude,elevation_ft\nEDDF,FRA,50,8,364\n");
    const std::vector<Row> rows = {
        {"help", {"--help"}, 0, ""},
        {"no option", {}, 2, "usage: corvane-airportlist"},
        {"no output folder", {"--csv", "a.csv"}, 2, "usage"},
        {"unknown option", {"--csv", "a.csv", "--out", "input", "--force"}, 2, "unknown or incomplete option --force"},
        {"missing file", {"--csv", "missing.csv", "--out", "input"}, 1, "cannot open \"missing.csv\""},
        {"no airport", {"--csv", "header-only.csv", "--out", "input"}, 1, "no airport in \"header-only.csv\""},
        {"missing column", {"--csv", "no-name.csv", "--out", "input"}, 1, "no column \"name\" in the header line"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run(row.args), row.status);
        EXPECT_NE(err.str().find(row.errPart), std::string::npos) << err.str();
        // A run that fails must not leave a list behind. The rows share one folder, so a list
        // written by one row would fail the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(gf_airportListPath()));
    }
    // Run again because the last row of the loop has replaced the text in out.
    run({"--help"});
    EXPECT_NE(out.str().find("usage: corvane-airportlist --csv FILE --out INPUT_DIR"), std::string::npos);
}
