#pragma once
// The one log, "Log.txt" in the current folder, with the two previous runs kept beside it as
// "Log0.txt" and "Log00.txt". No levels, no per-line time stamps. Lines written while the log
// is closed (before gf_openLog, after gf_closeLog) are dropped silently.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

class Logger {
public:
    virtual ~Logger();

    std::mutex mutex;
    std::ofstream stream;
};

extern Logger g_logger;

// "===> ": the prefix of every warning line.
inline constexpr std::string_view g_warningPrefix = "===> ";

// Rotates the logs, opens "Log.txt" and writes the banner. Raises SysErrorException 40.
void gf_openLog();
// Same, on a log file of another path (tests); the banner and the rotation rules are the same.
void gf_openLogAt(const std::filesystem::path& path);

void gf_log(std::string_view text);
void gf_logWarning(std::string_view text);
void gf_logIndented(std::string_view text);
void gf_logFlushed(std::string_view text);
void gf_flushLog();
void gf_closeLog();
bool gf_logIsOpen();

// A banner of stars around a title; the caller logs it.
std::string gf_starLine(int64_t width, int64_t extra, bool newlineBefore, bool newlineAfter, std::string_view text);

// The format filled with g_warningPrefix and the two texts; nothing is logged.
std::string gf_formatWarning(std::string_view format, std::string_view first, std::string_view second);

// Copies Log0 over Log00 and Log over Log0 (each when it exists). Exposed for tests.
void lf_rotateLogFiles(const std::filesystem::path& path);
