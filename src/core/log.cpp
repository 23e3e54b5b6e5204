/*
 * Writes the program's log through one shared stream and builds banner and warning texts for its
 * callers. Each line goes through lf_writeLine, which holds the logger's mutex from the open check
 * to the line end, so lines from several threads never mix. Opening rotates the old files first,
 * because the open empties the current one, and then logs a banner through the same path.
 */
#include "core/log.h"

#include "core/errors.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/timeText.h"
#include "core/version.h"

Logger g_logger;

Logger::~Logger()
{
    if (stream.is_open()) {
        stream.flush();
        stream.close();
    }
}

namespace {

// Log.txt is a Windows text-mode file: every line end is stored as CR LF.
void lf_writeText(std::ofstream& stream, std::string_view text)
{
    // `start` marks the first character not yet written: "a\nb" goes out as "a", CR LF, then "b"
    // from the final write below.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            stream.write(text.data() + start, static_cast<std::streamsize>(i - start));
            stream.write("\r\n", 2);
            start = i + 1;
        }
    }
    stream.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

void lf_writeLine(std::string_view prefix, std::string_view text, bool flush)
{
    // The mutex is not recursive, so code that already holds it must not call a log function.
    std::lock_guard lock(g_logger.mutex);
    if (!g_logger.stream.is_open()) return;
    lf_writeText(g_logger.stream, prefix);
    lf_writeText(g_logger.stream, text);
    g_logger.stream.write("\r\n", 2);
    // Without a flush a line may stay in the stream's buffer until a later flush or the close;
    // warnings are flushed so that they survive a crash.
    if (flush) g_logger.stream.flush();
}

}  // namespace

void lf_rotateLogFiles(const std::filesystem::path& path)
{
    // The last "." of the file's own name: a "." in a folder name above it makes no log names.
    const std::string name = path.filename().string();
    // For "Log.txt" the dot is at 3, which gives "Log0.txt" and "Log00.txt". A name without a dot
    // is not rotated.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    std::filesystem::path log0 = path;
    log0.replace_filename(name.substr(0, dot) + "0" + name.substr(dot));
    std::filesystem::path log00 = path;
    log00.replace_filename(name.substr(0, dot) + "00" + name.substr(dot));
    using std::filesystem::copy_options;
    // Log0 has to move on before the next line overwrites it; in the other order both copies would
    // hold the latest run.
    if (std::filesystem::exists(log0)) std::filesystem::copy_file(log0, log00, copy_options::overwrite_existing);
    if (std::filesystem::exists(path)) std::filesystem::copy_file(path, log0, copy_options::overwrite_existing);
}

void gf_openLogAt(const std::filesystem::path& path)
{
    lf_rotateLogFiles(path);
    {
        // This scope ends before the banner is logged, since gf_log takes the same mutex and would
        // deadlock.
        std::lock_guard lock(g_logger.mutex);
        if (g_logger.stream.is_open()) g_logger.stream.close();
        // Error flags left by an earlier failed write or open are dropped.
        g_logger.stream.clear();
        // Binary mode, because lf_writeText stores CR LF itself and a text-mode stream would
        // expand the LF again.
        g_logger.stream.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!g_logger.stream.is_open())
            throw gf_sysError(sysErrors::fileNotWritten, path.string());
    }
    gf_log(qel::format("{} (utc) {} version {} for {}", gf_utcTimeText(gf_systemNowSeconds()), "Corvane",
                       g_programVersion.text(), "MSFS 2020/2024"));
}

void gf_openLog() { gf_openLogAt("Log.txt"); }

void gf_log(std::string_view text) { lf_writeLine({}, text, false); }
void gf_logWarning(std::string_view text) { lf_writeLine(g_warningPrefix, text, true); }
void gf_logIndented(std::string_view text) { lf_writeLine("          ", text, false); }
void gf_logFlushed(std::string_view text) { lf_writeLine({}, text, true); }

void gf_flushLog()
{
    std::lock_guard lock(g_logger.mutex);
    if (g_logger.stream.is_open()) g_logger.stream.flush();
}

void gf_closeLog()
{
    std::lock_guard lock(g_logger.mutex);
    if (g_logger.stream.is_open()) {
        g_logger.stream.flush();
        g_logger.stream.close();
    }
}

bool gf_logIsOpen()
{
    std::lock_guard lock(g_logger.mutex);
    return g_logger.stream.is_open();
}

std::string gf_starLine(int64_t width, int64_t extra, bool newlineBefore, bool newlineAfter, std::string_view text)
{
    // Made even so that both sides get the same number of stars: width 20 and extra 1 give 21,
    // then 22, and a title of 5 characters gets 10 stars on each side.
    int64_t n = width + extra;
    if (n % 2 != 0) ++n;
    std::string result = newlineBefore ? "\n" : "";
    const auto length = static_cast<int64_t>(text.size());
    if (text.empty()) {
        // A negative n gives no stars instead of wrapping to a huge size.
        result.append(static_cast<size_t>(std::max<int64_t>(n, 0)), '*');
    } else if (length + 2 < n) {
        std::string stars(static_cast<size_t>(n / 2 - 1), '*');
        result += stars + " " + std::string(text) + " " + stars;
    } else {
        // A text too long for the width stands alone, without stars or blanks.
        result += text;
    }
    if (newlineAfter) result += "\n";
    return result;
}

std::string gf_formatWarning(std::string_view format, std::string_view first, std::string_view second)
{
    // The format is known only at run time, so a malformed one throws here instead of failing to
    // compile. The prefix takes the first placeholder.
    return fmt::format(fmt::runtime(format), g_warningPrefix, first, second);
}
