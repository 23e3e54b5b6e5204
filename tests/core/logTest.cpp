#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/log.h"
#include "support/tempDir.h"

TEST(StarLine, Banners)
{
    struct Row { const char* name; int64_t width, extra; bool before, after; std::string text, expected; };
    const std::string stars34(34, '*');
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
    EXPECT_EQ(text.find("run"), std::string::npos);
    EXPECT_NE(text.find(" (utc) Corvane version 10.4.3 for MSFS 2020/2024\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n          y\r\n"), std::string::npos);
    EXPECT_NE(text.find("a\r\nb\r\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(Exceptions, Texts)
{
    EXPECT_STREQ(qel::UserErrorException(41, "M").what(), "41: M");
    EXPECT_STREQ(qel::UserErrorException(99, "bare").what(), "bare");
    EXPECT_STREQ(qel::SysErrorException(40, "Failed to write file Log.txt").what(),
                 "sys error 40: Failed to write file Log.txt");
}
