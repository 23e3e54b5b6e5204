/*
 * Covers the banner line builder, the log file with its rotation, and the texts of the two
 * exception classes. Opening a log first copies Log0 to Log00 and Log to Log0, then starts Log.txt
 * afresh with a time and version line. Lines logged while the log is closed are dropped, and line
 * ends on disk are CR LF.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/log.h"
#include "core/timeText.h"
#include "support/tempDir.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
int64_t lf_bannerClock() { return 1797325704; }  // Tue Dec 15 09:08:24 2026 UTC
}  // namespace

TEST(StarLine, Banners)
{
    struct Row { const char* name; int64_t width, extra; bool before, after; std::string text, expected; };
    const std::string stars34(34, '*');
    // The stars and two blanks fill the width and the text comes on top: 34 + 34 + 2 = 70, plus 10
    // for "parameters" gives 80. The closing line passes extra 10 to come out equally long.
    const Row rows[] = {
        {"settings opening", 70, 0, true, false, "parameters", "\n" + stars34 + " parameters " + stars34},
        {"settings closing", 70, 10, false, true, "", std::string(80, '*') + "\n"},
        {"odd width raised", 7, 0, false, false, "", std::string(8, '*')},
        {"text too long stands alone", 70, 0, false, false, std::string(68, 'x'), std::string(68, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_starLine(row.width, row.extra, row.before, row.after, row.text), row.expected);
    }
}

TEST(Log, LineFormsRotationAndClosedLog)
{
    TempDir dir;
    const auto log = dir / "Log.txt";
    gf_log("dropped before open");
    // After three runs the newest is in Log.txt, run 1 in Log0 and run 0 in Log00, because each
    // open copies the earlier files one name down.
    for (int run = 0; run < 3; ++run) {
        gf_openLogAt(log);
        gf_log("run " + std::to_string(run));
        gf_closeLog();
    }
    gf_log("dropped after close");
    EXPECT_NE(readFile(dir / "Log00.txt").find("run 0\r\n"), std::string::npos);
    EXPECT_NE(readFile(dir / "Log0.txt").find("run 1\r\n"), std::string::npos);

    gf_openLogAt(log);
    gf_logWarning("x");
    // A warning is flushed at once: it is on disk before the log is closed.
    EXPECT_NE(readFile(log).find("===> x\r\n"), std::string::npos);
    gf_logIndented("y");
    gf_log("a\nb");
    gf_closeLog();
    const std::string text = readFile(log);
    // The fourth open copied the last run to Log0 and started Log.txt afresh, so no text of the
    // runs is left here.
    EXPECT_EQ(text.find("run"), std::string::npos);
    EXPECT_NE(text.find(" (utc) Corvane version 10.4.3 for MSFS 2020/2024\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n          y\r\n"), std::string::npos);
    EXPECT_NE(text.find("a\r\nb\r\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(Exceptions, Texts)
{
    EXPECT_STREQ(qel::UserErrorException(41, "M").what(), "41: M");
    // Code 99 leaves the number out of the text.
    EXPECT_STREQ(qel::UserErrorException(99, "bare").what(), "bare");
    EXPECT_STREQ(qel::SysErrorException(40, "Failed to write file Log.txt").what(),
                 "sys error 40: Failed to write file Log.txt");
}

TEST(Log, BannerIsTheFirstLine)
{
    TempDir dir;
    // The fixed clock is needed just for the opening, which writes the time line; the line after
    // it carries no time, so the whole file can be compared byte for byte.
    gf_setSystemClock(&lf_bannerClock);
    gf_openLogAt(dir / "Log.txt");
    gf_setSystemClock(nullptr);
    gf_log("next");
    gf_closeLog();
    EXPECT_EQ(readFile(dir / "Log.txt"), "Tue Dec 15 09:08:24 2026 (utc) Corvane version 10.4.3 for MSFS 2020/2024\r\nnext\r\n");
}

TEST(Log, Rotation)
{
    struct Row { const char* name; bool log, log0, log00; std::string expect0, expect00; bool exists00; };
    // With all three present the old Log00 is lost. Log0 has to be copied before Log overwrites
    // it, or Log00 would end up with "L" instead of "L0".
    const Row rows[] = {
        {"empty folder: no copies", false, false, false, "", "", false},
        {"only Log.txt: copied to Log0, no Log00", true, false, false, "L", "", false},
        {"all three: each moves one down", true, true, true, "L", "L0", true},
        {"Log0 without Log: Log0 copied, kept", false, true, false, "L0", "L0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        if (row.log) writeFile(dir / "Log.txt", "L");
        if (row.log0) writeFile(dir / "Log0.txt", "L0");
        if (row.log00) writeFile(dir / "Log00.txt", "L00");
        lf_rotateLogFiles(dir / "Log.txt");
        EXPECT_EQ(std::filesystem::exists(dir / "Log0.txt"), row.log || row.log0);
        if (row.log || row.log0) { EXPECT_EQ(readFile(dir / "Log0.txt"), row.expect0); }
        EXPECT_EQ(std::filesystem::exists(dir / "Log00.txt"), row.exists00);
        if (row.exists00) { EXPECT_EQ(readFile(dir / "Log00.txt"), row.expect00); }
        EXPECT_EQ(std::filesystem::exists(dir / "Log.txt"), row.log);  // copied, never moved
    }
    TempDir dir;
    writeFile(dir / "Log", "x");
    lf_rotateLogFiles(dir / "Log");  // no "." in the name: nothing is done
    EXPECT_FALSE(std::filesystem::exists(dir / "Log0"));
    // A "." in a folder name is not the name's: still nothing is done, and nothing raises.
    writeFile(dir / "run.1" / "Log", "x");
    EXPECT_NO_THROW(lf_rotateLogFiles(dir / "run.1" / "Log"));
    // Counts the entries: the one log file, with no copy beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "run.1"), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "run0.1"));
}

TEST(Log, OpenFailuresRaiseClearErrors)
{
    TempDir dir;
    // Log.txt cannot be opened (its folder is missing): sys error 40, the log stays closed.
    try {
        gf_openLogAt(dir / "sub" / "Log.txt");
        ADD_FAILURE() << "no exception";
    } catch (const qel::SysErrorException& e) {
        EXPECT_EQ(std::string(e.what()), "sys error 40: Failed to write file " + (dir / "sub" / "Log.txt").string());
    }
    EXPECT_FALSE(gf_logIsOpen());

    // The rotation cannot copy (Log0.txt is a folder): the file system error names both files.
    writeFile(dir / "r" / "Log.txt", "previous");
    std::filesystem::create_directories(dir / "r" / "Log0.txt");
    try {
        gf_openLogAt(dir / "r" / "Log.txt");
        ADD_FAILURE() << "no exception";
    } catch (const std::filesystem::filesystem_error& e) {
        // path1 is the source of the failed copy, which shows that the step from Log0.txt to
        // Log00.txt is the one that failed, since a folder cannot be copied as a file.
        EXPECT_EQ(e.path1(), dir / "r" / "Log0.txt");
        EXPECT_NE(std::string(e.what()).find("Log0.txt"), std::string::npos);
    }
    EXPECT_FALSE(gf_logIsOpen());
    // The rotation fails before Log.txt is opened for writing, so the previous log survives.
    EXPECT_EQ(readFile(dir / "r" / "Log.txt"), "previous");
}
