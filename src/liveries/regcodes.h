#pragma once
// Registration codes of the liveries from three sources, each overriding the one before: the
// atc_id of the scanned liveries, the downloaded AIG-regcodes data set and the user's files
// input/my_regcodes/*.TXT. A user file line:
//   AIG B737-800 KLM PH-BXA;PH-BXA,PH-BXB;#
// (title; codes; "#" for special). A one-field line longer than 8 characters is a don't-use title.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/liveryTables.h"

// registration code -> installed title (a view into the title pool).
extern TextMap<std::string_view> g_regcodeTitles;
// Titles never picked at random, only by registration; one entry per special code.
extern std::vector<std::string_view> g_specialTitles;
// Titles that the scan does not turn into liveries.
extern std::vector<std::string> g_dontUseTitles;
// Report lines of the AIG and user sources, written to output/info/OfflineRegcodes.txt.
extern std::vector<std::string> g_regcodeReport;

// Appends to g_specialTitles and its index.
void gf_addSpecialTitle(std::string_view title);
bool gf_isSpecialTitle(std::string_view title);
// Empties the registration codes and the special titles.
void lf_clearRegcodes();

// Fetches the AIG-regcodes text into a file; false when that failed. The downloader by
// default; tests put a local copy in its place.
extern std::function<bool(const std::filesystem::path& target)> g_aigRegcodesDownload;

void lf_readInlineRegcodes();
void lf_readRegcodes();
void lf_readAigRegcodes(const std::filesystem::path& path);
void lf_readRegcodeFiles();
void lf_readAigDontUseTitles(const std::filesystem::path& path);
void lf_readDontUseTitleFiles();
