/*
 * Checks how the sections of an aircraft.cfg become livery records, from a single section up to
 * files on disk. lf_describe turns records into short strings and lf_incomplete fetches the
 * reasons for refused sections, so the tables compare whole results. Two fixtures cover the two
 * readers: one takes the airline from icao_airline, the other from the title and the texture
 * folders. Titles claimed by one section are remembered for the following ones until
 * lf_clearScanReports is called, so both the order of calls and the clearing matter. The last test
 * compares the title matcher with its regular expression.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/settings.h"
#include "liveries/fltsimSections.h"
#include "liveries/regcodes.h"
#include "liveries/scanFixture.h"
#include "liveries/scanReports.h"

namespace {

// "airline model atcId cargo title" of each record.
std::vector<std::string> lf_describe(const std::list<LiveryData>& records)
{
    std::vector<std::string> lines;
    for (const LiveryData& r : records) {
        // The "-" stands for an empty registration, so a lost atc_id shows up as a plain
        // difference in the text.
        lines.push_back(r.airline + " " + r.model + " " + (r.atcId.empty() ? "-" : r.atcId) + (r.cargo ? " cargo " : " ") +
                        r.title);
    }
    return lines;
}

// Repeated lines are kept, which lets a test count one refusal per airline code.
std::vector<std::string> lf_incomplete()
{
    return {g_reportIncompleteSections.lines.begin(), g_reportIncompleteSections.lines.end()};
}

}  // namespace

// Feeds a section to the parser as a list of lines, without a file; the path and folder "F" only
// turn up in the report texts.
class FltsimSection : public ScanFixture {
protected:
    // One section of model B738 (or the given one) in folder "F" of file "F\aircraft.cfg".
    std::list<LiveryData> section(std::vector<std::string> lines, const std::string& model = "B738")
    {
        return lf_procesFltSimSection(1, lines, model, "F\\aircraft.cfg", "F");
    }
};

// Each distinct airline code gives one record, in sorted order. That order matters for ZZZ, which
// clears the registration: in ZZZ,TRA,KLM it is handled last, so KLM and TRA keep PH-BXA. A
// section without an airline becomes PVT for light, rotorcraft and high performance types and is
// refused for the others here.
TEST_F(FltsimSection, RecordsPerAirlineCode)
{
    const struct {
        const char* name;
        // Key order in the section matters for comments: a commented icao_airline after the real
        // one counts as a second key (T14), one before it does not (T19). Comment lines at the
        // very end are dropped before that check, so the atc_id in T18 does no harm.
        std::vector<std::string> lines;
        const char* model;
        // The cargo mark needs cargo without gate among the parking types, in any letter case:
        // "cargo , ramp" sets it, "CARGO,GATE" does not.
        std::vector<std::string> records;
        // Stays empty for the last three rows although they give no record: those titles are
        // dropped on purpose and are not reported as incomplete.
        std::vector<std::string> incomplete;
    } rows[] = {
        {"two codes, sorted", {"[fltsim.0]", "title=T1", "icao_airline = KLM, TRA,KLM"}, "B738",
         {"KLM B738 - T1", "TRA B738 - T1"}, {}},
        {"fourth letter X or C cut", {"[fltsim.0]", "title=T2", "icao_airline=TRAX,KLMC"}, "B738",
         {"KLM B738 - T2", "TRA B738 - T2"}, {}},
        {"a code given twice after the cut", {"[fltsim.0]", "title=T2b", "icao_airline=TRAX,TRA,KLM"}, "B738",
         {"KLM B738 - T2b", "TRA B738 - T2b"}, {}},
        {"ZZZ clears the registration of itself and the codes after it",
         {"[fltsim.0]", "title=T3", "icao_airline=ZZZ,TRA,KLM", "atc_id=PH-BXA"}, "B738",
         {"KLM B738 PH-BXA T3", "TRA B738 PH-BXA T3", "ZZZ B738 - T3"}, {}},
        {"manufacturer code", {"[fltsim.0]", "title=T4", "icao_airline=boe"}, "B738", {"ZZZ B738 - T4"}, {}},
        {"no airline, light type", {"[fltsim.0]", "title=T5"}, "C172", {"PVT C172 - T5"}, {}},
        {"no airline, rotorcraft", {"[fltsim.0]", "title=T6"}, "EC35", {"PVT EC35 - T6"}, {}},
        {"no airline, high performance", {"[fltsim.0]", "title=T7"}, "F16", {"PVT F16 - T7"}, {}},
        {"no airline, large", {"[fltsim.0]", "title=T8"}, "B738", {}, {"F [fltsim.0] empty icao_airline="}},
        {"no airline, business jet", {"[fltsim.0]", "title=T9"}, "C56X", {}, {"F [fltsim.0] empty icao_airline="}},
        {"cargo without gate", {"[fltsim.0]", "title=T10", "icao_airline=KLM", "atc_parking_types = cargo , ramp"},
         "B738", {"KLM B738 - cargo T10"}, {}},
        {"cargo with gate", {"[fltsim.0]", "title=T11", "icao_airline=KLM", "atc_parking_types=CARGO,GATE"}, "B738",
         {"KLM B738 - T11"}, {}},
        {"PVT and GOV fixes", {"[fltsim.0]", "title=T12", "icao_airline=XXX"}, "C172", {"PVT C172 - T12"}, {}},
        {"title trimmed", {"[fltsim.0]", "title=\"  spaced  \"", "icao_airline=KLM"}, "B738", {"KLM B738 - spaced"}, {}},
        {"duplicate title", {"[fltsim.0]", "title=T13", "icao_airline=KLM", "Title=again"}, "B738", {},
         {"F [fltsim.0] has more than one title key"}},
        {"duplicate airline", {"[fltsim.0]", "title=T14", "icao_airline=KLM", "// icao_airline=TRA", "x=1"}, "B738", {},
         {"F [fltsim.0] has more than one icao_airline key"}},
        {"duplicate parking types", {"[fltsim.0]", "title=T15", "icao_airline=KLM", "atc_parking_types=GATE",
                                     "atc_parking_types=RAMP"}, "B738", {},
         {"F [fltsim.0] has more than one atc_parking_types key"}},
        {"duplicate atc id", {"[fltsim.0]", "title=T16", "icao_airline=KLM", "atc_id=PH-BXA", "atc_id=PH-BXB"}, "B738",
         {}, {"F, [fltsim.0], has more than one atc_id key"}},
        {"a second atc id with a blank is no key line", {"[fltsim.0]", "title=T17", "icao_airline=KLM", "atc_id=PH-BXA",
                                                         "atc_id = PH-BXB"}, "B738", {"KLM B738 PH-BXA T17"}, {}},
        {"missing title", {"[fltsim.0]", "icao_airline=KLM"}, "B738", {}, {"F [fltsim.0] misses title"}},
        {"trailing comments and empty lines", {"[fltsim.0]", "title=T18", "icao_airline=KLM", "", "// atc_id=PH-BXA",
                                               "//x", ""}, "B738", {"KLM B738 - T18"}, {}},
        {"a comment in the middle is an ordinary line", {"[fltsim.0]", "// icao_airline=TRA", "title=T19",
                                                         "icao_airline=KLM"}, "B738", {"KLM B738 - T19"}, {}},
        {"Fenix", {"[fltsim.0]", "title=FenixA320 KLM", "icao_airline=KLM"}, "B738", {}, {}},
        {"PMDG", {"[fltsim.0]", "title=PMDG 737 KLM", "icao_airline=KLM"}, "B738", {}, {}},
        {"stub", {"[fltsim.0]", "title=KLM B738-STUB", "icao_airline=KLM"}, "B738", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, the lines of earlier rows would remain in the report and break the
        // comparison of the whole list.
        lf_clearScanReports();
        EXPECT_EQ(lf_describe(section(row.lines, row.model)), row.records);
        EXPECT_EQ(lf_incomplete(), row.incomplete);
    }
    lf_clearScanReports();
    // The records are of no interest here, only the line that the replacement leaves in the fixes
    // report.
    section({"[fltsim.0]", "title=T20", "icao_airline=GOV"}, "C172");
    EXPECT_TRUE(std::find(g_reportFixes.begin(), g_reportFixes.end(),
                          "Fix: GOV found in F\\aircraft.cfg changed into PVT") != g_reportFixes.end());

    lf_clearScanReports();
    // The section from the "stub" row again: with the setting off it gives a record, so it was the
    // setting and not the title's form that dropped it.
    SUPPRESS_STUB.current = false;
    EXPECT_EQ(lf_describe(section({"[fltsim.0]", "title=KLM B738-STUB", "icao_airline=KLM"})),
              std::vector<std::string>{"KLM B738 - KLM B738-STUB"});
}

TEST_F(FltsimSection, InvalidCodesAndTakenTitles)
{
    // One bad code does not spoil the section: KLM still gets its record and the two others are
    // reported. ABCD is not shortened, as only a fourth letter X or C is cut, and the trailing
    // comma adds no empty code.
    EXPECT_EQ(lf_describe(section({"[fltsim.4]", "title=Shared", "icao_airline=QQQ,KLM,ABCD,"})),
              std::vector<std::string>{"KLM B738 - Shared"});
    EXPECT_EQ(std::vector<std::string>(g_reportInvalidAirlineCodes.lines.begin(), g_reportInvalidAirlineCodes.lines.end()),
              (std::vector<std::string>{"ABCD         in F\\aircraft.cfg [fltsim.4]",
                                        "QQQ          in F\\aircraft.cfg [fltsim.4]"}));
    // The title is taken: both codes of the next section are refused.
    EXPECT_TRUE(section({"[fltsim.5]", "title=Shared", "icao_airline=TRA,DLH"}).empty());
    // One line for each refused code, TRA and DLH, though the texts are the same.
    EXPECT_EQ(lf_incomplete(), (std::vector<std::string>{"F [fltsim.5] title \"Shared\" already exists",
                                                         "F [fltsim.5] title \"Shared\" already exists"}));
    // A dropped Fenix section claims nothing.
    EXPECT_TRUE(section({"[fltsim.0]", "title=FenixA320 X", "icao_airline=KLM"}).empty());
    EXPECT_EQ(section({"[fltsim.0]", "title=FenixA320 X", "icao_airline=KLM"}, "A320").size(), 0u);
    // The list is followed by a call that builds its index; the two belong together whenever the
    // list is changed.
    g_dontUseTitles = {"Unwanted title"};
    lf_indexDontUseTitles();
    EXPECT_TRUE(section({"[fltsim.0]", "title=Unwanted title", "icao_airline=KLM"}).empty());
    // The whole title is compared, so a longer title that merely starts with an unwanted one is
    // accepted.
    EXPECT_EQ(lf_describe(section({"[fltsim.0]", "title=Unwanted title 2", "icao_airline=KLM"})).size(), 1u);
    // Removes the index again so that it cannot refuse titles in later tests.
    lf_clearDontUseTitleIndex();
}

// A bad registration never costs the record, only its atc_id. Of a list split by ";" the first
// entry is used, while a comma list is dropped. PH-ABCDEFGHIJ has 13 characters, one more than
// allowed.
TEST_F(FltsimSection, Registrations)
{
    const struct {
        const char* value;
        const char* atcId;
        const char* log;
    } rows[] = {
        {"PH-BXA;PH-BXB", "PH-BXA", ""},
        {"PH-BXA,PH-BXB", "-", ""},
        {"PH-ABCDEFGHIJ", "-", "regcode: PH-ABCDEFGHIJ, has more than 12 chars or contains UTF16 chars in \"R3\"?"},
        {";PH-BXA", "-", "invalid atc_id= ==> in: R4"},
        {"PH-BXA,,PH-BXB", "-", "empty regcode in R5 PH-BXA,,PH-BXB"},
        {"PH-BX*", "-", "===> R6 PH-BX* wild cards no longer supported, atc_id skipped "},
        {"\"PH-BXA\"", "PH-BXA", ""},
    };
    // The titles R1 to R7 follow the row order, and the expected log texts name them, so a row
    // inserted in between shifts the numbers in those texts.
    int n = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string title = "R" + std::to_string(n++);
        EXPECT_EQ(lf_describe(section({"[fltsim.0]", "title=" + title, "icao_airline=KLM",
                                       std::string("atc_id=") + row.value})),
                  std::vector<std::string>{std::string("KLM B738 ") + row.atcId + " " + title});
        // A row without a log text does not check that the log stayed silent.
        if (*row.log != '\0') EXPECT_NE(logText().find(row.log), std::string::npos);
    }
}

// A section ends at a bracket near the start of a line. [General] ends S0, so its TRA is not a
// second airline. In S1 the bracket after four blanks cuts off icao_airline, so the section is
// refused; in S2 the one after six blanks does not. The commented header ends S2 too, or the BAW
// after it would count as a duplicate key. The type in [General] serves all sections of the file.
TEST_F(FltsimSection, AFileIsCutIntoSectionsAtHeadersAndBrackets)
{
    const std::string text = "[VERSION]\r\nmajor=1\r\n"
                             "[fltsim.0]\r\ntitle=S0\r\nicao_airline=KLM\r\n"
                             "[General]\r\nicao_airline=TRA\r\nicao_type_designator=B738\r\n"
                             "[fltsim.1]\r\ntitle=S1\r\n    [x] note\r\nicao_airline=KLM\r\n"
                             "[fltsim.2]\r\ntitle=S2\r\n      [ late bracket\r\nicao_airline=DLH\r\n"
                             "//[fltsim.3]\r\nicao_airline=BAW\r\n"
                             "[fltsim.3]\r\ntitle=S3\r\nicao_airline=BAW\r\n";
    const std::filesystem::path file = put("pkg/a/aircraft.cfg", text);
    EXPECT_EQ(lf_describe(lf_searchLiveriesinFile(2, file)),
              (std::vector<std::string>{"BAW B738 - S3", "DLH B738 - S2", "KLM B738 - S0"}));
    // The report names the folder of the file, not the file itself.
    EXPECT_EQ(lf_incomplete(), std::vector<std::string>{(m_dir / "pkg/a").string() + " [fltsim.1] empty icao_airline="});
}

// The same text is written in four encodings, and each must give the same UTF-8 title.
TEST_F(FltsimSection, EncodingsArriveAsUtf8)
{
    const std::string title = "Lufthansa \xC3\x9C" "bung \xE2\x9C\x88";  // Übung ✈
    const std::string cfg = aircraftCfg("A320", {fltsim(0, {"title=" + title, "icao_airline=DLH"})});
    std::u16string units;
    // Handles sequences of one to three bytes, each becoming one UTF-16 unit. A character beyond
    // U+FFFF would need a surrogate pair, so the title must not contain one.
    for (size_t i = 0; i < cfg.size();) {  // the UTF-8 text as UTF-16 code units
        // Must be unsigned: with a signed char the lead bytes would be negative and the
        // comparisons below would fail.
        const unsigned char c = cfg[i];
        char32_t point = c;
        size_t length = 1;
        if (c >= 0xE0) {
            // For E2 9C 88 this gives 0x2000 | 0x700 | 0x08 = 0x2708.
            point = ((c & 0x0F) << 12) | ((cfg[i + 1] & 0x3F) << 6) | (cfg[i + 2] & 0x3F);
            length = 3;
        } else if (c >= 0xC0) {
            // For C3 9C this gives 0xC0 | 0x1C = 0xDC.
            point = ((c & 0x1F) << 6) | (cfg[i + 1] & 0x3F);
            length = 2;
        }
        units.push_back(static_cast<char16_t>(point));
        i += length;
    }
    // Both texts start with the byte order mark, by which a reader can tell the two byte orders
    // apart.
    std::string littleEndian = "\xFF\xFE";
    std::string bigEndian = "\xFE\xFF";
    for (const char16_t unit : units) {
        // Little endian puts the low byte first: 0x2708 becomes 08 27 here and 27 08 in the other
        // text.
        littleEndian += static_cast<char>(unit & 0xFF);
        littleEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit & 0xFF);
    }
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"ansi", cfg}, {"bom", "\xEF\xBB\xBF" + cfg}, {"le", littleEndian}, {"be", bigEndian}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Needed between the files because they share one title, which would otherwise be taken
        // after the first.
        lf_clearScanReports();
        const auto records = lf_searchLiveriesinFile(1, put(std::string(file.name) + "/aircraft.cfg", file.bytes));
        EXPECT_EQ(lf_describe(records), std::vector<std::string>{"DLH A320 - " + title});
    }
}

class IvaoSection : public ScanFixture {
protected:
    // The folder name carries the aircraft type, so the tests choose it to select the model.
    std::filesystem::path ivaoFile(const std::string& folder, const std::string& text)
    {
        return put("IVAO_MTL/SimObjects/Airplanes/" + folder + "/aircraft.cfg", text);
    }
};

// The airline is read from the title behind the type, with or without a blank, and icao_airline is
// ignored: section 0 gives KLM, not TRA. Section 2 has the type last and is refused, section 3
// lacks its texture folder, and ZZZ in section 4 loses its registration. In section 5 the bracket
// inside the title line makes the section count as one without a title.
TEST_F(IvaoSection, AirlineFromTheTitleAndTextureFolders)
{
    std::filesystem::create_directories(m_dir / "IVAO_MTL/SimObjects/Airplanes/IVAO_A320/texture.KLM");
    // The folder used by a section without a texture line, such as section 1.
    std::filesystem::create_directories(m_dir / "IVAO_MTL/SimObjects/Airplanes/IVAO_A320/texture.");
    const std::filesystem::path file = ivaoFile(
        "IVAO_A320", "[fltsim.0]\r\ntitle=\" A320 KLM IVAO \"\r\ntexture=KLM\r\natc_id=PH-AAA\r\nicao_airline=TRA\r\n"
                     "[fltsim.1]\r\ntitle=A320KLMX\r\n"
                     "[fltsim.2]\r\ntitle=KLM A320\r\ntexture=KLM\r\n"
                     "[fltsim.3]\r\ntitle=A320 QQQ\r\ntexture=QQQ\r\n"
                     "[fltsim.4]\r\ntitle=A320 ZZZ generic\r\ntexture=KLM\r\natc_id=G-BAFM\r\n"
                     "[fltsim.5]\r\ntitle=A320 BAW with a [bracket]\r\ntexture=KLM\r\n");
    const std::string folder = (m_dir / "IVAO_MTL/SimObjects/Airplanes/IVAO_A320").string();
    EXPECT_EQ(lf_describe(lf_searchIvaoLiveriesInFile(3, file)),
              (std::vector<std::string>{"KLM A320 - A320KLMX", "KLM A320 PH-AAA A320 KLM IVAO",
                                        "ZZZ A320 - A320 ZZZ generic"}));
    EXPECT_EQ(lf_incomplete(),
              (std::vector<std::string>{folder + " [fltsim.2] misses airlinecode in title",
                                        folder + "/texture.QQQ [fltsim.3] does not exist",
                                        folder + " [fltsim.5] misses title"}));
    EXPECT_NE(logText().find("removed spaces around title \" A320 KLM IVAO \" --> \"A320 KLM IVAO\""),
              std::string::npos);
}

// The folder name IVAO_B738WLfa gives model B738 but asks for titles that start with B738W.
// Registrations follow other rules than in the section parser above: "PH-BXA;X" is kept whole and
// not cut at the semicolon. A comma list and a code of more than 12 characters are dropped here as
// well.
TEST_F(IvaoSection, WingletFoldersAndRegistrations)
{
    std::filesystem::create_directories(m_dir / "IVAO_MTL/SimObjects/Airplanes/IVAO_B738WLfa/texture.");
    const std::filesystem::path file =
        ivaoFile("IVAO_B738WLfa", "[fltsim.0]\r\ntitle=B738W KLM one\r\natc_id=PH-BXA;X\r\n"
                                  "[fltsim.1]\r\ntitle=KLM B738\r\n"
                                  "[fltsim.2]\r\ntitle=B738W TRA two\r\natc_id=PH-BXA,PH-BXB\r\n"
                                  "[fltsim.3]\r\ntitle=B738W DLH three\r\natc_id=PH-ABCDEFGHIJ\r\n");
    EXPECT_EQ(lf_describe(lf_searchIvaoLiveriesInFile(1, file)),
              (std::vector<std::string>{"DLH B738 - B738W DLH three", "KLM B738 PH-BXA;X B738W KLM one",
                                        "TRA B738 - B738W TRA two"}));
    EXPECT_EQ(lf_incomplete().size(), 1u);  // KLM B738: no airline after the type
    // The log shows the length, 13, where the other reader prints the code itself.
    EXPECT_NE(logText().find("regcode: 13, has more than 12 chars in title: B738W DLH three"), std::string::npos);
}

// Runs every title against three models, each with and without the winglet letter, so most pairs
// are mismatches on purpose. The lower-case and shortened "a3" checks that letter case and a
// partial type are treated as in the pattern.
TEST(IvaoTitle, TheMatcherTakesExactlyThePatternsTitles)
{
    const char* const titles[] = {"A320 KLM", "A320KLM", "a320 klm x", "A320  KLM IVAO", "A320 KL", "A320 K-LM",
                                  "KLM A320", "A320W KLM", "A320w KLM", "A320 KLM\rX", "A320 KLM\nX", "A320\tKLM",
                                  "A320 \xC3\x9C" "BC", "A320 ___", "A320", "", "B738W KLM one", "B738WKLM",
                                  "B738 KLM", " A320 KLM"};
    for (const bool winglet : {false, true}) {
        for (const std::string model : {"A320", "B738", "a3"}) {
            const std::regex pattern(gf_ivaoTitlePattern(model, winglet), std::regex::ECMAScript | std::regex::icase);
            // A std::string and not the bare pointer, since the match refers to its characters
            // until the comparison below.
            for (const std::string title : titles) {
                SCOPED_TRACE(model + (winglet ? "W | " : " | ") + title);
                std::smatch match;
                const bool matches = std::regex_match(title, match, pattern);
                // No match and an empty airline are the same to the caller, so a mismatch is
                // compared with an empty string.
                EXPECT_EQ(lf_ivaoTitleAirline(title, model, winglet), matches ? match[1].str() : std::string());
            }
        }
    }
}
