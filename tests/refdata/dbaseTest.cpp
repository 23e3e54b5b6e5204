/*
 * Checks how the data base file is read into global tables and how lookups of types, airlines,
 * registrations, publishers and wingspans answer from them. The fixture tests read a file
 * generated from the repository's sources, while the error and edge tests build a small data set,
 * turn it into XML text and edit that text before reading. Each reading test has a ProgramFolder
 * in place before it writes g_dbaseTempPath, and then calls gf_readDbaseFile. Results are taken
 * from the globals, the lookup functions, the exception text and the log.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

#include "core/exceptions.h"
#include "datagen.h"
#include "programFolder.h"
#include "refdata/codeScramble.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"

namespace {

// The data base generated from the repository's source files, read as the program reads it.
class GeneratedDbase : public ::testing::Test {
protected:
    // Runs before each test of this fixture. A failed ASSERT here is fatal, so the test body is
    // skipped rather than run on half-filled tables.
    void SetUp() override
    {
        writeFile(g_dbaseTempPath, datagen::dbaseXml(datagen::loadSource(datagen::defaultSourceFolder())));
        ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
    }
    // As a member it is constructed before SetUp writes the file and lives until the test is over.
    ProgramFolder folder;
};

// A small data set for the error paths; sections can be removed or edited before writing.
datagen::DataSource lf_smallSource()
{
    // Other tests search the generated XML for texts that come from these values. The spans 17.0,
    // 10.2 and 10.0 occur once each, so WingspanEdges can find meters="10.20" and hit EC35 alone,
    // and the empty operator of PHBXA yields the opr="" that BrokenFilesAndRecords replaces.
    // Changing a value here means changing those searches too.
    datagen::DataSource source;
    source.types = {{"A320", "large", 35.8, false}, {"B77W", "heavy", 64.8, false}, {"C56X", "buzjet", 17.0, false},
                    {"EC35", "rotorcraft", 10.2, false}, {"F16", "highperf", 10.0, false}, {"B77L", "heavy", 64.8, true}};
    source.airlines = {"KLM", "FDX"};
    source.cargoAirlines = {"FDX"};
    source.simaddonAirports = {"EGLL"};
    source.registrations = {{"PHBXA", "KLM", "A320", "", false}};
    return source;
}

// Parses the text, drops the first top-level element of that name and writes the rest out again.
// The sections stand side by side without a common root, which pugixml accepts as children of the
// document. A name that is not there leaves the content as it was.
std::string lf_withoutSection(const std::string& xml, const char* section)
{
    pugi::xml_document document;
    document.load_string(xml.c_str());
    document.remove_child(section);
    std::ostringstream text;
    document.save(text);
    return text.str();
}

// Turns the outcome of a read into one text, so that a table row can compare it directly. When
// nothing is thrown the result is "no error", which differs from each expected message and so
// shows up as a plain mismatch. The return value of the read is not looked at.
std::string lf_errorOfReading(const std::string& xml)
{
    writeFile(g_dbaseTempPath, xml);
    try {
        gf_readDbaseFile(g_dbaseTempPath);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST_F(GeneratedDbase, CategoriesAndTypes)
{
    // Category 0 alone does not tell whether a type exists: C172 is known and has 0, while ZZZZ
    // and the empty type are unknown and get 0 as well. Hence each row asks both functions.
    struct Row { const char* type; int category; bool known; };
    const Row rows[] = {
        {"A320", 2, true}, {"B738", 2, true}, {"B77W", 3, true}, {"A388", 3, true}, {"C56X", 1, true},
        {"GLF6", 1, true}, {"EC35", 5, true}, {"B06", 5, true}, {"F16", 4, true}, {"EUFI", 4, true},
        {"C172", 0, true}, {"ZZZZ", 0, false}, {"", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(gf_typeCategory(row.type), row.category);
        EXPECT_EQ(gf_isKnownType(row.type), row.known);
    }
    EXPECT_TRUE(g_cargoTypes.contains("B77L"));
    EXPECT_TRUE(g_cargoTypes.contains("MD11"));
    // A successful read removes the file, just as the failed reads tested further down do.
    EXPECT_FALSE(std::filesystem::exists(g_dbaseTempPath));
}

TEST_F(GeneratedDbase, AirlinesAndAirportLists)
{
    EXPECT_TRUE(gf_isKnownAirline("KLM"));
    EXPECT_TRUE(gf_isKnownAirline("FDX"));
    EXPECT_TRUE(gf_isKnownAirline("ZZZ"));  // generic liveries and private aircraft are airlines of the scan
    EXPECT_TRUE(gf_isKnownAirline("PVT"));
    EXPECT_FALSE(gf_isKnownAirline("QQQ"));
    EXPECT_FALSE(gf_isKnownAirline(""));
    EXPECT_TRUE(g_cargoOperators.contains("FDX"));
    EXPECT_FALSE(g_cargoOperators.contains("KLM"));
    EXPECT_TRUE(g_simaddonAirports.contains("EGLL"));
    EXPECT_EQ(g_simaddonAirports.size(), 10u);
    ASSERT_EQ(g_thirdPartyAirports2020.size(), 3u);
    // The index is only used after the size was asserted, since reading past the end of the vector
    // would be undefined.
    EXPECT_EQ(g_thirdPartyAirports2020[1].publisher, "FlyTampa");
    EXPECT_EQ(g_thirdPartyAirports2020[1].airports, (std::vector<std::string>{"EHAM212", "LEBL96"}));
    ASSERT_EQ(g_thirdPartyAirports2024.size(), 2u);
    EXPECT_EQ(g_thirdPartyAirports2024[1].publisher, "Gaya Simulations");
    // Similar groups are unscrambled and sorted.
    ASSERT_FALSE(g_similarTypeGroups.empty());
    // The whole vector is compared, so both the members and their order inside the group count.
    EXPECT_EQ(g_similarTypeGroups[0], (std::vector<std::string>{"A20N", "A21N", "A318", "A319", "A320", "A321"}));
}

TEST_F(GeneratedDbase, RegistrationVariantsAndLookups)
{
    // Five letters without a hyphen give three variants in a fixed order: as written, with the
    // hyphen after the second letter, then after the first. A code that already has a hyphen, the
    // six characters of N123AB and the four of ABCD give only themselves. The empty code gives one
    // empty variant, not an empty list.
    struct VariantRow { const char* reg; std::vector<std::string> variants; };
    const VariantRow variantRows[] = {
        {"N123AB", {"N123AB"}},
        {"G-ABCD", {"G-ABCD"}},
        {"PHBXA", {"PHBXA", "PH-BXA", "P-HBXA"}},
        {"DAIBL", {"DAIBL", "DA-IBL", "D-AIBL"}},
        {"ABCD", {"ABCD"}},
        {"", {""}},
    };
    for (const VariantRow& row : variantRows) {
        SCOPED_TRACE(row.reg);
        EXPECT_EQ(gf_regcodeVariants(row.reg), row.variants);
    }

    // The three lookups share the same record, so one row checks them together. A registration
    // that is not found gives three empty texts, whereas N123AB is found but has no airline, which
    // only its type C172 reveals.
    struct LookupRow { const char* reg; const char* airline; const char* type; const char* operatorCode; };
    const LookupRow lookupRows[] = {
        {"PHBXA", "KLM", "B738", ""},
        {"PHEXA", "KLM", "E190", "KLC"},   // operated by another airline
        {"GEUUA", "BAW", "A320", ""},      // stored as G-EUUA, found through its variant
        {"PH-BHA", "KLM", "B789", ""},
        {"DAALA", "BOX", "B77L", "GEC"},
        {"N123AB", "", "C172", ""},       // a private aircraft without airline
        {"N851FD", "FDX", "B77L", ""},
        {"PHZZZ", "", "", ""},            // not in the data base
        {"", "", "", ""},
    };
    for (const LookupRow& row : lookupRows) {
        SCOPED_TRACE(row.reg);
        EXPECT_EQ(gf_airlineOfReg(row.reg), row.airline);
        EXPECT_EQ(gf_typeOfReg(row.reg), row.type);
        EXPECT_EQ(gf_operatorOfReg(row.reg), row.operatorCode);
    }

    // This overload reports a hit by its return value and fills the optional. After a miss the
    // optional must be empty, which the next check makes sure of before the same object is used
    // again.
    std::optional<DbRecord> record;
    EXPECT_FALSE(gf_findDbRecord(record, "PH-BXA"));  // only the exact key
    EXPECT_FALSE(record);
    // ASSERT is needed here because the lines after it dereference the record.
    ASSERT_TRUE(gf_findDbRecord(record, "D-ALFA"));
    EXPECT_EQ(record->airline, "GEC");
    EXPECT_TRUE(record->cargo);
    EXPECT_FALSE(gf_findDbRecord("PHBXA")->cargo);
}

TEST_F(GeneratedDbase, PublisherLookup)
{
    // A name that no group matches, the empty one included, gives the text "unknown" rather than
    // an empty result.
    struct Row { const char* name; const char* publisher; };
    const Row rows[] = {
        {"orbx-airport-eglc-london-city", "Orbx"},    // "Orbx" in another case: the expression test
        {"orbxsystems-ftx-scenery", "Orbx"},
        {"flytampa-amsterdam-3", "FlyTampa"},
        {"aerosoft-airport-frankfurt", "Aerosoft"},
        {"inibuilds-egll-heathrow", "iniBuilds"},
        {"gaya-simulations-loww", "Gaya Simulations"},
        {"someone-else-airport", "unknown"},
        {"", "unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_publisherOf(row.name), row.publisher);
    }
}

TEST_F(GeneratedDbase, HalfWingspans)
{
    // 35.8 * 0.5 / 1852 is 0.00966523, which lies within the tolerance of the rounded 0.009665.
    EXPECT_NEAR(gf_halfWingspan("A320"), 0.009665, 0.0000005);  // 35.8 m
    EXPECT_NEAR(g_maxHalfWingspan, 79.75 * 0.5 / 1852, 1e-12);   // A388
    // A known type without its own wingspan takes its category's average; unknown types are Light.
    g_halfWingspans.erase("B738");
    // The expected average is summed here from the same map, after B738 was erased, so its own
    // span does not enter. Summing before the erase would give another value than the one
    // lf_averageWingspans computes.
    double largeSum = 0;
    int largeCount = 0;
    for (const auto& [type, half] : g_halfWingspans)
        if (gf_typeCategory(type) == 2) largeSum += half, ++largeCount;
    // Reading the file has already filled the averages. They are set to 0 so that the values
    // checked below stem from the following call.
    g_categoryHalfWingspans.fill(0);
    lf_averageWingspans();
    EXPECT_NEAR(gf_halfWingspan("B738"), largeSum / largeCount, 1e-12);
    EXPECT_NEAR(gf_halfWingspan("ZZZZ"), g_categoryHalfWingspans[0], 1e-12);
    EXPECT_GT(g_categoryHalfWingspans[0], 0);
}

TEST(Dbase, WingspanEdges)
{
    ProgramFolder folder;
    datagen::DataSource source = lf_smallSource();
    // GLID is the only light type of this source, so its span alone decides the average that
    // unknown types receive.
    source.types.push_back({"GLID", "light", 0.0, false});  // an entry of 0 m
    std::string xml = datagen::dbaseXml(source);
    // A wingspan of an unknown type is skipped with its warning.
    const std::string unknown = "<wingspan type=\"" + gf_scrambleType("ZZZZ") + "\" meters=\"50\" />";
    // A replace of length 0 inserts the element just before the closing tag. The type is scrambled
    // because the file stores it that way; the warning shows it in plain text again.
    xml.replace(xml.find("</wingspans>"), 0, unknown);
    // Metres that are no finite number count as 0 (as unreadable ones do).
    xml.replace(xml.find("meters=\"10.20\""), 14, "meters=\"nan\"");   // EC35
    xml.replace(xml.find("meters=\"10.00\""), 14, "meters=\"1e999\""); // F16
    xml.replace(xml.find("meters=\"17.00\""), 14, "meters=\"-17.0\""); // C56X: no span is negative
    writeFile(g_dbaseTempPath, xml);
    ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
    EXPECT_EQ(gf_halfWingspan("GLID"), 0.0);                 // its own 0, not the average
    EXPECT_EQ(gf_halfWingspan("C172"), 0.0);                 // Light average over GLID only
    EXPECT_NEAR(gf_halfWingspan("B77W"), 64.8 * 0.5 / 1852, 1e-12);
    EXPECT_FALSE(g_halfWingspans.contains("ZZZZ"));
    EXPECT_NE(folder.logText().find("===> wingspan model ZZZZ is no valid model, skipped"), std::string::npos);
    EXPECT_EQ(gf_halfWingspan("EC35"), 0.0);
    EXPECT_EQ(gf_halfWingspan("F16"), 0.0);
    EXPECT_EQ(gf_halfWingspan("C56X"), 0.0);
    EXPECT_NE(folder.logText().find("===> wingspan of C56X is no number, counted as 0"), std::string::npos);
    // The largest span left is the 64.8 m of the heavy types. Had 1e999 been kept as infinity, it
    // would have become the maximum here.
    EXPECT_NEAR(g_maxHalfWingspan, 64.8 * 0.5 / 1852, 1e-12);
    EXPECT_NE(folder.logText().find("===> wingspan of EC35 is no number, counted as 0"), std::string::npos);
    // No category is divided by zero: a category without any wingspan averages to 0.
    for (double average : g_categoryHalfWingspans) EXPECT_TRUE(std::isfinite(average));

    // The tables are globals and A320 had a span of 35.8 m from the first file. Clearing them
    // shows that the zeros below belong to the second file, the one without wingspans.
    gf_clearDbase();
    source = lf_smallSource();
    writeFile(g_dbaseTempPath, lf_withoutSection(datagen::dbaseXml(source), "wingspans"));
    ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
    EXPECT_EQ(gf_halfWingspan("A320"), 0.0);
    EXPECT_EQ(g_maxHalfWingspan, 0.0);
}

TEST(Dbase, MandatorySectionsGiveError61)
{
    // The message is compared as a whole, including the blank at its end.
    struct Row { const char* section; const char* message; };
    const Row rows[] = {
        {"aircrafts", "61: In an xml file section aircrafts aircraft types is empty "},
        {"high_performance", "61: In an xml file section high_performance hpf types is empty "},
        {"heavy", "61: In an xml file section heavy hvy types is empty "},
        {"large", "61: In an xml file section large lar types is empty "},
        {"buzjet", "61: In an xml file section buzjet bzj types is empty "},
        {"rotorcraft", "61: In an xml file section rotorcraft rot types is empty "},
        {"cargo_types", "61: In an xml file section cargo_types cargo_type types is empty "},
        {"ICAO_airlines", "61: In an xml file section ICAO_airlines ICAO codes is empty "},
        {"cargo_operators", "61: In an xml file section cargo_operators ICAO codes is empty "},
        {"simaddons20", "61: In an xml file section simaddons20 simaddon20 arpts is empty "},
    };
    // Generated once and never changed, so each row removes exactly one section from a complete
    // file.
    const std::string complete = datagen::dbaseXml(lf_smallSource());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        ProgramFolder folder;
        EXPECT_EQ(lf_errorOfReading(lf_withoutSection(complete, row.section)), row.message);
        // A failed read never leaves the file behind to be taken up again.
        EXPECT_FALSE(std::filesystem::exists(g_dbaseTempPath));
    }
    // All attributes empty counts as empty too.
    ProgramFolder folder;
    std::string emptyTypes = complete;
    const std::string hvy = "<hvy types=\"";
    // Start is the position just after the opening quote. Erasing up to the next quote leaves
    // types="", so the section and its element still exist and only the list is empty.
    const size_t start = emptyTypes.find(hvy) + hvy.size();
    emptyTypes.erase(start, emptyTypes.find('"', start) - start);
    EXPECT_EQ(lf_errorOfReading(emptyTypes), "61: In an xml file section heavy hvy types is empty ");
}

TEST(Dbase, OptionalSectionsMayBeMissing)
{
    ProgramFolder folder;
    std::string xml = datagen::dbaseXml(lf_smallSource());
    // Each pass parses the result of the one before, so after the loop all six sections are gone
    // at once.
    for (const char* section : {"similar_types", "publishers", "wingspans", "thirdparties20", "thirdparties24", "dbase"})
        xml = lf_withoutSection(xml, section);
    writeFile(g_dbaseTempPath, xml);
    ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
    EXPECT_TRUE(g_similarTypeGroups.empty());
    EXPECT_TRUE(g_publisherGroups.empty());
    EXPECT_TRUE(g_dbRecords.empty());
    EXPECT_EQ(gf_publisherOf("orbx"), "unknown");
    EXPECT_NE(folder.logText().find("0 dbase records read"), std::string::npos);
}

TEST(Dbase, BrokenFilesAndRecords)
{
    {
        ProgramFolder folder;
        // The text ends inside a tag, so it cannot be parsed. Only the beginning of the message is
        // compared; the reason behind it is printed if the check fails.
        const std::string error = lf_errorOfReading("<aircrafts><aircraft types=\"x\"");
        EXPECT_TRUE(error.starts_with("60: \"input/temp2.xml\" not read because of ")) << error;
        EXPECT_FALSE(std::filesystem::exists(g_dbaseTempPath));
    }
    {
        // An operator of 4 characters stops the reading; the file does not stay behind.
        ProgramFolder folder;
        std::string xml = datagen::dbaseXml(lf_smallSource());
        // The four characters fit neither a plain code of 3 nor a scrambled one of 6, so the
        // exception of gf_decryptAirline passes out through the read.
        xml.replace(xml.find("opr=\"\""), 6, "opr=\"KLMX\"");
        EXPECT_EQ(lf_errorOfReading(xml), "decrypt airl \"KLMX\" error");
        EXPECT_FALSE(std::filesystem::exists(g_dbaseTempPath));
    }
    {
        // A plain operator code is used with a warning; a repeated registration keeps the first.
        ProgramFolder folder;
        datagen::DataSource source = lf_smallSource();
        // Both registrations have an empty operator. The search below takes the first opr="",
        // which belongs to the KLM record, and that is why the surviving record must show KLC. The
        // second one, with FDX and B77W, is dropped, and the count in the log stays at 1.
        source.registrations.push_back({"PHBXA", "FDX", "B77W", "", true});
        std::string xml = datagen::dbaseXml(source);
        xml.replace(xml.find("opr=\"\""), 6, "opr=\"KLC\"");
        writeFile(g_dbaseTempPath, xml);
        ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
        const std::optional<DbRecord> record = gf_findDbRecord("PHBXA");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->airline, "KLM");
        EXPECT_EQ(record->operatorCode, "KLC");
        const std::string log = folder.logText();
        EXPECT_NE(log.find("===> Unencrypted airline KLC in decrypt airl?"), std::string::npos);
        EXPECT_NE(log.find("===> regcode PHBXA already exists"), std::string::npos);
        EXPECT_NE(log.find("1 dbase records read"), std::string::npos);
    }
}

TEST(Dbase, CategoryTieBreakAndPublisherOrder)
{
    ProgramFolder folder;
    datagen::DataSource source = lf_smallSource();
    // The type is added to heavy after large already holds it, and the answer is large (2), not
    // heavy (3).
    source.types.push_back({"A320", "heavy", 35.8, false});  // in both large and heavy
    // Two groups whose members both occur in one name: the group whose names text sorts first wins.
    source.publisherGroups = {"Zeta Scenery, zeta", "Alpha Works, works", "Plus+Minus, ", "Dot.Com"};
    writeFile(g_dbaseTempPath, datagen::dbaseXml(source));
    ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
    EXPECT_EQ(gf_typeCategory("A320"), 2);
    EXPECT_EQ(g_publisherGroups.front().front(), "Alpha Works");
    EXPECT_EQ(gf_publisherOf("zeta-works-airport"), "Alpha Works");
    // Regular-expression characters: the plain substring finds them; a name that is no valid
    // expression never matches as one, and an empty member matches nothing.
    EXPECT_EQ(gf_publisherOf("my-Plus+Minus-scenery"), "Plus+Minus");
    // As an expression, "s+" stands for one or more s, so Plus+Minus would match plusminus but not
    // a text with a real plus sign. The plain search fails as well, because it heeds the case.
    EXPECT_EQ(gf_publisherOf("my-plus+minus-scenery"), "unknown");
    EXPECT_EQ(gf_publisherOf("dotxcom"), "Dot.Com");  // "." as an expression, ignoring case
    // The parenthesis that is never closed makes the expression invalid; the answer is then false
    // and no exception reaches the caller.
    EXPECT_FALSE(lf_containsNoCase("abc", "(unclosed"));
}

TEST(Dbase, PrefixedNumbers)
{
    // The result only tells whether the item starts with the code; whether a number followed shows
    // in the number and the warning. So EHAMX gives true with -1 and a warning, while EGLL5 gives
    // false without one. 99999999999 is beyond a 32-bit int and is treated like a missing number.
    // For LFP45 a fixed skip of four characters would read 5 instead of 45.
    struct Row { const char* name; const char* icao; const char* item; bool result; int number; bool warning; };
    const Row rows[] = {
        {"code and number", "EHAM", "EHAM12", true, 12, false},
        {"no number", "EHAM", "EHAMX", true, -1, true},
        {"other code", "EHAM", "EGLL5", false, -1, false},
        {"number out of range", "EHAM", "EHAM99999999999", true, -1, true},
        // The number starts after the code itself, whatever its length.
        {"three-letter code", "LFP", "LFP45", true, 45, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramFolder folder;
        // Starts at -1, so the rows expecting -1 hold whether the function leaves the variable
        // alone or sets it.
        int number = -1;
        EXPECT_EQ(lf_parsePrefixedInt("Orbx", row.icao, row.item, number), row.result);
        EXPECT_EQ(number, row.number);
        // The search result is compared with the flag, so a warning that appears without cause
        // fails the row just like a missing one.
        EXPECT_EQ(folder.logText().find(std::string("===> Orbx ") + row.icao + " " + row.item) != std::string::npos,
                  row.warning);
    }
}

// The publisher expressions are built once per change of the groups; the answers stay those of the
// expression test.
TEST(PublisherLookup, AnswersFollowTheGroupsAfterEveryChange)
{
    // The groups are assigned directly, without any call that announces the change, so the lookup
    // has to notice new content by itself. In the second group, b.t[a] matches bxta: the dot takes
    // the x and the brackets the a.
    g_publisherGroups = {{"Alpha", "alpha-works"}, {"Beta", "b.t[a]"}};
    EXPECT_EQ(gf_publisherOf("my-ALPHA-WORKS-egll"), "Alpha");
    EXPECT_EQ(gf_publisherOf("bxta"), "Beta") << "an expression member";
    // The upper case rules out the plain text test and leaves the expression, which would have to
    // pass the line end. In the next check the case agrees, so the plain test succeeds despite the
    // line end.
    EXPECT_EQ(gf_publisherOf("line\nALPHA-works"), "unknown") << "\".\" does not pass a line end, as before";
    EXPECT_EQ(gf_publisherOf("alpha-works\nline"), "Alpha") << "the plain text test";
    // The same name now belongs to another group; expressions kept from the former groups would
    // still answer Alpha.
    g_publisherGroups = {{"Gamma", "alpha"}};
    EXPECT_EQ(gf_publisherOf("my-alpha-works"), "Gamma") << "new groups give new answers";
    // With no groups left the answer is "unknown". It also leaves the global table empty for the
    // tests that follow.
    g_publisherGroups.clear();
    EXPECT_EQ(gf_publisherOf("my-alpha-works"), "unknown");
}
