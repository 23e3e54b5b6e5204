/*
 * Checks how gf_readFixes fills the three global tables of model, PVT and GOV fixes from an XML
 * file. The data base must be read first, because entries are tested against its types and
 * airlines; the fixture does that and then empties the tables. Each test writes g_fixesPath, or
 * leaves it out on purpose, and compares the tables and the log.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "datagen.h"
#include "programFolder.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

namespace {

class Fixes : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(g_dbaseTempPath, datagen::dbaseXml(datagen::loadSource(datagen::defaultSourceFolder())));
        ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
        // The tables are globals, so they are emptied before each test to make the exact
        // comparisons independent of what ran earlier.
        g_modelFixes.clear();
        g_pvtFixes.clear();
        g_govFixes.clear();
    }
    // Leaves no fixes behind for tests outside this fixture.
    void TearDown() override
    {
        g_modelFixes.clear();
        g_pvtFixes.clear();
        g_govFixes.clear();
    }
    ProgramFolder folder;
};

}  // namespace

TEST_F(Fixes, GeneratedFileReads)
{
    writeFile(g_fixesPath, datagen::fixesXml(datagen::loadSource(datagen::defaultSourceFolder())));
    gf_readFixes();
    EXPECT_EQ(g_modelFixes.at("A32N"), "A20N");
    EXPECT_EQ(g_modelFixes.at("CRJ900"), "CRJ9");
    EXPECT_EQ(g_pvtFixes, (std::set<std::string>{"PRV", "XXX"}));
    EXPECT_EQ(g_govFixes, (std::set<std::string>{"GOV", "MIL"}));
    EXPECT_NE(folder.logText().find("\"input/fixes.xml\" read"), std::string::npos);
}

TEST_F(Fixes, EntriesCheckedAgainstTheDataBase)
{
    // For a repeated wrong part the first entry stays, so A32N gives A20N. A missing correct
    // attribute counts as an empty model and is refused, the element named other is passed over,
    // and the second fixes section is not read, so LATE is absent.
    writeFile(g_fixesPath, R"(<fixes>
  <fix wrong="A32N" correct="A20N"/>
  <fix wrong="A32N" correct="A320"/>
  <fix wrong="B7X7" correct="ZZZZ"/>
  <fix wrong="B7Y7"/>
  <other wrong="Q" correct="A320"/>
</fixes>
<PVT_fixes><fix wrong="KLM"/><fix wrong="PRV"/><fix wrong="PRV"/><fix/></PVT_fixes>
<GOV_fixes><fix wrong="KLM"/><fix wrong="PRV"/></GOV_fixes>
<fixes><fix wrong="LATE" correct="A320"/></fixes>)");
    gf_readFixes();
    EXPECT_EQ(g_modelFixes, (std::unordered_map<std::string, std::string>{{"A32N", "A20N"}}));
    EXPECT_EQ(g_pvtFixes, (std::set<std::string>{"", "PRV"}));  // the empty code turns an empty airline into PVT
    // PRV is in both sets: a repetition is refused within one table, not across the two.
    EXPECT_EQ(g_govFixes, (std::set<std::string>{"PRV"}));
    const std::string log = folder.logText();
    for (const char* warning : {"===> wrong part of fix: A32N, already exists, skipped",
                                "===> wrong fix B7X7->ZZZZ, the latter is not a valid model",
                                "===> wrong fix B7Y7->, the latter is not a valid model",
                                "===> PVT fix KLM is an ICAO airline code? ", "===> wrong: PRV, already exists, skipped",
                                "===> GOV fix KLM is an ICAO airline code? "}) {
        SCOPED_TRACE(warning);
        EXPECT_NE(log.find(warning), std::string::npos);
    }
}

TEST_F(Fixes, MissingOrWrappedFile)
{
    try {
        // No fixes file was written yet in this folder, which is reported as an exception and not
        // as empty tables.
        gf_readFixes();
        FAIL() << "no exception";
    } catch (const qel::UserErrorException& error) {
        EXPECT_EQ(std::string(error.what()), "3: input/fixes.xml (or sections of it) not found?");
    }
    // Sections inside one root element are not found: three empty tables, no message.
    writeFile(g_fixesPath, R"(<root><fixes><fix wrong="A32N" correct="A20N"/></fixes></root>)");
    gf_readFixes();
    EXPECT_TRUE(g_modelFixes.empty());
    EXPECT_EQ(folder.logText().find("===> wrong"), std::string::npos);
}
