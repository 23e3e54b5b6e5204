/*
 * Collects registration codes, special titles and don't-use titles from the scanned liveries, the
 * AIG XML data and the user's text files. lf_readInlineRegcodes has to run before lf_readRegcodes:
 * it only fills free codes, while the later sources go through lf_storeRegcode, which takes over a
 * code in use. A code is stored only when lf_findCatalogueTitle knows its title. The tables hold
 * views, so the titles behind them must live as long as the entries. The two don't-use readers
 * work apart from this and only append to g_dontUseTitles.
 */
#include "liveries/regcodes.h"

#include <algorithm>
#include <exception>
#include <list>
#include <set>
#include <unordered_set>

#include <pugixml.hpp>

#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/textFile.h"
#include "core/textFileStrings.h"
#include "core/xml.h"
#include "liveries/liveryData.h"
#include "liveries/scanReports.h"
#include "refdata/codeScramble.h"
#include "refdata/updater.h"

TextMap<std::string_view> g_regcodeTitles;
std::vector<std::string_view> g_specialTitles;
std::vector<std::string> g_dontUseTitles;
std::vector<std::string> g_regcodeReport;
std::function<bool(const std::filesystem::path& target)> g_aigRegcodesDownload = gf_downloadAigRegcodes;

namespace {

// The same views as g_specialTitles but without repeats, for a quick test in gf_isSpecialTitle.
// Both are filled and emptied together.
std::unordered_set<std::string_view> g_specialTitleIndex;

constexpr std::size_t g_maxRegcodeLength = 12;
constexpr std::size_t g_minDontUseTitleLength = 9;  // a one-field line of 8 or fewer characters is no title

// Accepts 1 to 12 characters: an empty code and one of 13 are both refused.
bool lf_regcodeLengthValid(const std::string& code) { return !code.empty() && code.size() <= g_maxRegcodeLength; }

// ", 2 regcodes replaced" and ", 1 regcode defined as special", each only when counted.
std::string lf_countsTail(std::size_t replaced, std::size_t special)
{
    std::string tail;
    if (replaced > 0) tail += qel::format(", {} regcode{} replaced", replaced, lf_plural(replaced));
    if (special > 0) tail += qel::format(", {} regcode{} defined as special", special, lf_plural(special));
    return tail;
}

// Tally of one source: the whole AIG data set or a single user file. special is counted besides
// the other two, so one code can raise both added and special.
struct RegcodeCounts {
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t special = 0;
};

// Stores a code for a title; a code held by another title is taken over. Returns the title it
// had before when it was another one.
std::string_view lf_storeRegcode(const std::string& code, std::string_view title, RegcodeCounts& counts)
{
    // try_emplace leaves an existing entry as it is, so the old title can still be read before it
    // is overwritten. Example: PH-BXA held by title A and now given for title B ends at B, raises
    // replaced and returns A.
    auto [entry, added] = g_regcodeTitles.try_emplace(code, title);
    if (!added && entry->second != title) {
        const std::string_view previous = entry->second;
        entry->second = title;
        ++counts.replaced;
        return previous;
    }
    // Reached for a new code and also for a code that already points to this same title.
    ++counts.added;
    return {};
}

// The user's code files in a fixed order: name order, as the Windows file system lists them.
std::vector<std::filesystem::path> lf_regcodeFiles()
{
    std::vector<std::filesystem::path> files;
    // Without this test directory_iterator would throw when the user has no such folder.
    if (!std::filesystem::is_directory(g_regcodesFolder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(g_regcodesFolder)) {
        if (!entry.is_regular_file()) continue;
        std::string extension = entry.path().extension().string();
        // The extension is compared in upper case, so "a.txt" and "a.TXT" both count. The unsigned
        // char parameter matters: toupper is undefined for negative char values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (extension == ".TXT") files.push_back(entry.path());
    }
    // The order decides who wins: a later file takes over codes of an earlier one, so a code in
    // both A.txt and B.txt ends with the title from B.txt.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that gives no lines back comes out as an empty list, which the callers treat like an
// empty file.
std::vector<std::string> lf_readFileLines(const std::filesystem::path& path)
{
    TextFile file{path, {}};
    return file.readLines().value_or(std::vector<std::string>{});
}

}  // namespace

// Called once per special code, so a title with two codes stands twice in g_specialTitles but once
// in the index.
void gf_addSpecialTitle(std::string_view title)
{
    g_specialTitles.push_back(title);
    g_specialTitleIndex.insert(title);
}

bool gf_isSpecialTitle(std::string_view title) { return g_specialTitleIndex.contains(title); }

// Leaves g_regcodeReport and g_dontUseTitles alone; lf_readRegcodes empties the first and
// lf_clearScanReports the second.
void lf_clearRegcodes()
{
    g_regcodeTitles.clear();
    g_specialTitles.clear();
    g_specialTitleIndex.clear();
}

// Takes the atcId of each livery in g_liveries. Nothing is overwritten here: a second livery with
// another title for the same code is only noted as a clash, and the same title again passes
// silently.
void lf_readInlineRegcodes()
{
    std::list<std::string> clashes;
    for (const LiveryData& livery : g_liveries) {
        if (livery.atcId.empty()) continue;
        const std::string airlineType = qel::format("{:3} {:4}", livery.airline, livery.model);
        // The catalogue's view is stored instead of one into livery.title, so the entry does not
        // depend on the livery record.
        const std::string_view title = lf_findCatalogueTitle(livery.title);
        if (title.empty()) {
            gf_logWarning(qel::format("sys error: livery \"{}\" for a [{}] with regcode {} not available", livery.title,
                                      airlineType, livery.atcId));
            continue;
        }
        if (!lf_regcodeLengthValid(livery.atcId)) continue;
        auto [entry, added] = g_regcodeTitles.try_emplace(livery.atcId, title);
        if (!added && entry->second != title) {
            // The first livery in list order keeps the code.
            clashes.push_back(
                qel::format("[{}] {} \"{}\" => in use by \"{}\"", airlineType, livery.atcId, title, entry->second));
        }
    }
    if (clashes.empty()) return;
    // The folder may be absent, since lf_removePreviousReports deletes it when it is empty.
    std::filesystem::create_directories(g_errorsFolder);
    const std::filesystem::path path = g_errorsFolder / "InlineRegcodes.txt";
    if (lf_writeLines(clashes, path)) {
        gf_logWarning(qel::format("{} in-line regcode clashes, see \"{}\"", clashes.size(), path.string()));
    } else {
        gf_logWarning(qel::format("{} in-line regcode clashes, \"{}\" could not be written", clashes.size(),
                                  path.string()));
    }
}

// Handles the livery elements that have codes; those without are left to lf_readAigDontUseTitles.
// Problems go to the report and not to the caller, and codes stored before an exception stay in
// the map.
void lf_readAigRegcodes(const std::filesystem::path& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) {
        g_regcodeReport.push_back(qel::format("{} Failed to load AIG-regcodes file", g_warningPrefix));
        return;
    }
    try {
        RegcodeCounts counts;
        for (pugi::xml_node livery : document.child("AIG-regcodes").children("livery")) {
            const std::string_view title = lf_findCatalogueTitle(gf_attribute(livery, "title"));
            // The data set may name liveries that are not installed; they are passed over without
            // a report line.
            if (title.empty()) continue;
            const std::vector<std::string> codes = gf_splitCommaList(gf_attribute(livery, "reg"));
            if (codes.empty()) continue;
            const bool special = gf_attributeAsBool(livery, "special");
            for (const std::string& stored : codes) {
                // The length is tested on the code as it stands in the file, before
                // gf_decryptRegcode turns it into the key that is stored.
                if (!lf_regcodeLengthValid(stored)) continue;
                lf_storeRegcode(gf_decryptRegcode(stored), title, counts);
                if (special) {
                    gf_addSpecialTitle(title);
                    ++counts.special;
                }
            }
        }
        g_regcodeReport.push_back(qel::format("{} new regcode{} added from on-line AIG-regcodes data", counts.added,
                                              lf_plural(counts.added)) +
                                  lf_countsTail(counts.replaced, counts.special));
    } catch (const std::exception& e) {
        g_regcodeReport.push_back(qel::format("{} Error in reading AIG-regcodes file, what: {}", g_warningPrefix, e.what()));
    }
}

// Reads the lines with two or three fields. Each file has its own try block and its own counts, so
// an exception in one file ends that file only and the next is still read.
void lf_readRegcodeFiles()
{
    g_regcodeReport.push_back("Processing files in " + g_regcodesFolder.string());
    for (const std::filesystem::path& file : lf_regcodeFiles()) {
        const std::string filePath = file.string();
        try {
            const std::vector<std::string> lines = lf_readFileLines(file);
            if (lines.empty()) continue;
            RegcodeCounts counts;
            for (const std::string& line : lines) {
                const std::vector<std::string> fields = gf_splitSemicolonList(line);
                if (fields.size() >= 4) {
                    g_regcodeReport.push_back(qel::format("{}{} wrong format: {}", g_warningPrefix, filePath, line));
                    gf_logWarning(qel::format("{} wrong format: {}", filePath, line));
                    continue;
                }
                // One-field lines are don't-use titles and belong to lf_readDontUseTitleFiles.
                if (fields.size() < 2) continue;
                const std::string_view title = lf_findCatalogueTitle(fields[0]);
                const std::vector<std::string> codes = gf_splitCommaList(fields[1]);
                if (title.empty() || codes.empty()) continue;
                // A third field is accepted only when it is exactly "#"; otherwise the line is
                // dropped without a message.
                if (fields.size() == 3 && fields[2] != "#") continue;
                // A title with a single code is special even without the mark. "T;PH-BXA" and
                // "T;PH-BXA,PH-BXB;#" make T special, "T;PH-BXA,PH-BXB" does not.
                const bool special = fields.size() == 3 || codes.size() == 1;
                for (const std::string& code : codes) {
                    if (!lf_regcodeLengthValid(code)) {
                        g_regcodeReport.push_back(
                            qel::format("{}wrong regcode length \"{}\" in {}", g_warningPrefix, code, filePath));
                        continue;
                    }
                    // Not empty only when the code was taken from another title, be it from a
                    // livery, the AIG data or an earlier line.
                    const std::string_view previous = lf_storeRegcode(code, title, counts);
                    if (!previous.empty()) {
                        g_regcodeReport.push_back(
                            qel::format("   regcode {} for \"{}\", instead of the same for \"{}\"", code, title, previous));
                    }
                    if (special) {
                        gf_addSpecialTitle(title);
                        ++counts.special;
                    }
                }
            }
            g_regcodeReport.push_back(qel::format("{}: {} new regcode{} added", filePath, counts.added,
                                                  lf_plural(counts.added)) +
                                      lf_countsTail(counts.replaced, counts.special));
        } catch (const std::exception& e) {
            g_regcodeReport.push_back(
                qel::format("{} Error in reading regcode file {}, what: {}", g_warningPrefix, filePath, e.what()));
        }
    }
}

// Runs the AIG data before the user's files so that the user has the last word on a code. A failed
// download is logged and the user's files are still read.
void lf_readRegcodes()
{
    g_regcodeReport.clear();
    const std::filesystem::path aigPath = g_inputFolder / "temp.xml";
    // The first test guards against an empty std::function, which would throw when called.
    if (g_aigRegcodesDownload && g_aigRegcodesDownload(aigPath)) {
        lf_readAigRegcodes(aigPath);
        // The download is only a temporary copy and goes once its codes are in the map.
        gf_removeIfExists(aigPath);
    } else {
        gf_logWarning("reading AIG-regcodes failed?");
    }
    if (gf_countFiles(g_regcodesFolder) > 0) lf_readRegcodeFiles();

    const std::filesystem::path reportPath = g_infoFolder / "OfflineRegcodes.txt";
    // The old report goes first, so that no results of an earlier run remain when there is nothing
    // to write or the writing fails.
    gf_removeIfExists(reportPath);
    if (g_regcodeReport.empty()) return;
    if (gf_writeLines(g_regcodeReport, reportPath)) {
        gf_log(qel::format("Offline regcode files processed, results can be found in \"{}\"", reportPath.string()));
    } else {
        gf_logWarning(qel::format("Offline regcode results could not be written to \"{}\"", reportPath.string()));
    }
    if (!g_specialTitles.empty()) gf_log(qel::format("{} special liveries", g_specialTitles.size()));
}

// Picks the livery elements that have a title but no "reg" text, the counterpart of
// lf_readAigRegcodes. Appends to g_dontUseTitles without emptying it, so titles from other sources
// stay.
void lf_readAigDontUseTitles(const std::filesystem::path& path)
{
    std::size_t appended = 0;
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) {
        gf_logWarning(qel::format("Failed to load AIG-regcodes file {}", path.string()));
    } else {
        try {
            // Covers this call only; a title already appended by another source is not noticed
            // here.
            std::set<std::string> seen;
            for (pugi::xml_node livery : document.child("AIG-regcodes").children("livery")) {
                std::string title = gf_attribute(livery, "title");
                if (title.empty() || !gf_attribute(livery, "reg").empty()) continue;
                if (!seen.insert(title).second) {
                    gf_logWarning(qel::format("don't use title \"{}\" not unique in AIG-regcodes", title));
                    continue;
                }
                g_dontUseTitles.push_back(std::move(title));
                ++appended;
            }
        } catch (const std::exception& e) {
            gf_logWarning(qel::format("Error in reading AIG-regcodes file, what: {}", e.what()));
        }
    }
    // Also logged after a failed load, then with a count of 0.
    gf_log(qel::format("{} don't use title{} read", appended, lf_plural(appended)));
}

// Takes the one-field lines of the same files that lf_readRegcodeFiles reads for codes. Lines with
// more fields are looked at only to find a title used twice in a file.
void lf_readDontUseTitleFiles()
{
    std::size_t appended = 0;
    for (const std::filesystem::path& file : lf_regcodeFiles()) {
        const std::string filePath = file.string();
        try {
            // Titles seen in this file, of both kinds of line. After "T;PH-BXA" a later line with
            // only T is warned about and not appended; in the reverse order T has been appended
            // already and only the warning follows.
            std::set<std::string> titles;
            for (const std::string& line : lf_readFileLines(file)) {
                const std::vector<std::string> fields = gf_splitSemicolonList(line);
                // Shorter one-field lines, such as a blank or a stray word, are ignored without a
                // message.
                if (fields.size() == 1 && fields[0].size() >= g_minDontUseTitleLength) {
                    if (titles.insert(fields[0]).second) {
                        g_dontUseTitles.push_back(fields[0]);
                        ++appended;
                    } else {
                        gf_logWarning(qel::format("don't use title \"{}\" not unique in file {}", fields[0], filePath));
                    }
                } else if (fields.size() >= 2 && !titles.insert(fields[0]).second) {
                    gf_logWarning(qel::format("title \"{}\" not unique in file {}", fields[0], filePath));
                }
            }
        } catch (const std::exception& e) {
            gf_logWarning(qel::format("Error in reading regcode file {}, what: {}", filePath, e.what()));
        }
    }
    gf_log(qel::format("{} don't use title{} read from files in {}", appended, lf_plural(appended),
                       g_regcodesFolder.string()));
}
