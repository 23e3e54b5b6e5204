/*
 * Reads single lines of an aircraft.cfg, checks the section numbers of a file, finds the aircraft
 * type of its liveries and filters the finished catalogue by priority. The line readers build on
 * lf_keyLineValue, most of them through lf_unquotedValue, and hand back a bool or an empty text
 * when a line is not theirs. A type comes from the designator line, else from the base container,
 * or from the folder name for IVAO files; all three ways end in lf_checkedModel, which tests,
 * replaces or reports it. The line readers keep no state, while lf_removeLowPriorityLiveries
 * changes the shared g_liveries and needs the complete list.
 */
#include "liveries/aircraftCfg.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <regex>
#include <stdexcept>
#include <utility>

#include "core/format.h"
#include "core/log.h"
#include "core/textFileStrings.h"
#include "liveries/liveryData.h"
#include "liveries/scanReports.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

// A folder name not listed here yields no type, and lf_modelWithoutDesignator then goes on to the
// next base_container line.
const std::unordered_map<std::string, std::string> g_stockModelTypes = {
    {"Asobo_FlightDesignCT", "FDCT"},
    {"Asobo_Longitude", "C700"},
    {"Asobo_VL3", "VL3"},
    {"Asobo_Savage_Cub", "SAVG"},
    {"Asobo_Savage_ShockUltra", "SAVG"},
    {"Asobo_XCub", "CC19"},
    {"Asobo_Pitts", "PTS2"},
    {"Asobo_SR22", "SR22"},
    {"Asobo_Icon", "A5"},
    {"Asobo_TBM930", "TBM9"},
    {"Asobo_KingAir350", "B350"},
    {"Asobo_E330", "E300"},
    {"Asobo_DV20", "DV20"},
    {"Asobo_DR400", "DR40"},
    {"Asobo_DA62", "DA62"},
    {"Asobo_DA40_TDI", "DA40"},
    {"Asobo_DA40_NG", "DA40"},
    {"Asobo_Cap10C", "CP10"},
    {"Asobo_CJ4", "C25C"},
    {"Asobo_C152", "C152"},
    {"Asobo_C152_Aerobat", "C152"},
    {"Asobo_C172sp_AS1000", "C172"},
    {"Asobo_C172sp_classic", "C172"},
    {"Asobo_Bonanza_G36", "BE36"},
    {"Asobo_Baron_G58", "B58T"},
    {"Asobo_B747_8i", "B748"},
    {"Asobo_B787_10", "B78X"},
    {"Asobo_208B_GRAND_CARAVAN_EX", "C208"},
    {"Asobo_A320_NEO", "A20N"},
    {"FlyByWire_A320_NEO", "A20N"},
};

namespace {

// The two aircraft packages whose flyable aircraft have no type line and are not reported.
constexpr std::string_view g_unreportedPackages[] = {"pmdg-aircraft-7", "fnx-aircraft-3"};

// \s of the patterns: the C locale's white space.
bool lf_isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// Changes A to Z alone, whatever the locale, so the bytes of accented UTF-8 letters stay as they
// are.
char lf_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns line.size() when nothing but white space is left, so callers compare with the size
// before they read line[i].
size_t lf_skipSpace(std::string_view line, size_t i)
{
    while (i < line.size() && lf_isSpace(line[i])) ++i;
    return i;
}

// `word` (lower case) at position i of the line, ignoring case.
bool lf_matchesAt(std::string_view line, size_t i, std::string_view word)
{
    // Needs i <= line.size(), or the unsigned subtraction would wrap. The callers meet this
    // because i comes from lf_skipSpace.
    if (line.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (lf_lower(line[i + k]) != word[k]) return false;
    }
    return true;
}

// The rest of the line from i is white space.
bool lf_onlySpaceFrom(std::string_view line, size_t i) { return lf_skipSpace(line, i) == line.size(); }

// The unquoted value of a key line; empty when the line is none.
std::string lf_unquotedValue(std::string_view line, std::string_view key)
{
    // Another key's line and a key line with "" both come back empty. Readers that must tell them
    // apart, such as lf_readTitle, ask lf_keyLineValue first.
    const std::string_view value = lf_keyLineValue(line, key);
    if (value.empty()) return {};
    return gf_quotedText(value);
}

// Known type, else its model fix (reported), else reported as invalid: the type or empty.
std::string lf_checkedModel(const std::string& model, const std::string& path)
{
    // A type that is already known is not looked up in the fixes, and a replacement is returned
    // without a second test, so the fix table has to hold types that are valid themselves.
    if (gf_isKnownType(model)) return model;
    if (const auto fix = g_modelFixes.find(model); fix != g_modelFixes.end()) {
        lf_reportFix(qel::format("Fix: {} found in {} changed into {}", model, path, fix->second));
        return fix->second;
    }
    lf_reportInvalidAircraftCode(model, path);
    return {};
}

// The IVAO packages' paths, with either separator (the simulator's are backslashes).
const std::regex& lf_ivaoPattern(int which)
{
    // Static, so the two expressions are compiled once, on the first call, and not again for each
    // file.
    static const std::regex patterns[] = {
        std::regex(R"(.+[\\/]IVAO_MTL[\\/]SimObjects[\\/]Airplanes[\\/]IVAO_(\w+)[\\/]aircraft.cfg$)",
                   std::regex::ECMAScript | std::regex::icase),
        std::regex(R"(.+[\\/]ivao_x-csl[\\/]SimObjects[\\/]Airplanes[\\/]IVAO_(\w+)[\\/]aircraft.cfg$)",
                   std::regex::ECMAScript | std::regex::icase),
    };
    return patterns[which];
}

}  // namespace

std::string gf_keyLinePattern(std::string_view key)
{
    // The key goes into the expression as it is, so a key with special characters would act as a
    // pattern. The final \S keeps trailing blanks out of the value and refuses an empty one.
    return qel::format("\\s*({})\\s*=\\s*(.*\\S)\\s*", key);
}

std::string lf_upperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Walks blanks, key, blanks, '=' and blanks, then trims the end: from '  Title = "KLM" ' it
// returns '"KLM"', quotes included. The result points into the caller's line and is valid no
// longer than that text.
std::string_view lf_keyLineValue(std::string_view line, std::string_view key)
{
    size_t i = lf_skipSpace(line, 0);
    if (!lf_matchesAt(line, i, key)) return {};
    i = lf_skipSpace(line, i + key.size());
    // Refuses longer keys that begin alike: for the key "title", the line "title_x = 1" has '_'
    // here.
    if (i >= line.size() || line[i] != '=') return {};
    i = lf_skipSpace(line, i + 1);
    size_t end = line.size();
    while (end > i && lf_isSpace(line[end - 1])) --end;
    const std::string_view value = line.substr(i, end - i);
    // '.' of the pattern takes no line end: a CR or LF inside the value makes no key line.
    if (value.find_first_of("\r\n") != std::string_view::npos) return {};
    return value;
}

// " [FLTSIM.12] " gives "12". A header that has no digits, or text after the bracket, falls
// through to the second test and gives "10000", which makes lf_checkFltsimNumbers refuse the file
// instead of overlooking the section.
std::string lf_fltsimNumber(std::string_view line)
{
    if (line.starts_with("//")) return {};
    size_t i = lf_skipSpace(line, 0);
    if (lf_matchesAt(line, i, "[fltsim.")) {
        // 8 is the length of "[fltsim.".
        const size_t digits = i + 8;
        size_t end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        if (end > digits && end < line.size() && line[end] == ']' && lf_onlySpaceFrom(line, end + 1)) {
            return std::string(line.substr(digits, end - digits));
        }
    }
    if (line.find("[fltsim.") != std::string_view::npos || line.find("[FLTSIM.") != std::string_view::npos) {
        return std::to_string(g_fltsimWithoutNumber);
    }
    return {};
}

bool lf_readTitle(std::string_view line, std::string& title)
{
    // The line title = "" counts as a title line but leaves title as it was, so a section reader
    // can still take a later one.
    if (lf_keyLineValue(line, "title").empty()) return false;
    std::string value = lf_unquotedValue(line, "title");
    if (!value.empty()) title = std::move(value);
    return true;
}

bool lf_readTexture(std::string_view line, std::string& texture)
{
    std::string value = lf_unquotedValue(line, "texture");
    if (value.empty()) return false;
    texture = std::move(value);
    return true;
}

bool lf_readAtcId(std::string_view line, std::string& atcId)
{
    std::string value = lf_unquotedValue(line, "atc_id");
    // Shorter values are treated as if the line were no atc_id line: "N123" is passed over,
    // "PH-BXA" is stored.
    if (value.size() < 5) return false;
    atcId = std::move(value);
    return true;
}

bool lf_readIcaoAirline(std::string_view line, std::string& airline)
{
    // A key with nothing after '=' is no airline line, while one with "" is and gives ZZZ. The
    // section reader treats a missing airline differently from ZZZ.
    if (lf_keyLineValue(line, "icao_airline").empty()) return false;
    const std::string value = lf_unquotedValue(line, "icao_airline");
    airline = value.empty() || value == "ZZZZecorder" ? std::string("ZZZ") : lf_upperCase(value);
    return true;
}

bool lf_readAtcParkingTypes(std::string_view line, std::string& types)
{
    std::string value = lf_unquotedValue(line, "atc_parking_types");
    if (value.empty()) return false;
    types = std::move(value);
    return true;
}

std::string lf_readIcaoTypeDesignator(std::string_view line)
{
    const std::string value = lf_unquotedValue(line, "icao_type_designator");
    // The cut comes after unquoting, so the quotes do not use up any of the four characters.
    return lf_upperCase(std::string_view(value).substr(0, 4));
}

std::string lf_baseContainerModel(std::string_view line)
{
    if (lf_keyLineValue(line, "base_container").empty()) return {};
    const std::string value = lf_unquotedValue(line, "base_container");
    // The first three characters (usually "..\") are dropped unseen; a shorter value ends the file.
    if (value.size() < 3) {
        throw std::out_of_range(qel::format("base_container value \"{}\" is shorter than 3 characters", value));
    }
    // "..\Asobo_A320_NEO" loses "..\" and is found as A20N.
    const auto stock = g_stockModelTypes.find(value.substr(3));
    return stock == g_stockModelTypes.end() ? std::string() : lf_upperCase(stock->second);
}

// A plain search in the whole line, not a key match, so the text also counts behind a comment
// sign.
bool lf_isAtcIdLine(std::string_view line) { return line.find("atc_id=") != std::string_view::npos; }
bool lf_isAtcParkingTypesLine(std::string_view line)
{
    return line.find("atc_parking_types") != std::string_view::npos;
}

bool lf_isGenericLiveryCode(std::string_view airline)
{
    // Compares the whole value: a list such as "BOE,KLM" is not generic.
    return airline == "BOE" || airline == "AIB" || airline == "EMB" || airline == "BBA" || airline == "AED";
}

// Sorts the numbers and compares them with 0, 1, 2 and so on, so the order in the file is free: 0,
// 2, 1 passes, while 0, 1, 1 and 0, 2 fail. A header without a number counts as 10000, sorts
// towards the end and breaks the row.
bool lf_checkFltsimNumbers(const std::vector<std::string>& lines, const std::string& path)
{
    std::vector<int32_t> numbers;
    for (const std::string& line : lines) {
        const std::string text = lf_fltsimNumber(line);
        if (text.empty()) continue;
        int32_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The text is all digits, so this catches a number too large for int32.
        if (error != std::errc() || end != text.data() + text.size()) {
            gf_logWarning(qel::format("fltsim num {} incorrect", line));
            return false;
        }
        numbers.push_back(number);
    }
    if (numbers.empty()) {
        lf_reportNoFltsimSection(path);
        return true;
    }
    std::sort(numbers.begin(), numbers.end());
    int32_t expected = 0;
    for (const int32_t number : numbers) {
        if (number != expected) {
            lf_reportInvalidCfgFile(path + " contains " +
                                    (number == g_fltsimWithoutNumber
                                         ? std::string("a [fltsim.] section without a number")
                                         : qel::format("non-consecutive [fltsim.x] numbers at .x={}", number)));
            return false;
        }
        ++expected;
    }
    return true;
}

std::string lf_aircraftModel(const std::string& path, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string model = lf_readIcaoTypeDesignator(line);
        // The first designator decides, even when lf_checkedModel refuses it; base_container is
        // consulted when no line has one.
        if (!model.empty()) return lf_checkedModel(model, path);
    }
    return lf_modelWithoutDesignator(path, lines);
}

std::string lf_modelWithoutDesignator(const std::string& path, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string model = lf_baseContainerModel(line);
        if (!model.empty()) return lf_checkedModel(model, path);
    }
    for (const std::string_view package : g_unreportedPackages) {
        if (path.find(package) != std::string::npos) return {};
    }
    // Reached when neither key gave a type. The empty result makes the caller skip the whole file.
    lf_reportInvalidCfgFile("Line icao_type_designator= is missing in [General] section of " + path);
    return {};
}

std::string lf_ivaoModel(const std::string& path)
{
    std::smatch match;
    if (!std::regex_match(path, match, lf_ivaoPattern(0)) && !std::regex_match(path, match, lf_ivaoPattern(1))) {
        lf_reportInvalidAircraftCode("  ", path);
        return {};
    }
    // "IVAO_B738WLfa" is captured as "B738WLfa" and cut to "B738".
    return lf_checkedModel(match[1].str().substr(0, 4), path);
}

void lf_removeLowPriorityLiveries()
{
    // The smallest priority of each airline and type first, then one pass: the same records go as
    // when each record looked for a better one of its kind.
    std::map<std::pair<std::string, std::string>, int32_t> best;  // copies: records go below
    for (const LiveryData& livery : g_liveries) {
        auto [entry, added] = best.try_emplace({livery.airline, livery.model}, livery.priority);
        if (!added) entry->second = std::min(entry->second, livery.priority);
    }
    for (auto it = g_liveries.begin(); it != g_liveries.end();) {
        // Equal priorities all stay: of the priorities 1, 1 and 2 for one airline and type, the
        // record with 2 goes. The first pass entered each pair, so at() finds it.
        if (it->priority > best.at({it->airline, it->model})) {
            // The report line has to be built before erase, which destroys the record's texts.
            g_reportSkippedOnPriority.push_back(
                qel::format("{} \"{}\"", qel::format("{:3} {:4}", it->airline, it->model), it->title));
            it = g_liveries.erase(it);
        } else {
            ++it;
        }
    }
}

std::list<std::string> lf_splitWords(std::string_view text)
{
    std::vector<std::string> items = gf_splitCommaList(text);
    return {std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())};
}
