// The livery scan end to end over generated package trees, with the data base and fixes that
// corvane-datagen builds from the same source.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/folders.h"
#include "core/settings.h"
#include "datagen.h"
#include "liveries/liveryScan.h"
#include "liveries/scanFixture.h"
#include "packageTree.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"
#include "refdata/packageFolders.h"

namespace {

using Key = std::tuple<std::string, std::string, std::string, std::string, bool>;  // airline, model, atcId, title, cargo

// Reduces generated records to sorted, distinct keys. Two records that differ only in package
// collapse into one key, since the package is not part of the key.
std::vector<Key> lf_keys(const std::vector<packagetree::Record>& records)
{
    std::vector<Key> keys;
    for (const auto& r : records) keys.emplace_back(r.airline, r.model, r.atcId, r.title, r.cargo);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Loads the scan's cache file through g_liveries and turns it into sorted keys. Duplicates are
// kept on purpose of the comparison: a livery written twice to the cache gives two equal keys here
// but one in lf_keys, so the vectors differ.
std::vector<Key> lf_cacheKeys()
{
    lf_readLiveriesScanned();
    std::vector<Key> keys;
    for (const LiveryData& r : g_liveries) keys.emplace_back(r.airline, r.model, r.atcId, r.title, r.cargo);
    // g_liveries is global, so it is emptied again and a later read or scan in the same test does
    // not start with these entries.
    g_liveries.clear();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Keeps the records whose package is named, in tree order and with duplicates, so a caller can
// count them or pass them on to lf_keys.
std::vector<packagetree::Record> lf_inPackages(const packagetree::Tree& tree, const std::set<std::string>& packages)
{
    std::vector<packagetree::Record> records;
    for (const auto& r : tree.records) {
        if (packages.contains(r.package)) records.push_back(r);
    }
    return records;
}

}  // namespace

class ScanTree : public ScanFixture {
protected:
    // The base set-up comes first because the paths written here belong to its folder. Data base
    // and fixes then come from one loaded source, each after its globals are emptied, so nothing
    // from an earlier test is matched. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ScanFixture::SetUp();
        const datagen::DataSource source = datagen::loadSource(datagen::defaultSourceFolder());
        gf_clearDbase();
        writeFile(g_dbaseTempPath, datagen::dbaseXml(source));
        ASSERT_TRUE(gf_readDbaseFile(g_dbaseTempPath));
        g_modelFixes.clear();
        g_pvtFixes.clear();
        g_govFixes.clear();
        writeFile(g_fixesPath, datagen::fixesXml(source));
        gf_readFixesFile(g_fixesPath);
        // Fits the simulator 2020 that generate takes by default; a test that generates a 2024
        // tree has to switch this itself.
        MSFS_2020.current = true;
    }

    // Writes a tree with fixed seed 7 into the same folder on each call and points the install
    // path at it. A second call in one test therefore replaces the first tree, and whatever is
    // needed from the earlier one must be read before.
    packagetree::Tree generate(int32_t sections, bool faults, int32_t simulator = 2020)
    {
        packagetree::Options options;
        options.out = m_dir / "packages";
        options.sections = sections;
        options.perFile = 3;
        options.seed = 7;
        options.faults = faults;
        options.simulator = simulator;
        options.userCfg = m_dir / "UserCfg.opt";
        packagetree::Tree tree = packagetree::writeTree(options);
        MSFS_INSTALL_PATH.current = tree.packages.string();
        return tree;
    }

    // Searches the whole text of the cache for each title that must not have been taken, so it
    // needs a finished scan. The title is streamed into the message to show which one got in.
    void expectUnread(const packagetree::Tree& tree)
    {
        const std::string cache = readFile(g_liveriesScannedPath);
        for (const std::string& title : tree.unreadTitles) EXPECT_EQ(cache.find(title), std::string::npos) << title;
    }

    // Checks that each report line expected for the given packages is in its output file. Lines of
    // packages outside the set are passed over, because the scan under test does not visit them.
    void expectReports(const packagetree::Tree& tree, const std::set<std::string>& packages)
    {
        for (const packagetree::ReportLine& report : tree.reports) {
            if (!packages.contains(report.package)) continue;
            SCOPED_TRACE(report.line);
            EXPECT_TRUE(hasLine(fileLines(g_outputFolder / report.file), report.line));
        }
    }
};

TEST_F(ScanTree, TheGeneratorWritesTheSameTreeForASeedAndAPackagesFolder)
{
    const packagetree::Tree first = generate(30, true);
    // Read before the second generate, which writes to the same path.
    const std::string liveries = readFile(first.packages / "expected-liveries.txt");
    const packagetree::Tree second = generate(30, true);
    EXPECT_EQ(readFile(second.packages / "expected-liveries.txt"), liveries);
    EXPECT_TRUE(lf_isPackagesFolder(first.packages));
    EXPECT_NE(readFile(m_dir / "UserCfg.opt").find("InstalledPackagesPath \"" + first.packages.string() + "\""),
              std::string::npos);
    // The 2024 tree now lies in the same folder. It counts as a packages folder only while
    // MSFS_2020 is off, so the same path gives true and then false.
    generate(5, false, 2024);
    MSFS_2020.current = false;
    EXPECT_TRUE(lf_isPackagesFolder(m_dir / "packages"));
    MSFS_2020.current = true;
    EXPECT_FALSE(lf_isPackagesFolder(m_dir / "packages"));
    writeFile(m_dir / "user/file.txt", "mine");
    packagetree::Options options;
    options.out = m_dir / "user";
    EXPECT_THROW(packagetree::writeTree(options), std::runtime_error);  // not a tree: left alone
    EXPECT_TRUE(std::filesystem::exists(m_dir / "user/file.txt"));
}

TEST_F(ScanTree, AutomaticScanTakesTheThreePackagesWithTheirReports)
{
    const packagetree::Tree tree = generate(60, true);
    const std::set<std::string> automatic(packagetree::g_automaticPackages.begin(), packagetree::g_automaticPackages.end());
    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));

    const std::vector<Key> expected = lf_keys(lf_inPackages(tree, automatic));
    EXPECT_EQ(lf_cacheKeys(), expected);
    // The byte C3 starts the UTF-8 form of letters such as é. This makes sure that the expected
    // titles hold such a letter, so that the equality above also covers text outside ASCII.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                            [](const Key& k) { return std::get<3>(k).find("\xC3") != std::string::npos; }));
    expectReports(tree, automatic);
    expectUnread(tree);
    const std::string log = logText();
    for (const std::string& package : packagetree::g_automaticPackages) {
        EXPECT_NE(log.find("Automatic scan found: \"" + (tree.community / package).string() + "\""), std::string::npos);
    }
    // The closing quote ties the search to a logged path that ends in _CVT_. The tree has an IVAO
    // package with liveries too, but the automatic scan must not mention it.
    EXPECT_EQ(log.find("_CVT_\""), std::string::npos);
    EXPECT_EQ(log.find("IVAO"), std::string::npos);

    // The next start-up reads what this one wrote.
    const int64_t count = static_cast<int64_t>(expected.size());
    // With the state in memory reset and the first argument false, the liveries can only come from
    // the cache file. The logged count is that of the distinct keys.
    resetLiveryState();
    EXPECT_TRUE(gf_scanLiveries(false, true, false, {}));
    EXPECT_NE(logText().find(qel::format("No scan done, {} liveries read from", count)), std::string::npos);
}

TEST_F(ScanTree, ManualFoldersGivePrioritiesInTheirOrder)
{
    const packagetree::Tree tree = generate(90, false);
    const std::vector<std::string> order = {"justflight-aircraft-traffic-fleet", "aig-aitraffic-oci-beta",
                                            "fsltl-traffic-base"};
    std::vector<std::string> folders;
    for (const std::string& package : order) folders.push_back((tree.community / package).string());
    ASSERT_TRUE(gf_scanLiveries(true, false, true, folders));

    // The first folder gets priority 1, and the lowest number wins.
    std::map<std::string, int> priority;
    for (size_t i = 0; i < order.size(); ++i) priority[order[i]] = static_cast<int>(i) + 1;
    std::map<std::pair<std::string, std::string>, int> best;
    for (const auto& r : tree.records) {
        if (!priority.contains(r.package)) continue;
        // Finds the best priority for each pair of airline and model. If a pair is met first in
        // the third folder and later in the first, try_emplace stores 3, the second attempt adds
        // nothing, and the minimum brings it down to 1.
        auto [entry, added] = best.try_emplace({r.airline, r.model}, priority[r.package]);
        if (!added) entry->second = std::min(entry->second, priority[r.package]);
    }
    std::vector<packagetree::Record> kept;
    size_t skipped = 0;
    for (const auto& r : tree.records) {
        if (!priority.contains(r.package)) continue;
        // Priority is decided for the pair and not for a single livery: all records of the winning
        // package stay, and those of the other packages are skipped even if their titles are
        // different.
        if (priority[r.package] == best[{r.airline, r.model}]) {
            kept.push_back(r);
        } else {
            ++skipped;
        }
    }
    EXPECT_EQ(lf_cacheKeys(), lf_keys(kept));
    // Without a pair that occurs in two of the packages nothing would be skipped, and the test
    // would say nothing about priorities.
    EXPECT_GT(skipped, 0u);
    // The file has a line for each skipped record, so the count is taken before duplicates are
    // removed.
    EXPECT_EQ(fileLines(g_infoFolder / "LiveriesSkippedOnPriority.txt").size(), skipped);
}

TEST_F(ScanTree, WithoutThePackagesAutomaticScanWalksCommunityItself)
{
    const packagetree::Tree tree = generate(60, true);
    // The folders go only after the tree is written, so tree.records still lists their liveries.
    // The expected keys are therefore limited to the IVAO package, which the walk through
    // Community does find.
    for (const std::string& package : packagetree::g_automaticPackages) std::filesystem::remove_all(tree.community / package);
    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));
    EXPECT_EQ(lf_cacheKeys(), lf_keys(lf_inPackages(tree, {packagetree::g_ivaoPackage})));
    expectReports(tree, {packagetree::g_ivaoPackage});
    expectUnread(tree);
    EXPECT_NE(logText().find("Automatic scan found folder: \"" + tree.community.string() + "\""), std::string::npos);
}
