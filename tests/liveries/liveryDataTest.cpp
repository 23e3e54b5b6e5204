/*
 * Tests the livery record and its cache file: how records compare, sort and claim titles, and what
 * comes through a write to output/LiveriesScanned.xml and a read back. The order and claim tests
 * work on records alone, while those on LiveryCache go through the global list g_liveries, which
 * lf_writeLiveriesScanned stores and lf_readLiveriesScanned fills again. A typical cache test
 * writes XML text to g_liveriesScannedPath, reads it, then looks at a copy of the list and at the
 * log. Claimed titles sit in the process-wide g_liveryTitleSet, so the claim test empties it
 * before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/exceptions.h"
#include "core/folders.h"
#include "liveries/liveryData.h"
#include "liveries/liveryFixture.h"
#include "liveries/liveryTables.h"

namespace {

// The false at the end builds the record without the title claim tested in ATitleIsClaimedOnce, so
// many records of one test may carry the same title.
LiveryData lf_livery(std::string airline, std::string model, std::string title, std::string atcId = "",
                     bool cargo = false, int32_t priority = 1)
{
    return LiveryData(priority, std::move(airline), std::move(model), cargo, std::move(title), std::move(atcId), false);
}

// A vector lets the tests index the records, and the copy stays unchanged when g_liveries is
// refilled.
std::vector<LiveryData> lf_listCopy() { return {g_liveries.begin(), g_liveries.end()}; }

}  // namespace

// Each row states the result of < in both directions and of ==, because the two operators do not
// look at the same fields.
TEST(LiveryDataOrder, OrderAndEqualityFollowTheirFields)
{
    struct Row {
        const char* name;
        LiveryData a;
        LiveryData b;
        bool aLess;
        bool bLess;
        bool equal;
    };
    // The third row shows that the registration is compared before the title: title Z without
    // registration precedes title A with D-ABCD. In the bytes row, 0xC3 is 195 and 'z' is 122, so
    // the accented title comes last; as signed char it would be -61 and come first. The cargo row
    // is neither less nor equal: sorting treats such a pair as equivalent, yet unique() keeps
    // both.
    const Row rows[] = {
        {"airline first", lf_livery("AAA", "B738", "Z"), lf_livery("BBB", "A320", "A"), true, false, false},
        {"then model", lf_livery("KLM", "A320", "Z"), lf_livery("KLM", "B738", "A"), true, false, false},
        {"empty registration before any", lf_livery("KLM", "B738", "Z"), lf_livery("KLM", "B738", "A", "D-ABCD"), true,
         false, false},
        {"then title", lf_livery("KLM", "B738", "A"), lf_livery("KLM", "B738", "B"), true, false, false},
        {"prefix first", lf_livery("KLM", "B738", "KLM"), lf_livery("KLM", "B738", "KLM B"), true, false, false},
        {"bytes unsigned", lf_livery("KLM", "B738", "\xC3\xA9"), lf_livery("KLM", "B738", "z"), false, true, false},
        {"priority ignored", lf_livery("KLM", "B738", "A", "", false, 1), lf_livery("KLM", "B738", "A", "", false, 3),
         false, false, true},
        {"cargo counts for equality only", lf_livery("KLM", "B738", "A", "", true),
         lf_livery("KLM", "B738", "A", "", false), false, false, false},
        {"itself", lf_livery("KLM", "B738", "A"), lf_livery("KLM", "B738", "A"), false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a < row.b, row.aLess);
        EXPECT_EQ(row.b < row.a, row.bLess);
        EXPECT_EQ(row.a == row.b, row.equal);
    }
}

TEST(LiveryDataOrder, SortKeepsRegistrationThenTitleOrderAndDropsFolderDuplicates)
{
    std::list<LiveryData> list{lf_livery("KLM", "B738", "C", "D-ABCD"), lf_livery("KLM", "B738", "B"),
                               lf_livery("KLM", "B738", "A", "", false, 3), lf_livery("KLM", "B738", "A", "", false, 1)};
    // std::list::sort is stable, so the two equivalent KLM A records keep their order, priority 3
    // before priority 1. The result is A(3), A(1), B, C.
    list.sort();
    // unique() compares neighbours only and keeps the first of each run, so it has to follow the
    // sort. A(1) is dropped here although its priority differs, since == ignores the priority.
    list.unique();
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->title, "A");
    EXPECT_EQ(it->priority, 3);  // the one that stood first stays
    EXPECT_EQ((++it)->title, "B");
    EXPECT_EQ((++it)->atcId, "D-ABCD");
}

TEST(LiveryDataClaim, ATitleIsClaimedOnce)
{
    // A claim left over from another test would make even the first record come out empty.
    g_liveryTitleSet.clear();
    LiveryData first(2, "KLM", "B738", true, "KLM B738", "PH-BXA", true);
    // Same title as the first record but another airline: the claim goes by title alone. A refused
    // record has its texts empty, its priority 0 and its cargo flag false, whatever was passed in.
    LiveryData second(2, "TRA", "B738", false, "KLM B738", "PH-BXA", true);
    LiveryData shared(2, "TRA", "B738", false, "KLM B738", "PH-BXA", false);
    EXPECT_EQ(first.airline, "KLM");
    EXPECT_TRUE(first.cargo);
    EXPECT_TRUE(second.airline.empty());
    EXPECT_TRUE(second.title.empty());
    EXPECT_TRUE(second.atcId.empty());
    EXPECT_EQ(second.priority, 0);
    EXPECT_FALSE(second.cargo);
    EXPECT_EQ(shared.airline, "TRA");  // the codes after the accepted one share its title
    g_liveryTitleSet.clear();
}

class LiveryCache : public LiveryFixture {};

TEST_F(LiveryCache, RoundTripKeepsEveryFieldButThePriority)
{
    // The three records are already in sort order, so the sorting done on reading leaves them in
    // place. The quotes and the ampersand in the last title check that the file escapes and
    // restores them.
    g_liveries = {lf_livery("KLM", "B738", "KLM B738", "PH-BXA", false, 2), lf_livery("KLM", "B744", "KLM Cargo", "", true, 5),
                  lf_livery("ZZZ", "A320", "Generic \"A320\" & co", "")};
    const std::vector<LiveryData> written = lf_listCopy();
    lf_writeLiveriesScanned();
    const std::string file = readFile(g_liveriesScannedPath);
    EXPECT_NE(file.find("<meta>"), std::string::npos);
    EXPECT_NE(file.find("atcid=\"\""), std::string::npos);  // always written
    // The first and the last occurrence being the same means there is at most one; the next check
    // rules out none at all.
    EXPECT_EQ(file.find("cargo="), file.rfind("cargo="));   // only the freighter carries it
    EXPECT_NE(file.find("cargo=\"true\""), std::string::npos);

    lf_readLiveriesScanned();
    const std::vector<LiveryData> read = lf_listCopy();
    // The comparison holds although the priorities were 2, 5 and 1, because == ignores them; the
    // loop below checks that they come back as 0.
    EXPECT_EQ(read, written);
    for (const LiveryData& livery : read) EXPECT_EQ(livery.priority, 0);
    const std::string log = logText();
    EXPECT_NE(log.find("3 liveries in output/LiveriesScanned.xml"), std::string::npos);
    EXPECT_NE(log.find("No scan done, 3 liveries read from output/LiveriesScanned.xml"), std::string::npos);
}

TEST_F(LiveryCache, AnEmptyListLeavesTheFileAsItWas)
{
    writeFile(g_liveriesScannedPath, "former content");
    // The fixture starts with g_liveries empty, so there is nothing to store and the existing file
    // must not be truncated. That a scan without result removes the old cache is tested through
    // gf_scanLiveries.
    lf_writeLiveriesScanned();
    EXPECT_EQ(readFile(g_liveriesScannedPath), "former content");
}

TEST_F(LiveryCache, CargoTextsAndMissingAttributes)
{
    writeFile(g_liveriesScannedPath, R"(<liveries>
  <liv airl="A" type="T1" cargo="yes" title="1"/>
  <liv airl="A" type="T2" cargo="1" title="2"/>
  <liv airl="A" type="T3" cargo="True" title="3"/>
  <liv airl="A" type="T4" cargo="false" title="4" atcid="X-ABCD"/>
  <liv airl="A" type="T5" cargo="" title="5"/>
  <other airl="B" type="T6" title="6"/>
</liveries>)");
    lf_readLiveriesScanned();
    const std::vector<LiveryData> read = lf_listCopy();
    ASSERT_EQ(read.size(), 5u);
    // The models T1 to T5 sort in file order, so index i belongs to line i + 1. The values yes, 1
    // and True count as cargo, false and an empty text do not, and the element named other is
    // passed over.
    const bool cargo[] = {true, true, true, false, false};
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(read[i].title);
        EXPECT_EQ(read[i].cargo, cargo[i]);
    }
    EXPECT_TRUE(read[0].atcId.empty());
    EXPECT_EQ(read[3].atcId, "X-ABCD");
    EXPECT_NE(logText().find("meta data incorrect?"), std::string::npos);  // warned, read anyway
}

TEST_F(LiveryCache, FailuresRaiseTheirCodeAndLeaveTheListEmpty)
{
    struct Row {
        const char* name;
        const char* content;  // nullptr: no file
        const char* message;
    };
    // Text that does not parse gives the same code 51 and message as a missing file. The last two
    // rows separate a file without the section (52) from a section without any liv element (53).
    const Row rows[] = {
        {"missing file", nullptr, "51: File output/LiveriesScanned.xml not found"},
        {"not XML", "<liveries><liv", "51: File output/LiveriesScanned.xml not found"},
        {"no liveries section", "<meta/><other><liv airl=\"KLM\" type=\"B738\" title=\"x\"/></other>",
         "52: output/LiveriesScanned.xml does not contain a <liveries> section"},
        {"liveries without liv", "<liveries><!-- none --><livery title=\"x\"/></liveries>",
         "53: output/LiveriesScanned.xml does not contain liveries"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the previous row wrote; without this the row for a missing file would
        // depend on its place in the table. Removing a file that does not exist is no error.
        std::filesystem::remove(g_liveriesScannedPath);
        if (row.content) writeFile(g_liveriesScannedPath, row.content);
        // A leftover record shows that the reader empties the list even when it then raises.
        g_liveries = {lf_livery("OLD", "B738", "stale")};
        try {
            lf_readLiveriesScanned();
            // Unlike FAIL, this records the failure without leaving the test, so the check below
            // and the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const qel::UserErrorException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_TRUE(g_liveries.empty());
    }
}

TEST_F(LiveryCache, AnUnsortedFileIsSortedSoTheTablesLoseNoLivery)
{
    writeFile(g_liveriesScannedPath, R"(<liveries>
  <liv airl="KLM" type="B738" title="KLM two" atcid=""/>
  <liv airl="DLH" type="A320" title="DLH one" atcid=""/>
  <liv airl="KLM" type="B738" title="KLM one" atcid=""/>
  <liv airl="DLH" type="A320" title="DLH one" atcid=""/>
</liveries>)");
    lf_readLiveriesScanned();
    const std::vector<LiveryData> read = lf_listCopy();
    // Four lines give three records, as the repeated DLH line is dropped even though a KLM line
    // separates the two.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].title, "DLH one");
    EXPECT_EQ(read[1].title, "KLM one");
    EXPECT_EQ(read[2].title, "KLM two");

    lf_buildAirlineTable();
    // An ASSERT, because at() below would throw if the entry were missing.
    ASSERT_TRUE(gf_airlineHasModel("KLM", "B738"));
    EXPECT_EQ(g_airlineTable.at("KLM").at("B738").size(), 2u);
    EXPECT_EQ(g_airlineTable.at("DLH").at("A320").size(), 1u);
}

TEST_F(LiveryCache, ARepeatIsDroppedAlsoWhenACargoTwinStandsBetween)
{
    writeFile(g_liveriesScannedPath, R"(<liveries>
  <liv airl="KLM" type="B744" cargo="true" title="KLM B744" atcid=""/>
  <liv airl="KLM" type="B744" title="KLM B744" atcid=""/>
  <liv airl="KLM" type="B744" cargo="true" title="KLM B744" atcid=""/>
</liveries>)");
    lf_readLiveriesScanned();
    const std::vector<LiveryData> read = lf_listCopy();
    // The order of records ignores cargo, so sorting by it alone would leave the file's sequence
    // true, false, true, in which no two neighbours are equal. The reader must still bring the
    // cargo twins together, giving one false and one true.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].cargo);
    EXPECT_TRUE(read[1].cargo);
}

TEST_F(LiveryCache, ARecordWithoutTitleIsSkippedWithAWarning)
{
    writeFile(g_liveriesScannedPath, R"(<liveries>
  <liv airl="KLM" type="B738" title="" atcid="PH-BXA"/>
  <liv airl="KLM" type="B738" title="KLM B738" atcid=""/>
  <liv airl="KLM" type="B739" atcid=""/>
</liveries>)");
    lf_readLiveriesScanned();
    const std::vector<LiveryData> read = lf_listCopy();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].title, "KLM B738");
    const std::string log = logText();
    // The number is the position of the liv element in the file, counted from 1. An empty title
    // and a missing title attribute are treated alike.
    EXPECT_NE(log.find("===> livery 1 in output/LiveriesScanned.xml has no title, skipped\n"), std::string::npos);
    EXPECT_NE(log.find("===> livery 3 in output/LiveriesScanned.xml has no title, skipped\n"), std::string::npos);
    EXPECT_NE(log.find("No scan done, 1 liveries read from output/LiveriesScanned.xml"), std::string::npos);

    writeFile(g_liveriesScannedPath, R"(<liveries><liv airl="KLM" type="B738" title=""/></liveries>)");
    EXPECT_THROW(lf_readLiveriesScanned(), qel::UserErrorException);  // nothing usable: 53
}
