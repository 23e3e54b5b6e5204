/*
 * Turns the [fltsim.N] sections of an aircraft.cfg into LiveryData records. Ordinary and IVAO
 * files have their own readers, but both fetch the lines with lf_readCfgLines, cut them with
 * lf_walkSections and share the parking and atc_id rules. An ordinary section gives one record for
 * each accepted airline code of its icao_airline line; an IVAO section gives at most one, with the
 * airline taken from the title. Each file's list is returned sorted, so that it can be merged. The
 * index of unwanted titles is shared by all files: fill it before the first is read and clear it
 * after the last.
 */
#include "liveries/fltsimSections.h"

#include <cctype>
#include <exception>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/encoding.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/textFileStrings.h"
#include "liveries/aircraftCfg.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

namespace {

// Counted in bytes, so a letter outside ASCII takes up more than one.
constexpr size_t g_maxRegcodeLength = 12;

// Written before the walk, read by the tasks, emptied after the walk.
std::unordered_set<std::string> g_dontUseTitleIndex;

// True for title = "" too, which lf_readTitle accepts without storing anything.
bool lf_isTitleLine(std::string_view line) { return !lf_keyLineValue(line, "title").empty(); }

// Empty and "//" lines at the end of a section are no part of it; a line of blanks is.
void lf_dropTrailingLines(std::vector<std::string>& section)
{
    while (!section.empty() && (section.back().empty() || section.back().starts_with("//"))) section.pop_back();
}

// Flight-simulator aircraft of two makers and, on request, the stub liveries: never AI liveries.
bool lf_skippedTitle(const std::string& title)
{
    // The two maker names may stand anywhere in the title, "-STUB" must end it.
    return gf_contains(title, "FenixA320") || gf_contains(title, "PMDG 737") ||
           (SUPPRESS_STUB.current && title.ends_with("-STUB"));
}

// The registration of a section: the part before ';', exactly one code of 1 to 12 characters
// without '*'; anything else leaves it empty (logged; the livery stays).
void lf_checkAtcId(std::string& atcId, const std::string& title)
{
    // "PH-BXA;spare" becomes "PH-BXA"; without a ';' the whole text is kept.
    const std::string cut = atcId.substr(0, atcId.find(';'));
    const std::vector<std::string> codes = gf_splitCommaList(cut);
    // Cleared before the tests, so each early return leaves the livery without a registration.
    atcId.clear();
    if (codes.empty()) {
        gf_log(qel::format("invalid atc_id={} ==> in: {}", cut, title));
        return;
    }
    for (const std::string& code : codes) {
        if (code.empty()) {
            gf_log(qel::format("empty regcode in {} {}", title, cut));
            return;
        }
        if (code.size() > g_maxRegcodeLength) {
            gf_log(qel::format("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?", code, title));
            return;
        }
        if (code.find('*') != std::string::npos) {
            gf_logWarning(qel::format("{} {} wild cards no longer supported, atc_id skipped ", title, code));
            return;
        }
    }
    // Two valid codes, as in "PH-BXA,PH-BXB", leave the registration empty as well, and without a
    // log line.
    if (codes.size() == 1) atcId = codes.front();
}

// The same for an IVAO section: no cut at ';', and the placeholder G-BAFM is no registration.
void lf_checkIvaoAtcId(std::string& atcId, const std::string& title)
{
    const std::vector<std::string> codes = gf_splitCommaList(atcId);
    // The original text is kept for the log message. The codes were split off before, so emptying
    // atcId does not touch them.
    const std::string value = std::move(atcId);
    atcId.clear();
    for (const std::string& code : codes) {
        if (code.empty()) {
            gf_log(qel::format(" empty regcode in: {}", value));
            return;
        }
        if (code.size() > g_maxRegcodeLength) {
            gf_log(qel::format("regcode: {}, has more than 12 chars in title: {}", code.size(), title));
            return;
        }
        if (code.find('*') != std::string::npos) {
            gf_logWarning(qel::format("{} {} wild cards no longer supported, atc_id skipped ", title, code));
            return;
        }
        if (code == "G-BAFM") return;
    }
    if (codes.size() == 1) atcId = codes.front();
}

// The parking types with the blanks around their commas removed, upper case.
void lf_tidyParkingTypes(std::string& types)
{
    gf_trimCommaList(types);
    // lf_addAirlineLivery looks for CARGO and GATE in capitals, so "gate , cargo" has to become
    // "GATE,CARGO" first.
    types = lf_upperCase(types);
}

// The atc_parking_types and atc_id keys, read alike by both section readers: the first of each is
// taken (the id checked by the reader's own rule), a second one makes the section incomplete.
enum class KeyLine { Other, Taken, Repeated };

// An empty parking or atcId stands for "not seen yet". An id that checkAtcId refuses is emptied
// again, so a later atc_id line is read as the first one and not reported as a repeat. The title
// may still be empty here when the id stands above it; it is used for log messages.
KeyLine lf_parkingOrAtcIdLine(const std::string& line, std::string& parking, std::string& atcId,
                              const std::string& title, const std::string& folder, const std::string& header,
                              void (*checkAtcId)(std::string&, const std::string&))
{
    if (parking.empty() && lf_readAtcParkingTypes(line, parking)) {
        lf_tidyParkingTypes(parking);
        return KeyLine::Taken;
    }
    if (!parking.empty() && lf_isAtcParkingTypesLine(line)) {
        lf_reportIncompleteSection(qel::format("{} {} has more than one atc_parking_types key", folder, header));
        return KeyLine::Repeated;
    }
    if (atcId.empty() && lf_readAtcId(line, atcId)) {
        checkAtcId(atcId, title);
        return KeyLine::Taken;
    }
    if (!atcId.empty() && lf_isAtcIdLine(line)) {
        lf_reportIncompleteSection(qel::format("{}, {}, has more than one atc_id key", folder, header));
        return KeyLine::Repeated;
    }
    return KeyLine::Other;
}

// Cuts the lines into sections: a header starts one; a line with '[' (among its first six
// characters, or anywhere for IVAO files) ends it and is dropped; lines outside sections go.
template <class Process>
void lf_walkSections(const std::vector<std::string>& lines, bool anyBracketEnds, Process process)
{
    bool inSection = false;
    std::vector<std::string> buffer;
    for (const std::string& line : lines) {
        if (!lf_fltsimNumber(line).empty()) {
            inSection = true;
            if (!buffer.empty()) {
                process(buffer);
                buffer.clear();
            }
            buffer.push_back(line);
            continue;
        }
        const size_t bracket = line.find('[');
        // Even the shortest form "title=[" has its bracket at index 6, so a value with brackets
        // does not end an ordinary section. In IVAO files it does.
        if (bracket != std::string::npos && (anyBracketEnds || bracket < 6)) {
            if (inSection) {
                process(buffer);
                buffer.clear();
                inSection = false;
            }
            continue;
        }
        if (inSection) buffer.push_back(line);
    }
    // The last section has no header after it to close it.
    if (inSection) process(buffer);
}

// Encoding, lines and numbering of a file; false when its sections are not to be read.
bool lf_readCfgLines(const std::filesystem::path& file, const std::string& path, bool warnNoEncoding,
                     std::vector<std::string>& lines)
{
    const int32_t encoding = gf_detectEncoding(file);
    if (encoding == none_found) {
        if (warnNoEncoding) gf_logWarning(qel::format("no character set found for {}", path));
        return false;
    }
    if (!gf_readEncodedLines(encoding, file, lines)) return false;
    // Tests the whole file before a section is read, so one gap or repeat in the numbers costs all
    // its liveries. A file without headers passes, and the walk then finds nothing.
    return lf_checkFltsimNumbers(lines, path);
}

}  // namespace

// Copies the list into a hash set, since each section with a usable title looks itself up.
// Emptying the set first makes a second call replace the titles instead of adding to them. Call it
// when g_dontUseTitles is complete and before any task runs, because lookups take no lock.
void lf_indexDontUseTitles()
{
    g_dontUseTitleIndex.clear();
    g_dontUseTitleIndex.insert(g_dontUseTitles.begin(), g_dontUseTitles.end());
}

// From here on lf_isDontUseTitle answers false for all titles, so no section may still be in work.
void lf_clearDontUseTitleIndex() { g_dontUseTitleIndex.clear(); }

// Compares the whole title exactly. Both section readers pass it trimmed, so an entry with blanks
// around it would not match.
bool lf_isDontUseTitle(const std::string& title) { return g_dontUseTitleIndex.contains(title); }

std::string lf_folderText(const std::string& path)
{
    // Cuts at a backslash or the platform's own separator, whichever comes last:
    // "C:\Sim\KLM\aircraft.cfg" gives "C:\Sim\KLM". The cast is there because the separator is a
    // wide character on Windows.
    const size_t last = path.find_last_of(std::string("\\") + static_cast<char>(std::filesystem::path::preferred_separator));
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string gf_ivaoTitlePattern(const std::string& model, bool winglet)
{
    // For B738 with winglets this is B738W\s*(\w\w\w).*$, where the group is the airline.
    // lf_ivaoTitleAirline applies the same rule by hand, so a change here has to be made there
    // too.
    return model + (winglet ? "W" : "") + R"(\s*(\w\w\w).*$)";
}

// Skips the type, ignoring case, then blanks, and takes three word characters: "B738 KLM Royal
// Dutch" gives "KLM", in the title's own case. The winglet flag matters: without it "B738W KLM"
// leaves "W K", whose blank is no word character, and the result is empty.
std::string lf_ivaoTitleAirline(std::string_view title, std::string_view model, bool winglet)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto isWord = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    const std::string prefix = std::string(model) + (winglet ? "W" : "");
    if (title.size() < prefix.size()) return {};
    for (size_t k = 0; k < prefix.size(); ++k) {
        if (lower(title[k]) != lower(prefix[k])) return {};
    }
    size_t i = prefix.size();
    while (i < title.size() && isSpace(title[i])) ++i;
    // i is at most title.size() here, so the subtraction cannot wrap, and the length test shields
    // the three reads after it.
    if (title.size() - i < 3 || !isWord(title[i]) || !isWord(title[i + 1]) || !isWord(title[i + 2])) return {};
    // '.' of the pattern takes no line end.
    if (title.find_first_of("\r\n", i + 3) != std::string_view::npos) return {};
    return std::string(title.substr(i, 3));
}

bool lf_isIvaoPath(const std::string& path) { return gf_contains(path, "ivao_x-csl") || gf_contains(path, "IVAO_MTL"); }

// Finds the type once for the file and then reads each section with it; without a type no section
// is read. An exception, such as the one for a short base_container value, is logged with the path
// and thrown on, so the records gathered so far are lost with it.
std::list<LiveryData> lf_searchLiveriesinFile(int32_t priority, const std::filesystem::path& file)
{
    const std::string path = file.string();
    try {
        std::list<LiveryData> result;
        const std::string folder = lf_folderText(path);
        std::vector<std::string> lines;
        if (!lf_readCfgLines(file, path, false, lines)) return result;
        const std::string model = lf_aircraftModel(path, lines);
        if (model.empty()) return result;
        lf_walkSections(lines, false, [&](std::vector<std::string>& section) {
            std::list<LiveryData> records = lf_procesFltSimSection(priority, section, model, file, folder);
            // merge needs both lists sorted. lf_procesFltSimSection returns its list sorted, and
            // result starts empty.
            result.merge(records);
        });
        return result;
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in lf_searchLiveriesinFile {}: {}", path, e.what()));
        throw;
    }
}

// Reads the keys in one pass, in any order, then makes a record for each airline code. Returning
// an empty list drops the whole section: a repeated key and a missing title are reported, a
// skipped or unwanted title is not.
std::list<LiveryData> lf_procesFltSimSection(int32_t priority, std::vector<std::string>& section,
                                             const std::string& model, const std::filesystem::path& file,
                                             const std::string& folder)
{
    try {
        lf_dropTrailingLines(section);
        if (section.empty()) return {};
        SectionContext context;
        context.priority = priority;
        context.file = file.string();
        context.folder = folder;
        context.header = section.front();
        context.model = model;
        const std::string& header = context.header;
        std::string airline;
        // These references point into the context, so what the loop reads reaches
        // lf_addAirlineLivery without being copied over.
        std::string& title = context.title;
        std::string& parking = context.parkingTypes;
        std::string& atcId = context.atcId;
        for (const std::string& line : section) {
            if (title.empty() && lf_readTitle(line, title)) {
                title = gf_trim(title);
                if (lf_skippedTitle(title)) return {};
                continue;
            }
            if (!title.empty() && lf_isTitleLine(line)) {
                lf_reportIncompleteSection(qel::format("{} {} has more than one title key", folder, header));
                return {};
            }
            if (airline.empty() && lf_readIcaoAirline(line, airline)) {
                gf_trimCommaList(airline);
                // Tested on the full list, so this replaces a lone manufacturer code and not one
                // among several.
                if (lf_isGenericLiveryCode(airline)) airline = "ZZZ";
                continue;
            }
            if (!airline.empty() && gf_contains(line, "icao_airline")) {
                lf_reportIncompleteSection(qel::format("{} {} has more than one ", folder, header) + "icao_airline" +
                                           " key");
                return {};
            }
            const KeyLine key = lf_parkingOrAtcIdLine(line, parking, atcId, title, folder, header, lf_checkAtcId);
            if (key == KeyLine::Repeated) return {};
            if (key == KeyLine::Taken) continue;
        }

        // No usable icao_airline line was found. Smaller types count as private; for the three
        // categories named here the airline stays empty and the section is reported below.
        if (airline.empty()) {
            const int category = gf_typeCategory(model);
            if (category != g_categoryBuzjets && category != g_categoryLarge && category != g_categoryHeavy) {
                airline = "PVT";
            }
        }
        if (title.empty()) {
            lf_reportIncompleteSection(qel::format("{} {} misses title", folder, header));
            return {};
        }
        if (lf_isDontUseTitle(title)) return {};
        if (airline.empty()) {
            lf_reportIncompleteSection(qel::format("{} {} empty ", folder, header) + "icao_airline=");
            return {};
        }
        std::list<std::string> codes = lf_splitWords(airline);
        // unique removes neighbours alone, so the sort must come first: "KLM,AFR,KLM" becomes AFR,
        // KLM and gives two records.
        codes.sort();
        codes.unique();
        for (std::string& code : codes) lf_addAirlineLivery(context, std::move(code));
        // The per-code rules (a cut fourth letter, the PVT fixes) may change a code's place.
        context.result.sort();
        // A member of a local object is not moved by a plain return; the list would be copied.
        return std::move(context.result);
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), file.string()));
        throw;
    }
}

// Adds one record to the context, or none. The order of the steps counts: the fixes see the code
// as written, then a fourth letter X or C is cut, and the known-airline and duplicate tests work
// on what is left.
void lf_addAirlineLivery(SectionContext& context, std::string code)
{
    if (g_pvtFixes.contains(code) || g_govFixes.contains(code)) {
        lf_reportFix(qel::format("Fix: {} found in {} changed into {}", code, context.file, "PVT"));
        code = "PVT";
    }
    // "TRAX" becomes "TRA"; a fourth letter other than X or C stays.
    if (code.size() == 4 && (code[3] == 'X' || code[3] == 'C')) code.resize(3);
    if (code.empty() || !gf_isKnownAirline(code)) {
        lf_reportInvalidAirlineCode(code, context.file, context.header);
        return;
    }
    // TRA and TRAX, or two codes of the PVT fixes: the section gives the airline once.
    for (const LiveryData& given : context.result) {
        if (given.airline == code) return;
    }
    // Clears the id for the codes that follow as well. The codes come sorted, so in "ZZZ,KLM" the
    // KLM record is made first and keeps the registration.
    if (code == "ZZZ") context.atcId.clear();
    // "CARGO,RAMP" makes a freighter, "CARGO,GATE" does not.
    const bool cargo = gf_contains(context.parkingTypes, "CARGO") && !gf_contains(context.parkingTypes, "GATE");
    LiveryData record(context.priority, code, context.model, cargo, context.title, context.atcId, context.checkUnique);
    // An empty airline is how the constructor signals a title that is already taken.
    if (record.airline.empty()) {
        lf_reportIncompleteSection(
            qel::format("{} {} title \"{}\" already exists", context.folder, context.header, context.title));
        return;
    }
    context.result.push_back(std::move(record));
    // The section's further records carry the same title and would otherwise be refused as
    // repeats. The check stays on until one record has been accepted.
    context.checkUnique = false;
}

// The type comes from the path, so a file outside the two package layouts is given up before it is
// opened. A record with an empty airline means the section was refused, and it is left out.
std::list<LiveryData> lf_searchIvaoLiveriesInFile(int32_t priority, const std::filesystem::path& file)
{
    const std::string path = file.string();
    std::list<LiveryData> result;
    const std::string model = lf_ivaoModel(path);
    if (model.empty()) return result;
    const std::string folder = lf_folderText(path);
    std::vector<std::string> lines;
    if (!lf_readCfgLines(file, path, true, lines)) return result;
    lf_walkSections(lines, true, [&](std::vector<std::string>& section) {
        LiveryData record = lf_procesIvaoFltSimSection(priority, section, model, file, folder);
        if (!record.airline.empty()) result.push_back(std::move(record));
    });
    // The scan merges every file's list into the sorted catalogue.
    result.sort();
    return result;
}

// Differs from the ordinary reader in three ways: the airline comes from the title and not from
// icao_airline, the texture folder must exist, and one section gives one record. Refusals return a
// LiveryData with an empty airline.
LiveryData lf_procesIvaoFltSimSection(int32_t priority, std::vector<std::string>& section, const std::string& model,
                                      const std::filesystem::path& file, const std::string& folder)
{
    bool winglet = false;
    for (const char* name : {"IVAO_B738WLfa", "IVAO_B739WLfa", "IVAO_A320wCFM", "IVAO_A320wIAE", "IVAO_A319fIAEw"}) {
        // For these folders the title must begin with the type and a W, as in "B738W KLM".
        winglet = winglet || gf_contains(folder, name);
    }
    lf_dropTrailingLines(section);
    if (section.empty()) return {};
    const std::string header = section.front();
    std::string title;
    std::string parking;
    std::string atcId;
    std::string texture;
    for (const std::string& line : section) {
        if (title.empty() && lf_isTitleLine(line)) {
            std::string read;
            // Read into a separate text so that the untrimmed title is still there to compare and
            // log.
            lf_readTitle(line, read);
            title = gf_trim(read);
            if (title.size() < read.size()) gf_log(qel::format("removed spaces around title \"{}\" --> \"{}\"", read, title));
            continue;
        }
        if (!title.empty() && lf_isTitleLine(line)) {
            lf_reportIncompleteSection(qel::format("{} {} has more than one title key", folder, header));
            return {};
        }
        const KeyLine key = lf_parkingOrAtcIdLine(line, parking, atcId, title, folder, header, lf_checkIvaoAtcId);
        if (key == KeyLine::Repeated) return {};
        if (key == KeyLine::Taken) continue;
        // The first texture counts; later ones are ignored and not reported, unlike a second
        // title.
        if (texture.empty() && lf_readTexture(line, texture)) continue;
    }

    const std::filesystem::path textureFolder = std::filesystem::path(folder) / ("texture." + texture);
    std::error_code error;
    // With the error argument a failing file system call counts as a missing folder instead of
    // throwing.
    if (!std::filesystem::is_directory(textureFolder, error)) {
        lf_reportIncompleteSection(textureFolder.string() + " " + header + " does not exist");
        return {};
    }
    if (title.empty()) {
        lf_reportIncompleteSection(qel::format("{} {} misses title", folder, header));
        return {};
    }
    if (lf_isDontUseTitle(title)) return {};

    std::string airline = lf_ivaoTitleAirline(title, model, winglet);
    if (airline.empty()) {
        lf_reportIncompleteSection(folder + " " + header + " misses airlinecode in title");
        return {};
    }
    if (lf_isGenericLiveryCode(airline)) airline = "ZZZ";
    if (!gf_isKnownAirline(airline)) {
        lf_reportInvalidAirlineCode(airline, file.string(), header);
        return {};
    }
    if (airline == "ZZZ") atcId.clear();
    // Cargo is always false here. The parking types were read to detect a repeated key and do not
    // enter the record.
    LiveryData record(priority, airline, model, false, title, atcId, true);
    // The record is still returned, and its empty airline makes the caller drop it.
    if (record.airline.empty()) lf_reportIncompleteSection(folder + " " + header + " title already exists: " + title);
    return record;
}
