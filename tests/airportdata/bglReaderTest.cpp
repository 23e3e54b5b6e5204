/*
 * Scenery files are described as structs, turned into bytes by bglgen::writeBgl and read back by
 * gf_parseBgl, so that odd values and damage can be set field by field. lf_oneAirport builds the
 * usual file and lf_parse does the round trip; the tests then look at the stands, the scan log
 * lines, the error and the airports that were kept. The first two tests call the decoders for
 * codes and coordinates directly. The last one asks whether a file lists an airport section at
 * all, both of a file on disk and of bytes in memory.
 */
#include "airportdata/bglReader.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "apfTestSupport.h"
#include "bglGen.h"
#include "core/textFileStrings.h"

namespace {

// Lives at namespace scope because the default argument of lf_parse binds a reference to it.
const std::unordered_map<std::string, std::string> g_noNames;

BglParse lf_parse(const bglgen::File& file, const std::unordered_map<std::string, std::string>& names = g_noNames)
{
    // The path is fixed because expected log lines quote it, as in "in x/EGLL.bgl".
    return gf_parseBgl(bglgen::writeBgl(file), "x/EGLL.bgl", names);
}

// What is not passed keeps the generator's defaults. The tests lean on them: the airport's code is
// EGLL, and a default parking reads as A1 with heading 90 degrees.
bglgen::File lf_oneAirport(std::vector<bglgen::Parking> parkings, std::vector<bglgen::Helipad> helipads = {})
{
    bglgen::File file;
    bglgen::Airport airport;
    airport.parkings = std::move(parkings);
    airport.helipads = std::move(helipads);
    file.airports.push_back(airport);
    return file;
}

// Ids in the order the reader left the stands, so a comparison checks the order as well as the
// renaming.
std::vector<std::string> lf_ids(const BglAirport& airport)
{
    std::vector<std::string> ids;
    for (const Stand& s : airport.data.stands) ids.push_back(s.id);
    return ids;
}

// Looks for a part of a line, so a row can quote just the words that matter and leave out
// positions or the path.
bool lf_hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(BglIdentifier, DecodesPackedCodes)
{
    struct Row {
        const char* name;
        uint32_t value;
        std::string text;
        bool valid;
    };
    // A code is a base 38 number shifted left by 5 bits. With E = 16, G = 18 and L = 23, EGLL is
    // ((16 * 38 + 18) * 38 + 23) * 38 + 23 = 904841, and times 32 that gives 28954912. The text
    // comes back even when the code is invalid: valid needs exactly four characters and no blank.
    // A shifted value of 37 would be a single base 38 digit, yet it gives no text.
    const Row rows[] = {
        {"EGLL", 28954912u, "EGLL", true},
        {"generator's EGLL", bglgen::packIcao("EGLL"), "EGLL", true},
        {"three characters", bglgen::packIcao("EGL"), "EGL", false},
        {"a blank", bglgen::packIcao("EG L"), "EG L", false},
        {"five characters", bglgen::packIcao("EGLL5"), "EGLL5", false},
        {"digits", bglgen::packIcao("K2S7"), "K2S7", true},
        // Digit 1 is no character of the code table; it is read as the character of code 54.
        {"digit 1", ((((16u * 38 + 18) * 38 + 23) * 38 + 1) << 5), "EGL6", true},
        {"shifted value 37", 37u << 5, "", false},
        {"low bits ignored", 28954912u | 31u, "EGLL", true},
        {"zero", 0u, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [text, valid] = lf_decodeIdentifierOrRegionCode(row.value);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(valid, row.valid);
    }
}

TEST(BglCoordinates, PackedValuesAndValidity)
{
    // Compared as text of six decimals because packing rounds to whole units, about 3.4e-7 degrees
    // of latitude and 4.5e-7 degrees of longitude.
    EXPECT_EQ(gf_latLonText({gf_bglLatitude(bglgen::packLatitude(51.4706)), gf_bglLongitude(bglgen::packLongitude(-0.4619))}),
              "51.470600,-0.461900");
    EXPECT_EQ(gf_latLonText({gf_bglLatitude(bglgen::packLatitude(-45.0211)), gf_bglLongitude(bglgen::packLongitude(168.7392))}),
              "-45.021100,168.739200");
    // Latitude counts down from the north pole, 180 degrees over 536870912 units, while longitude
    // counts up from -180, 360 degrees over 805306368 units. A raw zero is therefore 90,-180 and
    // not 0,0.
    EXPECT_DOUBLE_EQ(gf_bglLatitude(0), 90.0);
    EXPECT_DOUBLE_EQ(gf_bglLatitude(536870912u), -90.0);
    EXPECT_DOUBLE_EQ(gf_bglLongitude(0), -180.0);
    EXPECT_DOUBLE_EQ(gf_bglLongitude(805306368u), 180.0);
    struct Row {
        double latitude, longitude;
        bool valid;
    };
    // The outer limits are inclusive: 90 passes and 90.0001 fails. Near 0,0 a small box is refused
    // as no real position. Its edges at latitude 0.0009 and longitude 0.05 still belong to it,
    // 0.00091 and 0.0501 do not, and a point just south of the equator is valid.
    const Row rows[] = {
        {90, 180, true},         {-90, -180, true},     {90.0001, 0, false},    {0, 180.0001, false},
        {0.0005, 0.01, false},   {0, 0, false},         {0.0009, 0.05, false},  {-0.0005, 0.01, true},
        {0.00091, 0.01, true},   {0.0005, 0.0501, true}, {NAN, 0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(gf_bglPositionValid(row.latitude, row.longitude), row.valid) << row.latitude << "," << row.longitude;
}

// A helipad, then three parkings A1 of 20, 30 and 25 m: the largest keeps the plain id.
TEST(BglReader, HappyPathAirport)
{
    // Name code 12 gives the prefix A, so with number 1 all three parkings ask for the id A1.
    bglgen::Parking p;
    p.nameCode = 12;
    p.number = 1;
    std::vector<bglgen::Parking> parkings;
    for (float r : {20.0f, 30.0f, 25.0f}) {
        p.radius = r;
        // p is reused, so the steps add up and each parking gets a place of its own.
        p.longitude += 0.001;
        parkings.push_back(p);
    }
    // The helipad's 30 m is the full width, which is why its radius is expected to be 15 m below.
    bglgen::File file = lf_oneAirport(parkings, {{51.4710, -0.4600, 30.0f, {}, {}}});
    // 25298 / 304.8 is 82.9987, so this value also shows that feet are rounded; cutting off the
    // decimals would give 82.
    file.airports[0].altitudeMm = 25298;  // 83 ft
    const BglParse parse = lf_parse(file, {{"EGLL", "London Heathrow"}});
    ASSERT_FALSE(parse.error) << *parse.error;
    ASSERT_EQ(parse.airports.size(), 1u);
    const BglAirport& airport = parse.airports[0];
    EXPECT_EQ(airport.data.icao, "EGLL");
    EXPECT_EQ(airport.data.airportName, "London Heathrow");
    EXPECT_EQ(airport.data.altitude, 83);
    EXPECT_EQ(airport.helipads, 1);
    // The stands stay in file order and only the ids move. The parkings are read as A1 (20 m), A1a
    // (30 m) and A1b (25 m); by size, 30 m takes A1, 25 m takes A1a and 20 m takes A1b.
    EXPECT_EQ(lf_ids(airport), (std::vector<std::string>{"helipad1", "A1b", "A1", "A1a"}));
    const Stand& heli = airport.data.stands[0];
    EXPECT_TRUE(heli.heli);
    // Stand radii are held in nautical miles, so they are turned back into metres before
    // comparing.
    EXPECT_NEAR(heli.radius * g_nmToMetres, 15.0, 1e-9);
    EXPECT_DOUBLE_EQ(heli.heading, 0.0);
    EXPECT_NEAR(airport.data.stands[2].radius * g_nmToMetres, 30.0, 1e-6);
    EXPECT_NEAR(airport.data.stands[2].heading, std::numbers::pi / 2, 1e-6);
    // The flag only serves the renaming, which must clear it again when the ids are handed out.
    for (const Stand& s : airport.data.stands) EXPECT_FALSE(s.duplicateId) << s.id;
    EXPECT_TRUE(airport.scanLogLines.empty());
}

TEST(BglReader, ValueCases)
{
    const double twoPi = 2 * std::numbers::pi;
    // The defaults describe a parking that makes a good stand without a log line, so a row names
    // just the value it changes and what follows from it.
    struct Row {
        const char* name;
        float radius = 20.0f;
        float heading = 90.0f;
        uint32_t type = 1;
        double latitude = 51.47;
        bool stand = true;       // a stand is made
        double heading_rad = std::numbers::pi / 2;
        bool cargo = false;
        bool ramp = true;
        const char* line = "";   // part of the scan log line
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The radius limits 1 and 200 are themselves refused. Headings of 0, 360 and those that are
    // not finite all become two pi, never 0 or NaN. Types 0, 12 and 13 make no stand and, having
    // no line set, must also leave the log empty.
    const Row rows[] = {
        {.name = "radius 1", .radius = 1.0f, .stand = false, .line = "skipped position with radius 1.0 meters, in x/EGLL.bgl"},
        {.name = "radius 1.1", .radius = 1.1f},
        {.name = "radius 199.9", .radius = 199.9f},
        {.name = "radius 200", .radius = 200.0f, .stand = false, .line = "skipped position with radius 200.0 meters"},
        {.name = "radius NaN", .radius = nan, .stand = false, .line = "skipped position with radius NAN meters"},
        {.name = "radius infinite", .radius = inf, .stand = false, .line = "skipped position with radius INF meters"},
        {.name = "heading 0", .heading = 0.0f, .heading_rad = twoPi},
        {.name = "heading 360", .heading = 360.0f, .heading_rad = twoPi},
        {.name = "heading NaN", .heading = nan, .heading_rad = twoPi},
        {.name = "heading infinite", .heading = -inf, .heading_rad = twoPi},
        {.name = "type 0", .type = 0, .stand = false},
        {.name = "type 12", .type = 12, .stand = false},
        {.name = "type 13", .type = 13, .stand = false},
        {.name = "type 5 cargo", .type = 5, .cargo = true},
        {.name = "type 8 neither", .type = 8, .ramp = false},
        {.name = "type 14 ramp", .type = 14},
        {.name = "null box", .latitude = 0.0005, .stand = false, .line = "lat/lon: 0.000500,"},
        {.name = "south of the null box", .latitude = -0.0005},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bglgen::Parking p;
        p.radius = row.radius;
        p.heading = row.heading;
        p.type = row.type;
        p.latitude = row.latitude;
        // The small latitudes only test the box around 0,0 if the longitude lies in its range too,
        // so the default longitude is replaced for them.
        if (row.latitude < 1) p.longitude = 0.01;
        const BglParse parse = lf_parse(lf_oneAirport({p}));
        ASSERT_FALSE(parse.error);
        ASSERT_EQ(parse.airports.size(), 1u);
        const BglAirport& airport = parse.airports[0];
        // Must be an ASSERT, since stands[0] is read below when a stand is expected.
        ASSERT_EQ(airport.data.stands.size(), row.stand ? 1u : 0u);
        if (row.stand) {
            const Stand& s = airport.data.stands[0];
            EXPECT_EQ(s.id, "A1");
            // The heading is stored in the file as a float in degrees, so radians match only
            // within a tolerance.
            EXPECT_NEAR(s.heading, row.heading_rad, 1e-6);
            EXPECT_EQ(s.cargo, row.cargo);
            EXPECT_EQ(s.ramp, row.ramp);
            EXPECT_TRUE(std::isfinite(s.radius));
        }
        if (*row.line) {
            EXPECT_TRUE(lf_hasLine(airport.scanLogLines, row.line)) << ::testing::PrintToString(airport.scanLogLines);
        } else {
            // A row without a line demands silence, so an unexpected warning fails the test.
            EXPECT_TRUE(airport.scanLogLines.empty()) << ::testing::PrintToString(airport.scanLogLines);
        }
    }
}

TEST(BglReader, HelipadCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<bglgen::Helipad> helipads;
        std::vector<std::string> ids;
        const char* line;
    };
    // A refused helipad uses up no number: after the one of 1e30 m the next is still helipad1. Of
    // two at one place the first is kept, even though the second is larger. The width of 2 m is
    // halved to radius 1.0, which is just refused.
    const Row rows[] = {
        {"two at one place", {{51.0, -1.0, 20.0f, {}, {}}, {51.0, -1.0, 30.0f, {}, {}}}, {"helipad1"}, "double helipad Heathrow (skipped) 51.000000,-1.000000"},
        {"two places", {{51.0, -1.0, 20.0f, {}, {}}, {51.1, -1.0, 30.0f, {}, {}}}, {"helipad1", "helipad2"}, ""},
        {"1e30 m blocks nothing", {{51.0, -1.0, 1e30f, {}, {}}, {51.1, -1.0, 30.0f, {}, {}}}, {"helipad1"}, "skipped position with radius"},
        {"NaN radius", {{51.0, -1.0, nan, {}, {}}}, {}, "skipped position with radius NAN"},
        {"2 m wide", {{51.0, -1.0, 2.0f, {}, {}}}, {}, "skipped position with radius 1.0"},
        {"null box", {{0.0005, 0.01, 20.0f, {}, {}}}, {}, "lat/lon helipad incorrect (skipped): 0.000500,0.010000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BglParse parse = lf_parse(lf_oneAirport({}, row.helipads), {{"EGLL", "Heathrow"}});
        ASSERT_EQ(parse.airports.size(), 1u);
        EXPECT_EQ(lf_ids(parse.airports[0]), row.ids);
        // The count covers the helipads that became stands, not the records in the file.
        EXPECT_EQ(parse.airports[0].helipads, static_cast<int>(row.ids.size()));
        // Unlike in ValueCases, a row with an empty line does not check that the log is empty.
        if (*row.line) {
            EXPECT_TRUE(lf_hasLine(parse.airports[0].scanLogLines, row.line))
                << ::testing::PrintToString(parse.airports[0].scanLogLines);
        }
    }
    // Helipads after the parking sub-record are not read.
    bglgen::File file = lf_oneAirport({bglgen::Parking{}});
    // This helipad has a valid place and width, so only its position behind the parkings can keep
    // it out.
    file.airports[0].helipadsAfterParkings.push_back({51.2, -1.0, 20.0f, {}, {}});
    EXPECT_EQ(lf_ids(lf_parse(file).airports.at(0)), (std::vector<std::string>{"A1"}));
}

TEST(BglReader, EightEqualIdsAndTheRenaming)
{
    std::vector<bglgen::Parking> parkings;
    for (int i = 0; i < 8; ++i) {
        bglgen::Parking p;
        p.nameCode = 3;  // "np"
        p.number = 12;
        // The radii grow from 10 to 17 m in file order. The eighth and largest is dropped while
        // reading, before sizes count, so np12 goes to the 16 m stand and np12f to the 10 m one.
        p.radius = 10.0f + static_cast<float>(i);
        p.longitude += 0.001 * i;
        parkings.push_back(p);
    }
    const BglParse parse = lf_parse(lf_oneAirport(parkings));
    const BglAirport& airport = parse.airports.at(0);
    // Read as np12, np12a .. np12f, the eighth dropped; then handed out by size, largest first.
    EXPECT_EQ(lf_ids(airport), (std::vector<std::string>{"np12f", "np12e", "np12d", "np12c", "np12b", "np12a", "np12"}));
    EXPECT_TRUE(lf_hasLine(airport.scanLogLines, "===> Warning more then 6 the same ids np12, in x/EGLL.bgl"));
}

TEST(BglReader, AltitudesAndFileShapes)
{
    struct Altitude {
        int32_t millimetres;
        int32_t feet;
    };
    // Millimetres are divided by 304.8 and rounded: -3000 is -9.84 and gives -10. Results from -20
    // to 10000 feet are kept with both ends; -6400 (about -21) and 3100000 (about 10171) lie
    // outside and read as 0.
    for (const Altitude& a : {Altitude{-3000, -10}, Altitude{-6096, -20}, Altitude{-6400, 0}, Altitude{3048000, 10000},
                              Altitude{3100000, 0}, Altitude{0, 0}}) {
        bglgen::File file = lf_oneAirport({bglgen::Parking{}});
        file.airports[0].altitudeMm = a.millimetres;
        EXPECT_EQ(lf_parse(file).airports.at(0).data.altitude, a.feet) << a.millimetres;
    }

    struct Shape {
        const char* name;
        bglgen::File file;
        std::vector<std::string> icaos;
    };
    // The shapes are changed copies of this file, so one change does not leak into the next shape.
    bglgen::File base = lf_oneAirport({bglgen::Parking{}});
    std::vector<Shape> shapes;
    shapes.push_back({"plain", base, {"EGLL"}});
    bglgen::File header = base;
    header.headerWord = 0x3C;
    shapes.push_back({"header word not 0x38", header, {}});
    bglgen::File wide = base;
    wide.airportSectionFlags = 0x10000;
    shapes.push_back({"entries of 20 bytes", wide, {}});
    bglgen::File noSection = base;
    noSection.airportSection = false;
    shapes.push_back({"no airport section", noSection, {}});
    bglgen::File bare = base;
    bare.otherSections = false;
    bare.airports[0].nameRecord = false;
    bare.airports[0].runwayRecord = false;
    shapes.push_back({"only the airport", bare, {"EGLL"}});
    bglgen::File invalid = base;
    invalid.airports[0].icao = "EGL";
    // The valid airport stands behind the invalid one, to show that the walk goes on after passing
    // over a record.
    invalid.airports.push_back(base.airports[0]);
    invalid.airports[1].icao = "EHAM";
    shapes.push_back({"an invalid code is passed over", invalid, {"EHAM"}});
    // The first section's walk runs on through the second's records; each airport is read once.
    bglgen::File two;
    two.twoAirportSections = true;
    for (const char* icao : {"EDDF", "LFPG", "EHAM"}) {
        bglgen::Airport a;
        a.icao = icao;
        a.parkings.push_back({});
        two.airports.push_back(a);
    }
    shapes.push_back({"two airport sections", two, {"EDDF", "LFPG", "EHAM"}});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const BglParse parse = lf_parse(shape.file);
        // A shape the reader does not take is no error: the result is just an empty list of
        // airports.
        EXPECT_FALSE(parse.error);
        std::vector<std::string> icaos;
        for (const BglAirport& a : parse.airports) icaos.push_back(a.data.icao);
        EXPECT_EQ(icaos, shape.icaos);
    }
}

// Hostile files end with an error or nothing read, never with a crash, a hang or a read past the
// end; the airports read before the failure are kept.
TEST(BglReader, HostileFiles)
{
    // Two airports, so that the number kept tells how far the reading got before the damage
    // stopped it.
    bglgen::File base;
    base.otherSections = false;
    for (const char* icao : {"EGLL", "EHAM"}) {
        bglgen::Airport a;
        a.icao = icao;
        a.parkings.push_back({});
        base.airports.push_back(a);
    }
    struct Row {
        const char* name;
        bglgen::File file;
        bool error;
        size_t airports;
    };
    std::vector<Row> rows;
    // Each change works on a fresh copy of base, so damage from one row never reaches another.
    auto add = [&](const char* name, auto change, bool error, size_t airports) {
        bglgen::File f = base;
        change(f);
        rows.push_back({name, f, error, airports});
    };
    add("section count 0xFFFFFFFF", [](bglgen::File& f) { f.sectionCount = 0xFFFFFFFFu; }, true, 2);
    add("section count 0", [](bglgen::File& f) { f.sectionCount = 0; }, false, 0);
    add("table past the end", [](bglgen::File& f) { f.subsectionTableOffset = 0xFFFFFFF0u; }, true, 0);
    add("first record past the end", [](bglgen::File& f) { f.firstRecordOffset = 0xFFFFFFFCu; }, false, 0);
    // A bad record size in the first airport ends the walk after it: EGLL is kept, EHAM is not
    // reached, and this is no error. The same damage in the second airport loses nothing.
    add("record size 0", [](bglgen::File& f) { f.airports[0].recordSize = 0; }, false, 1);
    add("record size negative", [](bglgen::File& f) { f.airports[0].recordSize = -400; }, false, 1);
    add("record size huge", [](bglgen::File& f) { f.airports[0].recordSize = 0x7FFFFFFC; }, false, 1);
    add("second record size huge", [](bglgen::File& f) { f.airports[1].recordSize = 0x7FFFFFFC; }, false, 2);
    // An airport whose own data runs past the end is not kept in part, so only EGLL remains.
    add("parking count past the end", [](bglgen::File& f) { f.airports[1].parkingCount = 0xFFFF; }, true, 1);
    add("parking size 0", [](bglgen::File& f) { f.airports[0].parkingRecordSize = 0; }, false, 2);
    // The full size is taken while truncateTo is still unset; 40 bytes less cuts into the last
    // airport.
    add("truncated in the second airport", [](bglgen::File& f) { f.truncateTo = bglgen::writeBgl(f).size() - 40; }, true, 1);
    add("truncated to the header", [](bglgen::File& f) { f.truncateTo = 60; }, true, 0);
    add("one word", [](bglgen::File& f) { f.truncateTo = 3; }, true, 0);
    // 56 bytes are exactly the file header, which reads as a file without airports. With 60 bytes
    // a section header has begun but is cut off, and that is an error.
    add("fourteen words", [](bglgen::File& f) { f.truncateTo = 56; }, false, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BglParse parse = lf_parse(row.file);
        EXPECT_EQ(parse.error.has_value(), row.error) << parse.error.value_or("");
        EXPECT_EQ(parse.airports.size(), row.airports);
    }
    EXPECT_TRUE(gf_parseBgl("", "x", g_noNames).error) << "no words at all";
}

TEST(BglReader, SectionListTest)
{
    TempDir dir;
    bglgen::File file = lf_oneAirport({bglgen::Parking{}});
    const std::string bytes = bglgen::writeBgl(file);
    struct Row {
        const char* name;
        std::string bytes;
        bool listed;
    };
    std::string countMax = bytes;
    // Bytes 20 to 23 hold the section count.
    countMax[20] = countMax[21] = countMax[22] = countMax[23] = '\xFF';
    std::string countZero = bytes;
    countZero[20] = countZero[21] = countZero[22] = countZero[23] = '\0';
    bglgen::File other = file;
    other.airportSection = false;
    std::string headerWord = bytes;
    // The low byte of the header word, normally 0x38. This check ignores it, while gf_parseBgl
    // reads no airports from such a file.
    headerWord[4] = 0x3C;
    const Row rows[] = {
        {"generated", bytes, true},
        {"no airport section", bglgen::writeBgl(other), false},
        {"section count 0xFFFFFFFF", countMax, false},
        {"section count 0", countZero, false},
        {"header word is not looked at", headerWord, true},
        {"shorter than the header", bytes.substr(0, 40), false},
        {"15 bytes", bytes.substr(0, 15), false},
        {"headers up to the end", bytes.substr(0, 56 + 20 * 3), false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "f.bgl", row.bytes);
        EXPECT_EQ(lf_hasAirportSection(dir / "f.bgl"), row.listed);
        // The version on bytes must give the same answer as the one on a path.
        EXPECT_EQ(gf_bglListsAirportSection(row.bytes, row.bytes.size()), row.listed);
    }
    EXPECT_FALSE(lf_hasAirportSection(dir / "missing.bgl"));

    // Many sections, the airport section last: the headers are read in pieces up to it.
    for (const uint32_t lastType : {3u, 5u}) {
        // A header of 56 bytes, 600 section headers of 20 bytes and 8 bytes behind them, 12064 in
        // all. The bytes start as zero, so the first 599 sections have type 0.
        std::string many(56 + 20 * 600 + 8, '\0');
        many[4] = 0x38;
        // The count is stored low byte first: 600 is 0x0258, so 0x58 goes to byte 20 and 0x02 to
        // byte 21.
        many[20] = static_cast<char>(600 & 0xFF);
        many[21] = static_cast<char>(600 >> 8);
        // The section type is the first byte of the header, here at 56 + 11980 = 12036. Type 3 is
        // the airport section; type 5 in the same place must not be taken for it.
        many[56 + 20 * 599] = static_cast<char>(lastType);
        writeFile(dir / "many.bgl", many);
        EXPECT_EQ(lf_hasAirportSection(dir / "many.bgl"), lastType == 3) << lastType;
        EXPECT_EQ(gf_bglListsAirportSection(many, many.size()), lastType == 3) << lastType;
    }
}
