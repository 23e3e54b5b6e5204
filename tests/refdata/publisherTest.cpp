/*
 * Checks how gf_findPublisher names the publisher of a .bgl file, from the path itself or from a
 * manifest.json in a folder above it, and how scan log lines written by several threads stay
 * grouped. The publisher tests build small package trees in the program folder and pass relative
 * paths, which resolve because that folder is the current one. g_scanLog is a global that the
 * lookup writes to, and its text shows which source gave the answer, so it is emptied before each
 * lookup whose log is checked from its first line.
 */
#include "refdata/publisher.h"

#include <thread>

#include <gtest/gtest.h>

#include "programFolder.h"
#include "refdata/dbase.h"
#include "refdata/scanLog.h"

namespace {

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_scanLog.clear();
        // The first string of a group is the name that is answered; the strings are also what gets
        // matched. A path with "orbxsystems" gives "Orbx", and "SomePub Ltd" gives "Some Pub"
        // through "somepub". "tropicalsim team" gives "TropicalSim", so letter case does not
        // count.
        g_publisherGroups = {{"Orbx", "orbxsystems"}, {"Some Pub", "somepub"}, {"TropicalSim"}};
    }
    void TearDown() override { g_scanLog.clear(); }

    std::string scanLogText() const
    {
        std::string text;
        for (const std::string& line : g_scanLog) text += line + "\n";
        return text;
    }

    ProgramFolder folder;
};

}  // namespace

TEST_F(PublisherTest, PublisherByPathManifestAndDataBase)
{
    struct Row {
        const char* name;
        std::string manifestName;  // written into the package folder; empty: no manifest
        std::string manifest;
        std::string path;          // below the program folder
        PublisherInfo answer;
        const char* line;
    };
    // The first and third rows carry a manifest naming another publisher than the path does: the
    // path wins, and manufacturer and creator stay empty because the manifest is not used. In the
    // later rows the manufacturer comes before the creator, and a null manufacturer leaves the
    // choice to the creator. Where an expected text contains \\n, the log holds a backslash and
    // the letter n, not a line break.
    const Row rows[] = {
        {"asobo-airport in capitals", "manifest.json", R"({"creator":"Orbx"})",
         "Official/OneStore/ASOBO-AIRPORT-EGLL/scenery/EGLL.bgl", {"simaddon", "", ""}, "from filename => publisher simaddon"},
        {"microsoft-airport", "", "", "Official/OneStore/microsoft-airport-kjfk/scenery/KJFK.bgl", {"simaddon", "", ""},
         "from filename => publisher simaddon"},
        {"publisher in the path", "manifest.json", R"({"creator":"Some Pub"})",
         "Community/orbxsystems-egll/scenery/EGLL.bgl", {"Orbx", "", ""}, "publisher \"Orbx\" found"},
        {"manufacturer", "manifest.json", R"({"manufacturer":"SomePub Ltd","creator":"Jane"})",
         "Community/pkg-egll/scenery/EGLL.bgl", {"Some Pub", "SomePub Ltd", "Jane"},
         "from manifest.json: manufacturer \"SomePub Ltd\" => publisher \"Some Pub\""},
        {"null manufacturer with creator", "manifest.json", R"({"manufacturer":null,"creator":"tropicalsim team"})",
         "Community/pkg-kmci/scenery/KMCI.bgl", {"TropicalSim", "", "tropicalsim team"},
         "from manifest.json creator \"tropicalsim team\" => publisher \"TropicalSim\""},
        {"empty object and array", "manifest.json", R"({"manufacturer":{},"creator":[]})",
         "Community/pkg-eham/scenery/EHAM.bgl", {"unknown", "", ""},
         "no valid info found in manifest about publisher, manufacturer:\"\", creator:\"\"\\n  Community/pkg-eham/scenery/EHAM.bgl"},
        {"numeric creator", "manifest.json", R"({"manufacturer":"Jane","creator":42})",
         "Community/pkg-lfpg/scenery/LFPG.bgl", {"unknown", "", ""}, "exception in lf_searchManifest: "},
        {"JSON syntax error", "manifest.json", R"({"creator": "Orbx")", "Community/pkg-lfpg2/scenery/LFPG.bgl",
         {"unknown", "", ""}, "exception in lf_searchManifest: "},
        {"Manifest.json is not read", "Manifest.json", R"({"creator":"Orbx"})", "Community/pkg-eddf/scenery/EDDF.bgl",
         {"unknown", "", ""}, "===> No publisher found"},
        {"no manifest", "", "", "Community/pkg-lowi/scenery/LOWI.bgl", {"unknown", "", ""}, "===> No publisher found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, front() below would still be the first line of the first row.
        g_scanLog.clear();
        const std::filesystem::path bgl = folder.path() / row.path;
        writeFile(bgl, "x");
        if (!row.manifestName.empty()) {
            // The package folder: right below Community, or the asobo package folder.
            std::filesystem::path package = bgl.parent_path().parent_path();
            writeFile(package / row.manifestName, row.manifest);
        }
        const PublisherInfo answer = gf_findPublisher(row.path);
        EXPECT_EQ(answer.publisher, row.answer.publisher);
        EXPECT_EQ(answer.manufacturer, row.answer.manufacturer);
        EXPECT_EQ(answer.creator, row.answer.creator);
        // Fatal on purpose of the next line: front() on an empty container is undefined.
        ASSERT_FALSE(g_scanLog.empty());
        EXPECT_EQ(g_scanLog.front(), "\nTry find publisher in: " + row.path);
        EXPECT_NE(scanLogText().find(row.line), std::string::npos) << scanLogText();
    }
}

// The steps build on each other's files, so their order matters. With manifests in ab/x and ab/x/b
// the one in ab/x answers "Orbx"; once it is removed, the one in ab/x/b answers "Some Pub"; an
// empty one added higher up in ab changes nothing.
TEST_F(PublisherTest, ManifestOfTheNearestAncestorFromTheTopDown)
{
    // A folder named like a later one earlier in the path: "b" is also part of "ab".
    const std::filesystem::path root = folder.path();
    writeFile(root / "ab/x/b/scenery/EGLL.bgl", "x");
    writeFile(root / "ab/x/b/manifest.json", R"({"creator":"Some Pub"})");
    writeFile(root / "ab/x/manifest.json", R"({"creator":"Orbx"})");
    EXPECT_EQ(gf_findPublisher("ab/x/b/scenery/EGLL.bgl").publisher, "Orbx") << "the upper ancestor wins";
    std::filesystem::remove(root / "ab/x/manifest.json");
    EXPECT_EQ(gf_findPublisher("ab/x/b/scenery/EGLL.bgl").publisher, "Some Pub") << scanLogText();
    // A manifest that gives nothing is passed over for the next ancestor.
    writeFile(root / "ab/manifest.json", "");
    EXPECT_EQ(gf_findPublisher("ab/x/b/scenery/EGLL.bgl").publisher, "Some Pub");
    // The helper takes a folder and looks only for a manifest directly in it; an empty path means
    // there is none.
    EXPECT_EQ(lf_findManifestFile(root / "ab"), root / "ab/manifest.json");
    EXPECT_EQ(lf_findManifestFile(root / "missing"), std::filesystem::path());
    EXPECT_EQ(lf_findManifestFile(root / "ab/manifest.json"), std::filesystem::path()) << "a file is no folder";

    // Below Community an empty manifest ends the search without the ancestors.
    writeFile(root / "Community/pkg/scenery/EHAM.bgl", "x");
    writeFile(root / "Community/pkg/manifest.json", "");
    writeFile(root / "Community/manifest.json", R"({"creator":"Orbx"})");
    g_scanLog.clear();
    EXPECT_EQ(gf_findPublisher("Community/pkg/scenery/EHAM.bgl").publisher, "unknown");
    EXPECT_NE(scanLogText().find("===> No publisher found"), std::string::npos);
}

// Eight threads add 200 lines each under a batch of their own while the main thread adds one line
// without a batch. That line may land before, between or after the blocks, but not inside one.
TEST(ScanLog, BatchesKeepEachTasksLinesTogether)
{
    g_scanLog.clear();
    constexpr int threads = 8;
    constexpr int lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            ScanLogBatch batch;
            for (int i = 0; i < lines; ++i) gf_addScanLogLine(std::to_string(t) + ":" + std::to_string(i));
        });
    }
    gf_addScanLogLine("driver");
    // The log is read without a lock below, so every writer must have ended first.
    for (std::thread& w : workers) w.join();
    // 8 * 200 + 1 = 1601 lines: nothing lost, nothing doubled.
    ASSERT_EQ(g_scanLog.size(), static_cast<size_t>(threads * lines + 1));
    for (size_t i = 0; i < g_scanLog.size();) {
        if (g_scanLog[i] == "driver") {
            ++i;
            continue;
        }
        const std::string task = g_scanLog[i].substr(0, g_scanLog[i].find(':'));
        // The inner loop moves i along with k, which is why the outer loop has no step of its own.
        // From "3:0" it expects "3:1" up to "3:199" without a gap.
        for (int k = 0; k < lines; ++k, ++i)
            ASSERT_EQ(g_scanLog[i], task + ":" + std::to_string(k)) << "a task's lines stay whole and in order";
    }
    g_scanLog.clear();
}
