/*
 * Checks how the airport list and the airport names are read from XML, how an airport is found by
 * code, and how the closest one to a position is chosen. Most tests write a small file, read it
 * into the global g_airports and compare the list, the answers and the log; some fill g_airports
 * directly. A successful read, even of an empty list, is final until gf_clearAirports, while a
 * failed one may be repeated. The choice of the closest airport can also ask a stand lookup, which
 * the tests replace with their own function.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "programFolder.h"
#include "refdata/airportList.h"

namespace {

// 1852 m divided by 0.3048 m; needed because gf_destinationPoint takes its distance in feet.
constexpr double s_feetPerNmExact = 6076.115485564304;

class AirportList : public ::testing::Test {
protected:
    AirportList() { gf_clearAirports(); }
    ~AirportList() override
    {
        gf_clearAirports();
        // The lookups set by the tests refer to their local variables, so none may stay installed
        // after the test.
        gf_setClosestStandLookup({});
    }

    static void writeList(const std::string& body)
    {
        writeFile(gf_airportListPath(), "<?xml version=\"1.0\"?>\n<airports>\n" + body + "</airports>\n");
    }
    // The numbers are written with six decimals; for a position that is a step of about 0.1 m. The
    // texts are not escaped, so code and iata must be free of XML special characters.
    static std::string element(const std::string& code, const std::string& iata, double lat, double lon, double alt = 100)
    {
        return "<airport code=\"" + code + "\" iata=\"" + iata + "\" lat=\"" + std::to_string(lat) + "\" lon=\"" +
               std::to_string(lon) + "\" alt=\"" + std::to_string(alt) + "\"/>\n";
    }
    std::vector<std::string> codes() const
    {
        std::vector<std::string> result;
        for (const Airport& a : g_airports) result.push_back(a.code);
        return result;
    }
    // Counts in the whole log since the start of the test, not since the last call. An expected
    // count of 1 after several reads therefore also says that the other reads did not write the
    // text.
    size_t logCount(const std::string& text) const
    {
        const std::string log = folder.logText();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }

    ProgramFolder folder;
};

}  // namespace

TEST_F(AirportList, ReadsSortedOnceAndSkipsOtherElements)
{
    // The entries are out of order and include a foreign element, an extra attribute, a repeated
    // code and a lower case code, so one read covers sorting and skipping together.
    writeList("<airport code=\"EDFE\" iata=\"\" lat=\" 49.961\" lon=\"8.6436\" alt=\"364ft\"/>\n"
              "<runway code=\"XXXX\"/>\n"
              "<airport code=\"EDDF\" iata=\"FRA\" lat=\"50.0333\" lon=\"8.5706\" alt=\"364\" extra=\"1\"/>\n"
              "<airport code=\"EDD\" iata=\"\" lat=\"1\" lon=\"2\" alt=\"3\"/>\n"
              "<airport code=\"EDDF\" iata=\"second\" lat=\"1\" lon=\"2\" alt=\"3\"/>\n"
              "<airport code=\"eddf\" iata=\"\" lat=\"1\" lon=\"2\" alt=\"3\"/>\n");
    ASSERT_TRUE(gf_readAirports());

    // Byte order: a shorter prefix first, upper before lower case; duplicates keep the file order.
    EXPECT_EQ(codes(), (std::vector<std::string>{"EDD", "EDDF", "EDDF", "EDFE", "eddf"}));
    EXPECT_EQ(g_airports[1].iata, "FRA");
    EXPECT_EQ(g_airports[2].iata, "second");
    // The list must not hold spare memory once it is read.
    EXPECT_EQ(g_airports.capacity(), g_airports.size());
    const Airport& edfe = g_airports[3];
    EXPECT_DOUBLE_EQ(edfe.lat, 49.961);  // leading blank skipped
    EXPECT_DOUBLE_EQ(edfe.lon, 8.6436);
    EXPECT_FLOAT_EQ(edfe.alt, 364.0f);   // trailing text ignored
    EXPECT_TRUE(edfe.iata.empty());
    EXPECT_EQ(logCount("5 airports read from \"input/airports_msfs.xml\""), 1u);
    // Two names for the same list, not a copy: a change through one is seen through the other.
    EXPECT_EQ(&g_airportList, &g_airports);

    // Read once per process: a changed file is not read again.
    writeList(element("KJFK", "JFK", 40.6, -73.8));
    // The answer is still true, but it comes from the list in memory: five airports remain and the
    // log has no second line.
    EXPECT_TRUE(gf_readAirports());
    EXPECT_EQ(g_airports.size(), 5u);
    EXPECT_EQ(logCount("airports read from"), 1u);
}

TEST_F(AirportList, EmptyListIsReadAndAnswersFalse)
{
    writeList("");
    EXPECT_FALSE(gf_readAirports());
    EXPECT_EQ(logCount("0 airports read from \"input/airports_msfs.xml\""), 1u);
    writeList(element("EDDF", "FRA", 50, 8));
    // An empty list counts as read as well, so the airport written meanwhile is not picked up.
    // This differs from a file with errors, which is tried again.
    EXPECT_FALSE(gf_readAirports());
    EXPECT_EQ(g_airports.capacity(), 0u);
}

TEST_F(AirportList, ErrorsLeaveTheListUnread)
{
    struct Row {
        const char* name;
        std::optional<std::string> file;  // no file when absent
        std::string text;                 // the exception's text
        std::string logLine;              // an extra log line, when one names the airport
    };
    // In some rows this valid airport stands before the faulty one, so that the check for an empty
    // list shows that nothing read before the error is kept.
    const std::string good = element("EDDF", "FRA", 50, 8);
    const std::vector<Row> rows = {
        {"no file", std::nullopt, "88: input/airports_msfs.xml not loaded File was not found", ""},
        {"broken XML", "<airports><airport code=\"EDDF\"</airports>",
         "88: input/airports_msfs.xml not loaded Error parsing start element tag", ""},
        {"no airports element", "<airportlist>" + good + "</airportlist>", "88: input/airports_msfs.xml not found", ""},
        {"airports not at the top", "<root><airports>" + good + "</airports></root>", "88: input/airports_msfs.xml not found",
         ""},
        {"missing alt", "<airports>" + good + "<airport code=\"EDFE\" iata=\"\" lat=\"49\" lon=\"8\"/></airports>",
         "88: invalid stof argument", "airport \"EDFE\" in \"input/airports_msfs.xml\": alt=\"\" is no number"},
        {"lat no number", "<airports><airport code=\"EDDF\" lat=\"north\" lon=\"8\" alt=\"1\"/></airports>",
         "88: invalid stod argument", "airport \"EDDF\" in \"input/airports_msfs.xml\": lat=\"north\" is no number"},
        {"missing lon", "<airports><airport code=\"EDDF\" lat=\"50\" alt=\"1\"/></airports>", "88: invalid stod argument",
         "lon=\"\" is no number"},
        {"lon out of range", "<airports><airport code=\"EDDF\" lat=\"50\" lon=\"1e999\" alt=\"1\"/></airports>",
         "88: stod argument out of range", "lon=\"1e999\" is no number"},
        {"alt out of float range", "<airports><airport code=\"EDDF\" lat=\"50\" lon=\"8\" alt=\"1e300\"/></airports>",
         "88: stof argument out of range", "alt=\"1e300\" is no number"},
        // Not-a-number and infinities convert without a range error, but name no place on the globe.
        {"lat nan", "<airports>" + good + "<airport code=\"EDFE\" lat=\"nan\" lon=\"8\" alt=\"1\"/></airports>",
         "88: invalid stod argument", "airport \"EDFE\" in \"input/airports_msfs.xml\": lat=\"nan\" is no number"},
        {"lon infinite", "<airports><airport code=\"EDDF\" lat=\"50\" lon=\"-inf\" alt=\"1\"/></airports>",
         "88: invalid stod argument", "lon=\"-inf\" is no number"},
        {"alt infinite", "<airports><airport code=\"EDDF\" lat=\"50\" lon=\"8\" alt=\" INFINITY\"/></airports>",
         "88: invalid stof argument", "alt=\" INFINITY\" is no number"},
    };
    // The rows run without clearing the list in between. That works because a failed read does not
    // mark the list as read; if it did, the second row would get no exception.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removed first, so that a row without a file does not meet the file of an earlier row.
        std::filesystem::remove(gf_airportListPath());
        if (row.file) writeFile(gf_airportListPath(), *row.file);
        try {
            gf_readAirports();
            ADD_FAILURE() << "no exception";
        } catch (const qel::UserErrorException& e) {
            EXPECT_EQ(std::string(e.what()), row.text);
        }
        EXPECT_TRUE(g_airports.empty());  // an airport read before the failure is not kept
        if (!row.logLine.empty()) {
            // Each of these texts differs from row to row, so 1 is right although the log keeps
            // growing.
            EXPECT_EQ(logCount(row.logLine), 1u);
        }
    }
    // The flag stayed clear: the next call reads the mended file.
    writeList(good);
    EXPECT_TRUE(gf_readAirports());
    EXPECT_EQ(codes(), std::vector<std::string>{"EDDF"});
}

TEST_F(AirportList, NamesFirstNameWinsAndNoFileIsNoError)
{
    // Names are an extra: a missing file gives false and a log line with 0, where the airport list
    // throws.
    EXPECT_FALSE(gf_readAirportNames());
    EXPECT_EQ(logCount("0 airport names read from \"input/airports_msfs_names.xml\""), 1u);

    writeFile(gf_airportNamesPath(), "<AirportNames>\n"
                                  "<airport ICAO=\"EDDF\" name=\"Frankfurt am Main\"/>\n"
                                  "<other ICAO=\"EGLL\" name=\"Heathrow\"/>\n"
                                  "<airport ICAO=\"EDDF\" name=\"Rhein-Main\"/>\n"
                                  "<airport ICAO=\"LFPG\" name=\"Charles de Gaulle &amp; Roissy\"/>\n"
                                  "<airport ICAO=\"EDDM\"/>\n"
                                  "</AirportNames>\n");
    // The earlier call without a file does not prevent this one from reading. Five elements leave
    // three names: the foreign element is skipped, the second EDDF name is ignored, and a missing
    // name attribute is kept as an empty text.
    EXPECT_TRUE(gf_readAirportNames());
    EXPECT_EQ(g_airportNames, (std::unordered_map<std::string, std::string>{
                                  {"EDDF", "Frankfurt am Main"}, {"LFPG", "Charles de Gaulle & Roissy"}, {"EDDM", ""}}));
    EXPECT_EQ(logCount("3 airport names read from \"input/airports_msfs_names.xml\""), 1u);

    for (const std::string broken : {"<AirportNames><airport ICAO=\"X\"", "<names><airport ICAO=\"X\" name=\"x\"/></names>"}) {
        SCOPED_TRACE(broken);
        // Takes away the names of the previous read, so that false speaks for the broken file
        // alone. One text is cut off, the other has the wrong root element; neither may throw.
        g_airportNames.clear();
        writeFile(gf_airportNamesPath(), broken);
        EXPECT_FALSE(gf_readAirportNames());
    }
}

TEST_F(AirportList, FindByExactCode)
{
    // EDDF comes twice with EDDM between them; after sorting the two stand side by side in file
    // order, and the first has to be the one found.
    writeList(element("EDDF", "FRA", 50, 8) + element("EDDM", "MUC", 48, 11) + element("EDDF", "second", 1, 2) +
              element("", "XXX", 3, 4));
    ASSERT_TRUE(gf_readAirports());
    const auto eddf = gf_findAirport("EDDF");
    ASSERT_TRUE(eddf);
    EXPECT_EQ(eddf->iata, "FRA");
    EXPECT_DOUBLE_EQ(eddf->lat, 50.0);
    // A different case, a shorter or longer code and a leading blank must all miss: the search
    // neither trims nor folds case.
    for (const char* missing : {"eddf", "EDD", "EDDFX", " EDDF", "KJFK"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(gf_findAirport(missing));
    }
    // An empty code is no special case; it finds the entry whose code is empty.
    ASSERT_TRUE(gf_findAirport(""));
    EXPECT_EQ(gf_findAirport("")->iata, "XXX");
}

TEST_F(AirportList, DestinationLookupWhileTheStartUpReadsTheList)
{
    // The destination field is open while the start-up thread reads the list: a lookup from the
    // window's thread sees no airport until the list is complete, and then all of it.
    std::string body;
    // Twenty thousand entries make the read last long enough for lookups from the other thread to
    // fall into it.
    for (int i = 0; i < 20000; ++i) body += element(qel::format("X{:05}", i), "", 10 + i * 1e-3, 20);
    // Sorts behind all the X codes, so it is the last entry of the finished list.
    body += element("ZZZZ", "ZZZ", 50, 8);
    writeList(body);
    // The entry is there, but no read has completed, so the lookup must not show it. Its IATA text
    // "part" differs from the "ZZZ" in the file, which tells the two apart at the end.
    g_airports = {{"ZZZZ", "part", 0, 0, 0}};  // as a list half taken over would look
    EXPECT_FALSE(gf_findAirport("ZZZZ"));
    g_airports.clear();

    std::atomic<bool> stop{false};
    std::atomic<bool> found{false};
    std::optional<Airport> seen;  // read only after the join
    std::thread window([&] {
        while (!stop) {
            // The assignment is meant: the result is kept in seen and tested at the same time.
            // seen is written before found is set, and the main thread reads it after the join.
            if ((seen = gf_findAirport("ZZZZ"))) {
                found = true;
                return;
            }
        }
    });
    const bool read = gf_readAirports();
    while (read && !found) std::this_thread::yield();
    // Ends the window thread when the read failed, since it would then never find the airport and
    // the join would wait for ever.
    stop = true;
    // Joined before the first ASSERT, because leaving the test with a thread still joinable would
    // end the whole process.
    window.join();

    ASSERT_TRUE(read);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->iata, "ZZZ");
    EXPECT_DOUBLE_EQ(seen->lat, 50.0);
}

// A missing code is shown as a question mark, a missing IATA code is left out together with its
// parentheses.
TEST_F(AirportList, DisplayText)
{
    struct Row {
        const char* name;
        Airport airport;
        const char* text;
    };
    const Row rows[] = {
        {"code and IATA", {"EDDF", "FRA", 0, 0, 0}, "EDDF (FRA)"},
        {"no IATA: no parentheses", {"EDFE", "", 0, 0, 0}, "EDFE"},
        {"no code", {"", "FRA", 0, 0, 0}, "? (FRA)"},
        {"neither", {"", "", 0, 0, 0}, "?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_airportText(row.airport), row.text);
    }
}

namespace {

// An airport given by distance and bearing from the tested position, so that the table can state
// distances directly instead of coordinates.
struct Placed {
    std::string code;
    double distanceNm;
    double bearingDeg;
};

}  // namespace

// The list is walked in code order and a nearer airport replaces the closest so far; the one
// replaced last is the neighbour. With AAAA at 4 nm, BBBB at 3 and CCCC at 1, CCCC is closest and
// BBBB its neighbour. Their nearest stands are compared, 0.5 against 0.2 nm, and BBBB wins; AAAA
// is not asked, although its stand is at 0.01. The log gives the distance in metres: 0.2 times
// 1852 is 370.
TEST_F(AirportList, ClosestAirportAndItsNeighbour)
{
    const LatLon p{50.0, 8.6};
    struct Row {
        const char* name;
        std::vector<Placed> airports;
        std::map<std::string, double> standNm;  // airports with a file: nearest stand
        std::optional<std::string> expected;
        std::vector<std::string> lookedUp;       // airports whose file was asked, in order
        std::vector<std::string> logLines;
    };
    const std::vector<Row> rows = {
        {"nearer first in code order: no neighbour check", {{"EDDF", 2, 0}, {"EDFE", 4, 90}}, {}, "EDDF", {}, {}},
        {"nearer later: the neighbour's stand is nearer",
         {{"EDDF", 4, 0}, {"EDFE", 2, 90}},
         {{"EDDF", 0.1}, {"EDFE", 0.5}},
         "EDDF",
         {"EDFE", "EDDF"},
         {"Airport EDFE is closest, neighbour is EDDF",
          "Airport EDFE is closest, but stand S0.1 at neighbouring airport EDDF is closest at 185 meters ..."}},
        {"nearer later: its own stand is nearer",
         {{"EDDF", 4, 0}, {"EDFE", 2, 90}},
         {{"EDDF", 0.5}, {"EDFE", 0.1}},
         "EDFE",
         {"EDFE", "EDDF"},
         {"Airport EDFE is closest, neighbour is EDDF"}},
        {"equal stand distances keep the closest", {{"EDDF", 4, 0}, {"EDFE", 2, 90}}, {{"EDDF", 0.3}, {"EDFE", 0.3}}, "EDFE",
         {"EDFE", "EDDF"}, {"Airport EDFE is closest, neighbour is EDDF"}},
        {"no airport files", {{"EDDF", 4, 0}, {"EDFE", 2, 90}}, {}, "EDFE", {"EDFE", "EDDF"},
         {"Airport EDFE is closest, neighbour is EDDF"}},
        {"the neighbour is the one replaced last, not the second nearest",
         {{"AAAA", 4, 0}, {"BBBB", 3, 90}, {"CCCC", 1, 180}},
         {{"AAAA", 0.01}, {"BBBB", 0.2}, {"CCCC", 0.5}},
         "BBBB",
         {"CCCC", "BBBB"},
         {"Airport CCCC is closest, neighbour is BBBB",
          "Airport CCCC is closest, but stand S0.2 at neighbouring airport BBBB is closest at 370 meters ..."}},
        {"the second nearest, met after the closest, is no neighbour", {{"AAAA", 3, 0}, {"BBBB", 1, 90}, {"CCCC", 2, 270}},
         {}, "BBBB", {"BBBB", "AAAA"}, {"Airport BBBB is closest, neighbour is AAAA"}},
        {"an airport beyond 5 nm is none", {{"EDDF", 5.01, 0}}, {}, std::nullopt, {}, {}},
        {"beyond 5 nm does not become the neighbour", {{"AAAA", 6, 0}, {"BBBB", 1, 90}}, {}, "BBBB", {}, {}},
        {"empty list", {}, {}, std::nullopt, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the list of the first row would stay for all the others, as it is read
        // once.
        gf_clearAirports();
        std::string body;
        for (const Placed& a : row.airports) {
            const LatLon at = gf_destinationPoint(p, a.bearingDeg * g_degToRad, a.distanceNm * s_feetPerNmExact);
            body += element(a.code, "", at.latitude, at.longitude);
        }
        writeList(body);
        // The result is not checked, because the row with the empty list rightly gives false.
        gf_readAirports();
        std::vector<std::string> lookedUp;
        // Notes the order of the questions. It refers to variables of this pass and is replaced in
        // the next one before gf_closestAirport is called again.
        gf_setClosestStandLookup([&](const std::string& code, const LatLon& position, std::string& standId) {
            lookedUp.push_back(code);
            EXPECT_DOUBLE_EQ(position.latitude, p.latitude);
            const auto found = row.standNm.find(code);
            // An airport without a file answers with a distance far beyond any in the table and
            // leaves the stand id alone. If both have none, 100 equals 100 and the closest airport
            // stays.
            if (found == row.standNm.end()) return 100.0;
            // The id is built from the distance, S0.1 for 0.1 nm, so the log line shows which
            // airport's stand was taken.
            standId = "S" + qel::format("{}", found->second);
            return found->second;
        });
        // The log grows over all rows; its length before the call cuts off what earlier rows and
        // the reading of the list wrote.
        const std::string before = folder.logText();

        const std::optional<Airport> closest = gf_closestAirport(p);

        EXPECT_EQ(closest ? std::optional<std::string>(closest->code) : std::nullopt, row.expected);
        EXPECT_EQ(lookedUp, row.lookedUp);
        const std::string added = folder.logText().substr(before.size());
        std::vector<std::string> lines;
        for (size_t at = 0; at < added.size();) {
            size_t end = added.find('\n', at);
            if (end == std::string::npos) end = added.size();
            std::string line = added.substr(at, end - at);
            // Log lines may end in \r\n; the \r would spoil the comparison.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Other log lines are passed over, so the table lists just those that start with
            // "Airport ".
            if (line.starts_with("Airport ")) lines.push_back(line);
            at = end + 1;
        }
        EXPECT_EQ(lines, row.logLines);
    }
}

TEST_F(AirportList, ExactlyFiveNauticalMilesCounts)
{
    // A latitude whose distance due north of the position computes as exactly 5 nm (on the equator
    // one step of the latitude moves the distance by about one step of 5.0).
    const LatLon p{0.0, 11.0};
    // Five minutes of arc are close to 5 nm but need not compute as exactly 5.0, so the loop moves
    // the latitude by single steps of a double, towards the equator when too far and towards the
    // pole when too near. It gives up after 64 steps, and the ASSERT below then reports it.
    double lat = p.latitude + 5.0 / 60.0;
    for (int i = 0; i < 64 && gf_distanceNm(p, {lat, p.longitude}) != 5.0; ++i)
        lat = std::nextafter(lat, gf_distanceNm(p, {lat, p.longitude}) > 5.0 ? 0.0 : 90.0);
    ASSERT_EQ(gf_distanceNm(p, {lat, p.longitude}), 5.0);
    // The next larger double: the smallest step that already lies outside the limit.
    const double beyond = std::nextafter(lat, 90.0);
    ASSERT_GT(gf_distanceNm(p, {beyond, p.longitude}), 5.0);
    // Filled directly, without a read: gf_closestAirport works on the list as it stands, unlike
    // gf_findAirport. BBBB lies just beyond 5 nm and AAAA exactly on it, so AAAA is the answer.
    g_airports = {{"BBBB", "", beyond, p.longitude, 0}, {"AAAA", "", lat, p.longitude, 0}};

    const auto closest = gf_closestAirport(p);
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->code, "AAAA");
    // Removes AAAA, which leaves the airport one step beyond the limit, and that one must not be
    // found.
    g_airports.erase(g_airports.end() - 1);
    EXPECT_FALSE(gf_closestAirport(p));

    // As near as the closest so far (north and south on the equator) is not nearer: the first in
    // code order stays, and no airport file is asked.
    g_airports = {{"AAAA", "", 2.0 / 60.0, p.longitude, 0}, {"BBBB", "", -2.0 / 60.0, p.longitude, 0}};
    ASSERT_EQ(gf_distanceNm(p, {g_airports[0].lat, p.longitude}), gf_distanceNm(p, {g_airports[1].lat, p.longitude}));
    // Counts the questions to the stand lookup. An equal distance replaces nothing, so there is no
    // neighbour and the count must stay 0.
    int lookups = 0;
    gf_setClosestStandLookup([&](const std::string&, const LatLon&, std::string&) {
        ++lookups;
        return 0.0;
    });
    const auto first = gf_closestAirport(p);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, "AAAA");
    EXPECT_EQ(lookups, 0);
}

TEST_F(AirportList, ClosestAcrossTheAntimeridianAndAtThePoles)
{
    g_airports = {
        {"EAST", "", -17.0, 179.99, 0},   // 1.1 nm east of the position, across the antimeridian
        {"FARW", "", -17.0, 179.80, 0},   // 11 nm west: out of range
        {"NPOL", "", 89.99, 180.0, 0},    // 1.2 nm from (89.99, 0) across the pole
        {"NZSP", "", -90.0, 0.0, 0},      // the South Pole station, at any longitude
        // Latitudes beyond a pole (the list is taken as it is): the distance goes over the pole.
        {"OVER", "", 180.0, 0.0, 0},      // where (0, 180) is
        {"WEQ9", "", 0.0, -89.99, 0},     // 0.6 nm from the latitude -180 at longitude 90
    };
    struct Row {
        const char* name;
        LatLon position;
        std::optional<std::string> expected;
    };
    // The two south pole rows lie on opposite sides of the pole, 123 and -57 degrees, and 0.05
    // degrees or 3 nm from it. The position at 179.5 is about 17 nm from FARW, the nearest entry,
    // and so has none.
    const Row rows[] = {
        {"west of the antimeridian", {-17.0, -179.99}, "EAST"},
        {"at the antimeridian", {-17.0, 180.0}, "EAST"},
        {"across the north pole", {89.99, 0.0}, "NPOL"},
        {"south pole, another longitude", {-89.95, 123.0}, "NZSP"},
        {"south pole, far side", {-89.95, -57.0}, "NZSP"},
        {"near no airport", {-17.0, 179.5}, std::nullopt},
        {"an airport beyond the north pole", {0.0, 179.99}, "OVER"},
        {"a position beyond the south pole", {-180.0, 90.0}, "WEQ9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto closest = gf_closestAirport(row.position);
        EXPECT_EQ(closest ? std::optional<std::string>(closest->code) : std::nullopt, row.expected);
    }
}
