/*
 * Checks how single lines of an aircraft.cfg are read and what is concluded from a whole file. The
 * line tests call the readers directly and compare the hand-written matchers with regular
 * expressions, so matcher and pattern must be changed together. The file tests run on ScanFixture,
 * because numbering check, type search and priority filter write their findings to global reports.
 * Tables that go through several cases clear those reports before each row and then compare the
 * complete content, so a surplus line fails as well as a missing one.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "liveries/aircraftCfg.h"
#include "liveries/scanFixture.h"
#include "liveries/scanReports.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

namespace {

// Copies the report into a vector so that it can be compared with a literal list and printed when
// the test fails.
std::vector<std::string> lf_lines(const LockedReport& report)
{
    return {report.lines.begin(), report.lines.end()};
}

}  // namespace

// The hand-written matcher against the patterns it stands for, line by line.
TEST(AircraftCfgLines, TheMatcherTakesExactlyThePatternsLines)
{
    // The last entry needs its length of 9, as the string would otherwise end at the embedded NUL.
    // The literal with \x9C is split because a hex escape would swallow the following "be" as
    // further digits.
    const std::vector<std::string> lines = {
        "title=A", "title = A", "  TITLE\t=\t\"x y\"  ", "Title=  a b c ", "title=", "title =   ", "title",
        "titles=A", "xtitle=A", " title x= A", "title==A", "title=A\rB", "title=A\r", "\rtitle=A", "title=A\nB",
        "title=\xC3\x9C" "ber", "title=\v\fA\v", "icao_airline=KLM", "ICAO_AIRLINE = klm, tra", "icao_airline=\"\"",
        "atc_id=PH-BXA", "atc_id =PH", "atc_parking_types=GATE , RAMP", "base_container=..\\Asobo_A320_NEO",
        "icao_type_designator=\"B738\"", "texture=KLM", "// title=A", "title=A // comment", "",
        std::string("title=A\0B", 9),
    };
    const char* const keys[] = {"title", "icao_airline", "atc_id", "atc_parking_types", "base_container",
                                "icao_type_designator", "texture"};
    for (const char* key : keys) {
        const std::regex pattern(gf_keyLinePattern(key), std::regex::ECMAScript | std::regex::icase);
        for (const std::string& line : lines) {
            SCOPED_TRACE(std::string(key) + " | " + line);
            std::smatch match;
            const bool matches = std::regex_match(line, match, pattern);
            const std::string_view value = lf_keyLineValue(line, key);
            // An empty value is the matcher's only sign for "not a line of this key", so key lines
            // without a value, like "title=", must fail the pattern too.
            EXPECT_EQ(!value.empty(), matches);
            if (matches) EXPECT_EQ(value, match[2].str());
        }
    }

    const std::regex header(g_fltsimHeaderPattern, std::regex::ECMAScript | std::regex::icase);
    // Each literal becomes a named std::string because std::smatch keeps iterators into the text,
    // which must outlive the match.
    for (const std::string line : {"[fltsim.0]", " [FLTSIM.12]  ", "[Fltsim.3]", "[fltsim.]", "[fltsim.x]",
                                   "[fltsim.1] // old", "[Fltsim.x]", "//[fltsim.0]", "[fltsim.007]", "x[fltsim.1]",
                                   "[fltsim.1]]", "\t[fltsim.4]\r", "[fltsim 1]", "[fltsim.-1]"}) {
        SCOPED_TRACE(line);
        std::smatch match;
        const std::string number = lf_fltsimNumber(line);
        if (!line.starts_with("//") && std::regex_match(line, match, header)) {
            EXPECT_EQ(number, match[2].str());
        } else {
            // An empty result means no section header; "10000" marks a header whose number cannot
            // be read. The next test pins which line gets which.
            EXPECT_TRUE(number.empty() || number == "10000");
        }
    }
}

// The number is returned as text, so the zeros of 007 survive. The 10000 fallback depends on
// letter case: [fltsim.x] and [FLTSIM.] get it, the mixed [Fltsim.x] counts as no header. It also
// looks beyond the line start, which is why title=[fltsim.2] gets 10000.
TEST(AircraftCfgLines, SectionHeaders)
{
    const struct {
        const char* line;
        const char* number;
    } rows[] = {
        {"[fltsim.0]", "0"},        {" [FLTSIM.12] ", "12"},     {"[Fltsim.3]", "3"},       {"[fltsim.007]", "007"},
        {"[fltsim.x]", "10000"},    {"[fltsim.1] // old", "10000"}, {"[FLTSIM.]", "10000"}, {"[Fltsim.x]", ""},
        {"//[fltsim.0]", ""},       {"[General]", ""},           {"title=[fltsim.2]", "10000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(lf_fltsimNumber(row.line), row.number);
    }
}

TEST(AircraftCfgLines, ValueReaders)
{
    std::string title = "before";
    EXPECT_TRUE(lf_readTitle("title = \"Airbus A320 Neo\"", title));
    EXPECT_EQ(title, "Airbus A320 Neo");
    // The return value tells that the line belongs to the key, not that the title was changed: an
    // empty or unclosed quoted value returns true and leaves the old title in place.
    for (const char* line : {"title=\"\"", "title=\"abc"}) {
        SCOPED_TRACE(line);
        title = "kept";
        EXPECT_TRUE(lf_readTitle(line, title));
        EXPECT_EQ(title, "kept");
    }
    EXPECT_FALSE(lf_readTitle("title=", title));

    std::string atcId;
    EXPECT_TRUE(lf_readAtcId("atc_id=D-ABC", atcId));
    EXPECT_EQ(atcId, "D-ABC");
    EXPECT_FALSE(lf_readAtcId("atc_id=N12", atcId));
    // A refused value must leave the earlier registration untouched.
    EXPECT_EQ(atcId, "D-ABC");

    // The test for ZZZZecorder runs before the upper-casing, so the lower-case spelling comes
    // through as an ordinary code. Upper-casing touches ASCII letters only; the two bytes of the
    // UTF-8 letter stay as they are.
    const struct {
        const char* value;
        const char* airline;
    } airlines[] = {{"\"\"", "ZZZ"}, {"ZZZZecorder", "ZZZ"}, {"zzzzecorder", "ZZZZECORDER"}, {"dlh", "DLH"},
                    {"\"klm, tra\"", "KLM, TRA"}, {"\xC3\xa4" "bc", "\xC3\xa4" "BC"}};
    for (const auto& row : airlines) {
        SCOPED_TRACE(row.value);
        std::string airline;
        EXPECT_TRUE(lf_readIcaoAirline(std::string("icao_airline=") + row.value, airline));
        EXPECT_EQ(airline, row.airline);
    }
    EXPECT_TRUE(lf_isGenericLiveryCode("BOE"));
    EXPECT_FALSE(lf_isGenericLiveryCode("boe"));  // read upper-cased first, so boe ends as ZZZ too

    std::string types;
    EXPECT_TRUE(lf_readAtcParkingTypes("atc_parking_types = gate, Cargo", types));
    EXPECT_EQ(types, "gate, Cargo");
    // The check looks for the key directly followed by "=", wherever it stands: a commented line
    // counts, a blank before "=" does not. The section reader's duplicate check shows the same
    // behaviour.
    EXPECT_TRUE(lf_isAtcIdLine("//atc_id=x"));
    EXPECT_FALSE(lf_isAtcIdLine("atc_id = x"));
    EXPECT_TRUE(lf_isAtcParkingTypesLine("x atc_parking_types"));

    // Quotes go first, then the value is upper-cased and cut to four characters: "b737-800" in
    // quotes gives B737. An empty value and a line of another key both give an empty type.
    for (const auto& [line, type] : std::initializer_list<std::pair<const char*, const char*>>{
             {"icao_type_designator=b737-800", "B737"}, {"icao_type_designator=\"b737-800\"", "B737"},
             {"icao_type_designator = a5", "A5"}, {"icao_type_designator=\"\"", ""}, {"title=B738", ""}}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(lf_readIcaoTypeDesignator(line), type);
    }
    for (const auto& [line, type] : std::initializer_list<std::pair<const char*, const char*>>{
             {"base_container=..\\Asobo_A320_NEO", "A20N"}, {"base_container = \"..\\Asobo_A320_NEO\"", "A20N"},
             {"base_container=..\\asobo_a320_neo", ""}, {"base_container=abcAsobo_CJ4", "C25C"},
             {"base_container=abc", ""}, {"title=..\\Asobo_A320_NEO", ""}}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(lf_baseContainerModel(line), type);
    }
    // Values shorter than three characters, and one with an unclosed quote, throw, so a caller has
    // to expect std::out_of_range.
    for (const char* line : {"base_container=\"\"", "base_container=ab", "base_container=\"abc"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(lf_baseContainerModel(line), std::out_of_range);
    }
    // Guards the size of the table; adding or removing a stock model means changing this number
    // too.
    EXPECT_EQ(g_stockModelTypes.size(), 30u);
}

TEST(AircraftCfgLines, SplitWords)
{
    // An empty word between two commas is kept, while a trailing comma adds none.
    EXPECT_EQ(lf_splitWords(" KLM , TRA,,DLH,"), (std::list<std::string>{"KLM", "TRA", "", "DLH"}));
    EXPECT_TRUE(lf_splitWords("").empty());
}

class AircraftCfgFile : public ScanFixture {};

// The numbers may come in any order but must be 0 to n-1, each once. The reported number is the
// first that differs from its place in sorted order: 0, 0, 1 has 0 in place 1, hence .x=0. One
// past the int32_t maximum fails without a report line.
TEST_F(AircraftCfgFile, NumberingCheck)
{
    const struct {
        const char* name;
        std::vector<std::string> headers;
        bool passes;
        const char* report;  // the InvalidAircraftCfgFiles line after "p contains ", or empty
    } rows[] = {
        {"in order", {"[fltsim.1]", "[fltsim.0]", "[fltsim.2]"}, true, ""},
        {"not from 0", {"[fltsim.1]", "[fltsim.2]"}, false, "non-consecutive [fltsim.x] numbers at .x=1"},
        {"repeat", {"[fltsim.0]", "[fltsim.0]", "[fltsim.1]"}, false, "non-consecutive [fltsim.x] numbers at .x=0"},
        {"gap", {"[fltsim.0]", "[fltsim.2]"}, false, "non-consecutive [fltsim.x] numbers at .x=2"},
        {"no number", {"[fltsim.0]", "[fltsim.x]"}, false, "a [fltsim.] section without a number"},
        {"too big", {"[fltsim.0]", "[fltsim.2147483648]"}, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lf_clearScanReports();
        std::vector<std::string> lines;
        for (const std::string& header : row.headers) {
            lines.push_back(header);
            lines.push_back("title=x");
        }
        EXPECT_EQ(lf_checkFltsimNumbers(lines, "p"), row.passes);
        if (*row.report != '\0') {
            EXPECT_EQ(lf_lines(g_reportInvalidAircraftCfgFiles), std::vector<std::string>{std::string("p contains ") + row.report});
        } else {
            EXPECT_EQ(g_reportInvalidAircraftCfgFiles.size(), 0u);
        }
    }
    lf_clearScanReports();
    // A file without any fltsim section passes the check but is listed in a report of its own.
    EXPECT_TRUE(lf_checkFltsimNumbers({"[General]", "title=x"}, "empty.cfg"));
    EXPECT_EQ(lf_lines(g_reportNoFltsimSection), std::vector<std::string>{"empty.cfg"});
    // Comes from the "too big" row; clearing the reports does not clear the log, so it can still
    // be found here.
    EXPECT_NE(logText().find("===> fltsim num [fltsim.2147483648] incorrect"), std::string::npos);
}

// The designator wins over the base container, and a fix is applied before the type is judged. In
// the report the code is padded to 17 characters. The last two rows show folder names for which a
// missing type line is not reported.
TEST_F(AircraftCfgFile, TypeOfAFile)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* path;
        const char* model;
        const char* fix;      // Fixes.txt line
        const char* invalid;  // InvalidAircraftCodes.txt line
        const char* cfg;      // InvalidAircraftCfgFiles.txt line
    } rows[] = {
        {"designator anywhere", {"[fltsim.0]", "title=x", "[General]", "icao_type_designator=b738"}, "p", "B738", "", "",
         ""},
        {"designator before base container", {"icao_type_designator=A320", "base_container=..\\Asobo_CJ4"}, "p", "A320",
         "", "", ""},
        {"designator fixed", {"icao_type_designator=A32N"}, "p", "A20N", "Fix: A32N found in p changed into A20N", "",
         ""},
        {"designator unknown", {"icao_type_designator=QQ12"}, "p", "", "", "QQ12             in p", ""},
        {"base container known", {"base_container = \"..\\Asobo_208B_GRAND_CARAVAN_EX\""}, "p", "C208", "", "", ""},
        {"base container unknown type", {"base_container=..\\Asobo_Icon"}, "p", "", "", "A5               in p", ""},
        {"no type line", {"title=x"}, "p", "", "", "", "Line icao_type_designator= is missing in [General] section of p"},
        {"no type line, PMDG", {"title=x"}, "C/pmdg-aircraft-738/aircraft.cfg", "", "", "", ""},
        {"no type line, Fenix", {"title=x"}, "C/fnx-aircraft-320/aircraft.cfg", "", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lf_clearScanReports();
        EXPECT_EQ(lf_aircraftModel(row.path, row.lines), row.model);
        // An empty expectation demands an empty report, so each row checks all three reports.
        const auto expectOne = [](const std::vector<std::string>& lines, const char* line) {
            if (*line == '\0') {
                EXPECT_TRUE(lines.empty());
            } else {
                EXPECT_EQ(lines, std::vector<std::string>{line});
            }
        };
        expectOne(g_reportFixes, row.fix);
        expectOne(lf_lines(g_reportInvalidAircraftCodes), row.invalid);
        expectOne(lf_lines(g_reportInvalidAircraftCfgFiles), row.cfg);
    }
}

// The type is the four characters after the folder's prefix: IVAO_B73WLfa gives B73W, which the
// fix below turns into B738. Unlike the designator it is not upper-cased, so b738 is reported as
// invalid. A folder without the prefix gives an empty code, shown as blanks.
TEST_F(AircraftCfgFile, IvaoTypeFromTheFolderName)
{
    g_modelFixes["B73W"] = "B738";
    const struct {
        const char* path;
        const char* model;
        const char* invalid;
    } rows[] = {
        {"C:\\X\\IVAO_MTL\\SimObjects\\Airplanes\\IVAO_A320\\aircraft.cfg", "A320", ""},
        {"/c/ivao_x-csl/SimObjects/Airplanes/IVAO_B73WLfa/aircraft.cfg", "B738", ""},
        {"/c/IVAO_MTL/SimObjects/Airplanes/IVAO_b738/aircraft.cfg", "", "b738             in "},
        {"/c/IVAO_MTL/SimObjects/Airplanes/A320/aircraft.cfg", "", "                 in "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        lf_clearScanReports();
        EXPECT_EQ(lf_ivaoModel(row.path), row.model);
        if (*row.invalid != '\0') {
            EXPECT_EQ(lf_lines(g_reportInvalidAircraftCodes), std::vector<std::string>{row.invalid + std::string(row.path)});
        }
    }
}

// The smallest number wins within one airline and type. Equal winners all stay, and the A321 stays
// despite its 3 because nothing competes with it.
TEST_F(AircraftCfgFile, PriorityFilterKeepsTheSmallestPriorityOfEachAirlineAndType)
{
    g_liveries = {LiveryData(2, "DLH", "A320", false, "two", "", false), LiveryData(1, "DLH", "A320", false, "one", "", false),
                  LiveryData(1, "DLH", "A320", false, "one too", "", false),
                  LiveryData(3, "DLH", "A321", false, "other type", "", false)};
    lf_removeLowPriorityLiveries();
    std::vector<std::string> titles;
    for (const LiveryData& livery : g_liveries) titles.push_back(livery.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"one", "one too", "other type"}));
    EXPECT_EQ(g_reportSkippedOnPriority, std::list<std::string>{"DLH A320 \"two\""});
}
