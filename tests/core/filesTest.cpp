/*
 * Runs the whole-file rewrite against real folders and demands that the target ends up either
 * entirely new or untouched. A FileRewrite collects output in a temporary file in the target's
 * folder, and commit() renames it over the target; gf_rewriteFile wraps both steps around a writer
 * callback. The failure tests put old content in place, break one step, then expect false and the
 * old content. Further tests kill a forked process to leave a temporary file for the cleanup, and
 * list or count airport files by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "core/log.h"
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
    // Without the third argument line feeds go out unchanged; with LineEnds::CrLf each one gains a
    // carriage return, so the 4 bytes of "a\nb\n" become 6.
    EXPECT_TRUE(gf_rewriteFile(target, [](std::ostream& out) { out << "a\nb\n"; }, LineEnds::CrLf));
    EXPECT_EQ(readFile(target), "a\r\nb\r\n");
    // Has to come before new.txt is written, as that file would raise the count to 2.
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
                 // badbit set by hand stands in for a failed write. The callback returns normally,
                 // so the stream state is the one sign that gf_rewriteFile can act on.
                 out.setstate(std::ios::badbit);
             });
         }},
        {"no commit",
         [](const std::filesystem::path& target) {
             // The object dies at the return without a commit, so its destructor has removed the
             // temporary file by the time the loop counts the entries.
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
    // The default action of SIGXFSZ ends the process, so it is ignored first; the write beyond the
    // limit then fails with an error that the rewrite can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit drops, because an unprivileged process cannot raise a lowered hard limit
    // again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // 100000 bytes go well past the 4096 allowed. The result is kept in a variable so that limit
    // and signal handling are restored before the expectations below.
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
        // The probe takes a number and dies uncommitted, so its own temporary file is gone and the
        // target is unchanged.
        FileRewrite probe(target);
        name = probe.temporaryPath().filename().string();
    }
    const size_t dash = name.rfind('-');
    // stoul stops at the first character that is no digit: "parameters.xml.4242-7.tmp" leaves
    // "7.tmp", which gives 7, so the stale file gets number 8. This relies on the numbers rising
    // by one per rewrite within the process.
    const unsigned next = std::stoul(name.substr(dash + 1)) + 1;
    const auto stale = dir / (name.substr(0, dash + 1) + std::to_string(next) + ".tmp");
    writeFile(stale, "half");

    // The rewrite finds its name taken and must move on to another one rather than fail or
    // overwrite the half-written file.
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
    // Mode 0555 takes away the right to create entries in the folder, so the temporary file cannot
    // be made.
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

// A rewrite of another process that was killed before its rename: its temporary file stays.
std::filesystem::path lf_temporaryOfAKilledProcess(const std::filesystem::path& target)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        FileRewrite rewrite(target);
        // Flushed, so that the half content has left the stream's buffer before the kill. SIGKILL
        // runs no destructor, which is what leaves the file on disk.
        rewrite.stream() << "half" << std::flush;
        const std::string name = rewrite.temporaryPath().string();
        (void)!::write(pipeEnds[1], name.data(), name.size());
        ::kill(::getpid(), SIGKILL);
    }
    ::close(pipeEnds[1]);
    std::string name;
    char buffer[512];
    // Reads until end of file, which arrives only once every write end is closed: the parent
    // closed its copy above and the child's went with the kill.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) name.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || name.empty()) throw std::runtime_error("the rewriting process was not killed");
    return name;
}

TEST(EarlierTemporaryFiles, OnlyTheRewritesOfOtherProcessesGo)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    const std::filesystem::path folder = dir / "data";
    writeFile(folder / "parameters.xml", g_oldBytes);
    const std::filesystem::path killed = lf_temporaryOfAKilledProcess(folder / "parameters.xml");
    ASSERT_EQ(killed.parent_path(), folder);
    ASSERT_TRUE(std::filesystem::exists(killed));
    std::filesystem::create_directory(folder / "orig_dest");
    const std::filesystem::path below = lf_temporaryOfAKilledProcess(folder / "orig_dest" / "4096.pln");

    // This process's own rewrite, under way in another thread.
    FileRewrite own(folder / "my_park_airports.txt");
    ASSERT_TRUE(own.isOpen());
    struct Row {
        const char* name;
        bool removed;
    };
    // The names to remove consist of a non-empty file name, a dot, digits, a dash, digits and
    // ".tmp" in lower case. In "a-b.c.4242-17.tmp" the process is 4242 and the number 17; the
    // earlier dash and dot belong to the file name.
    const Row rows[] = {
        {"EDDF.xml.1-0.tmp", true},
        {"a-b.c.4242-17.tmp", true},
        {"notes.tmp", false},
        {"EDDF.xml.12x-0.tmp", false},
        {"EDDF.xml.123-.tmp", false},
        {"EDDF.xml.-0.tmp", false},
        {".123-0.tmp", false},
        {"EDDF.xml.123-0.tmp.bak", false},
        {"EDDF.xml.123-0.TMP", false},
        {"parameters.xml.bad", false},
        {"EDDF-1.tmp", false},
    };
    for (const Row& row : rows) writeFile(folder / row.name, "x");
    std::filesystem::create_directory(folder / "folder.1-0.tmp");  // a folder is no temporary file

    // Three files go: the one of the killed process and the two rows marked true.
    EXPECT_EQ(gf_removeEarlierTemporaryFiles(folder, false), 3);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(below)) << "sub-folders only when asked";
    EXPECT_TRUE(std::filesystem::exists(own.temporaryPath()));
    EXPECT_TRUE(std::filesystem::exists(folder / "folder.1-0.tmp"));
    EXPECT_EQ(readFile(folder / "parameters.xml"), g_oldBytes);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(folder / row.name), !row.removed);
    }
    EXPECT_EQ(gf_removeEarlierTemporaryFiles(folder, true), 1);
    EXPECT_FALSE(std::filesystem::exists(below));
    EXPECT_EQ(gf_removeEarlierTemporaryFiles(dir / "missing", true), 0);

    own.stream() << "mine";
    EXPECT_TRUE(own.commit());
    gf_closeLog();
    EXPECT_NE(readFile(dir / "Log.txt").find("\"" + killed.string() + "\" of an earlier run removed\r\n"),
              std::string::npos);
}

TEST(ListXmlFiles, FourCharacterNamesOfXmlFilesOnly)
{
    TempDir dir;
    for (const char* name : {"EGLL.xml", "EHAM.XML", "KJFK.Xml", "EGL.xml", "EGLLX.xml", "EDDF.txt", "LFPG.xml.bak"})
        std::ofstream(dir.path() / name) << "x";
    std::filesystem::create_directory(dir.path() / "LOWW.xml");  // a folder is no file
    std::vector<std::string> names = gf_listXmlFiles(dir.path());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    // The extension matches in any case and is cut off; exactly four characters must remain, which
    // drops EGL and EGLLX.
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
    // Codes are counted, not files: EGLL.xml and EGLL.txt together give 1, while four different
    // codes over both extensions give 4.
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
