/*
 * Puts the global state for livery scan tests in place and supplies their input files. SetUp()
 * runs the base fixture first and then sets its own values; TearDown() undoes its own part before
 * the base fixture ends. Input is built as text by fltsim() and aircraftCfg() and written by
 * put(), while liveriesCopy() and fileLines() bring results into a form that can be compared.
 */
#include "liveries/scanFixture.h"

#include <algorithm>

#include "core/runState.h"
#include "core/settings.h"
#include "core/workers.h"
#include "liveries/liveryScan.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

void ScanFixture::SetUp()
{
    LiveryFixture::SetUp();
    g_knownTypes = {"A319", "A320", "A321", "A20N", "B737", "B738", "B739", "A388", "B744", "B77W",
                    "C56X", "CL60", "EC35", "F16",  "C172", "B748", "C208"};
    g_knownAirlines = {"KLM", "KLC", "TRA", "DLH", "BAW", "EZY", "ZZZ", "PVT"};
    g_modelFixes = {{"A32N", "A20N"}};
    g_pvtFixes = {"XXX"};
    g_govFixes = {"GOV"};
    SUPPRESS_STUB.current = true;
    g_exiting = false;
    g_closing = false;
    g_runningWorkers = 0;
    g_maxWorkers = 4;
    g_beforeLiveryTask = nullptr;
}

void ScanFixture::TearDown()
{
    g_beforeLiveryTask = nullptr;
    g_exiting = false;
    g_closing = false;
    g_modelFixes.clear();
    g_pvtFixes.clear();
    g_govFixes.clear();
    SUPPRESS_STUB.current = SUPPRESS_STUB.defaultValue;
    MSFS_INSTALL_PATH.current = "";
    LiveryFixture::TearDown();
}

std::filesystem::path ScanFixture::put(const std::string& relative, const std::string& bytes)
{
    const std::filesystem::path path = m_dir / relative;
    writeFile(path, bytes);
    return path;
}

std::string fltsim(int number, std::initializer_list<std::string> lines)
{
    std::string text = "[fltsim." + std::to_string(number) + "]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "\r\n";
}

// The sections come first and [GENERAL] last. With an empty type the block is still written, but
// without a designator.
std::string aircraftCfg(const std::string& type, std::initializer_list<std::string> sections)
{
    std::string text;
    for (const std::string& section : sections) text += section;
    text += "[GENERAL]\r\n";
    if (!type.empty()) text += "icao_type_designator = \"" + type + "\"\r\n";
    return text;
}

std::vector<LiveryData> liveriesCopy()
{
    std::vector<LiveryData> copy(g_liveries.begin(), g_liveries.end());
    // Sorted so that a comparison does not depend on the order in which liveries were added.
    std::sort(copy.begin(), copy.end());
    return copy;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> fileLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::string text = readFile(path);
    std::erase(text, '\r');
    size_t start = 0;
    // A last line without a line end is kept, and a final line end adds no empty line: "a\nb" and
    // "a\nb\n" both give a and b.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
