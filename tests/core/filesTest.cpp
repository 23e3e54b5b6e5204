#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"
#include "support/tempDir.h"

namespace {

const std::string g_oldBytes = "old\r\ncontent\x00\xff\n";

// Nothing but the target is left in the folder.
void lf_expectOnlyTarget(const TempDir& dir)
{
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace

TEST(FileRewrite, ReplacesTheTargetWhole)
{
    TempDir dir;
    const auto target = dir / "settings.xml";
    writeFile(target, g_oldBytes);
    EXPECT_TRUE(gf_rewriteFile(target, [](std::ostream& out) { out << "new\nfile"; }));
    EXPECT_EQ(readFile(target), "new\nfile");
    EXPECT_TRUE(gf_rewriteFile(target, [](std::ostream& out) { out << "a\nb\n"; }, LineEnds::CrLf));
    EXPECT_EQ(readFile(target), "a\r\nb\r\n");
    lf_expectOnlyTarget(dir);

    // A new file is created; a large one crosses the buffer boundaries intact.
    const std::string big(100000, 'x');
    EXPECT_TRUE(gf_rewriteFile(dir / "new.txt", [&](std::ostream& out) { out << big; }));
    EXPECT_EQ(readFile(dir / "new.txt"), big);
}

TEST(FileRewrite, FailureKeepsTheOldFile)
{
    struct Row {
        const char* name;
        std::function<bool(const std::filesystem::path&)> rewrite;
    };
    const Row rows[] = {
        {"writer throws",
         [](const std::filesystem::path& target) {
             EXPECT_THROW(gf_rewriteFile(target, [](std::ostream& out) {
                              out << std::string(50000, 'n');
                              throw std::runtime_error("disk gone");
                          }),
                          std::runtime_error);
             return false;
         }},
        {"a write fails",
         [](const std::filesystem::path& target) {
             return gf_rewriteFile(target, [](std::ostream& out) {
                 out << "partial";
                 out.setstate(std::ios::badbit);
             });
         }},
        {"no commit",
         [](const std::filesystem::path& target) {
             FileRewrite rewrite(target);
             rewrite.stream() << "never committed";
             return false;
         }},
        {"discarded",
         [](const std::filesystem::path& target) {
             FileRewrite rewrite(target);
             rewrite.stream() << "dropped";
             rewrite.discard();
             return rewrite.commit();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const auto target = dir / "airport.xml";
        writeFile(target, g_oldBytes);
        EXPECT_FALSE(row.rewrite(target));
        EXPECT_EQ(readFile(target), g_oldBytes);
        lf_expectOnlyTarget(dir);
    }
}

TEST(FileRewrite, RenameOrOpenFailureKeepsTheOldState)
{
    TempDir dir;
    // The target is a folder with content: the rename fails and the temporary file goes.
    writeFile(dir / "target" / "inside.txt", g_oldBytes);
    EXPECT_FALSE(gf_rewriteFile(dir / "target", [](std::ostream& out) { out << "x"; }));
    EXPECT_EQ(readFile(dir / "target" / "inside.txt"), g_oldBytes);
    lf_expectOnlyTarget(dir);

    // A missing folder: nothing can be opened.
    FileRewrite missing(dir / "no" / "such.txt");
    EXPECT_FALSE(missing.isOpen());
    missing.stream() << "ignored";
    EXPECT_FALSE(missing.stream().good());
    EXPECT_FALSE(missing.commit());
}

TEST(FileRewrite, FailedSystemWriteKeepsTheOldFile)
{
    // A file size limit makes the system refuse the write itself (as a full disk would), also for root.
    TempDir dir;
    const auto target = dir / "LiveriesScanned.xml";
    writeFile(target, g_oldBytes);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = gf_rewriteFile(target, [](std::ostream& out) { out << std::string(100000, 'z'); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(target), g_oldBytes);
    lf_expectOnlyTarget(dir);
}

TEST(FileRewrite, TemporaryLeftByAnEarlierRunDoesNotBlockTheRewrite)
{
    TempDir dir;
    const auto target = dir / "parameters.xml";
    writeFile(target, g_oldBytes);
    // The name the next rewrite would take ("<file>.<process>-<n>.tmp"), left by a run that ended
    // before its rename under the same process id.
    std::string name;
    {
        FileRewrite probe(target);
        name = probe.temporaryPath().filename().string();
    }
    const size_t dash = name.rfind('-');
    const unsigned next = std::stoul(name.substr(dash + 1)) + 1;
    const auto stale = dir / (name.substr(0, dash + 1) + std::to_string(next) + ".tmp");
    writeFile(stale, "half");

    EXPECT_TRUE(gf_rewriteFile(target, [](std::ostream& out) { out << "new"; }));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(stale), "half");  // not ours: left alone
}

TEST(FileRewrite, ReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const auto target = dir / "locked" / "p.xml";
    writeFile(target, g_oldBytes);
    ::chmod((dir / "locked").c_str(), 0555);
    EXPECT_FALSE(gf_rewriteFile(target, [](std::ostream& out) { out << "x"; }));
    ::chmod((dir / "locked").c_str(), 0755);
    EXPECT_EQ(readFile(target), g_oldBytes);
}

TEST(FileRewrite, KeepsThePermissionsOfTheOldFile)
{
    TempDir dir;
    const auto target = dir / "p.txt";
    writeFile(target, g_oldBytes);
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(gf_rewriteFile(target, [](std::ostream& out) { out << "x"; }));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ListXmlFiles, FourCharacterNamesOfXmlFilesOnly)
{
    TempDir dir;
    for (const char* name : {"EGLL.xml", "EHAM.XML", "KJFK.Xml", "EGL.xml", "EGLLX.xml", "EDDF.txt", "LFPG.xml.bak"})
        std::ofstream(dir.path() / name) << "x";
    std::filesystem::create_directory(dir.path() / "LOWW.xml");  // a folder is no file
    std::vector<std::string> names = gf_listXmlFiles(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EGLL", "EHAM", "KJFK"}));
    EXPECT_TRUE(gf_listXmlFiles(dir.path() / "missing").empty());
}

TEST(CountAirportFiles, OneAirportPerCodeOfAnAirportFileOrLinkFile)
{
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        int32_t airports;
    };
    const Row rows[] = {
        {"empty", {}, {}, 0},
        {"airport files and link files", {"EGLL.xml", "EHAM.txt", "LFPG.XML", "EDDF.Txt"}, {}, 4},
        {"a file and a link of one airport", {"EGLL.xml", "EGLL.txt"}, {}, 1},
        {"names that are no airport's", {"EGL.xml", "EGLLX.txt", "LFPG.xml.bak", "EHAM.bgl", "KJFK"}, {}, 0},
        {"sub-folders hold no airport", {"EGLL.txt"}, {"LOWW", "LOWI.xml"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        for (const std::string& name : row.files) std::ofstream(dir.path() / name) << "x";
        for (const std::string& name : row.folders) std::filesystem::create_directory(dir.path() / name);
        EXPECT_EQ(gf_countAirportFiles(dir.path()), row.airports);
    }
    EXPECT_EQ(gf_countAirportFiles("missing-folder"), 0);
}
