// Reading the reference data base and answering its queries (see dbase.h for the file).
#include "refdata/dbase.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "core/errors.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/textFile.h"
#include "core/textFileStrings.h"
#include "core/xml.h"
#include "refdata/codeScramble.h"
#include "refdata/updater.h"
#include "refdata/wingspans.h"

// A relative path, so it depends on the working directory; the file lives only from the download
// to the end of the read.
const std::filesystem::path g_dbaseTempPath = std::filesystem::path("input") / "temp2.xml";

// Keyed by the plain registration, hyphens included where the data base has them.
std::unordered_map<std::string, DbRecord> g_dbRecords;
std::set<std::string> g_knownTypes;
std::set<std::string> g_highPerformanceTypes;
std::set<std::string> g_heavyTypes;
std::set<std::string> g_largeTypes;
std::set<std::string> g_buzjetTypes;
std::set<std::string> g_rotorcraftTypes;
std::set<std::string> g_cargoTypes;
std::set<std::string> g_knownAirlines;
std::set<std::string> g_cargoOperators;
std::set<std::string> g_simaddonAirports;
// Each group is sorted by plain type code.
std::vector<std::vector<std::string>> g_similarTypeGroups;
// Within a group the order is that of the names text: the first member is the name gf_publisherOf
// answers with, the others are further texts to look for.
std::vector<std::vector<std::string>> g_publisherGroups;
std::vector<ThirdPartyAirports> g_thirdPartyAirports2020;
std::vector<ThirdPartyAirports> g_thirdPartyAirports2024;

namespace {

using DecodeFunction = std::string (*)(const std::string&);

// Every item of every `attribute` list of the section's `element` children, duplicates dropped;
// UserErrorException 61 when there is none (also for a missing section or element).
std::set<std::string> lf_readListSection(const pugi::xml_document& document, const char* section, const char* element,
                                         const char* attribute)
{
    std::set<std::string> items;
    for (const pugi::xml_node node : document.child(section).children(element)) {
        for (std::string& item : gf_splitCommaList(gf_attribute(node, attribute))) items.insert(std::move(item));
    }
    // pugixml answers a missing section with a null node that has no children, so the loop runs
    // zero times and this test is what notices it.
    if (items.empty())
        throw qel::UserErrorException(61, qel::format("In an xml file section {} {} {} is empty ", section, element,
                                                      attribute));
    return items;
}

// Decodes after the list has been checked for being empty. The results are added to what target
// already holds, so reading a second file without gf_clearDbase merges the two lists.
void lf_readCodeList(const pugi::xml_document& document, const char* section, const char* element,
                     const char* attribute, DecodeFunction decode, std::set<std::string>& target)
{
    for (const std::string& stored : lf_readListSection(document, section, element, attribute))
        target.insert(decode(stored));
}

void lf_readTypeList(const pugi::xml_document& document, const char* section, const char* element,
                     std::set<std::string>& target)
{
    lf_readCodeList(document, section, element, "types", gf_decryptType, target);
}

void lf_readAirlineList(const pugi::xml_document& document, const char* section, std::set<std::string>& target)
{
    lf_readCodeList(document, section, "ICAO", "codes", gf_decryptAirline, target);
}

std::vector<std::string> lf_decodeTypeList(const std::string& list)
{
    std::vector<std::string> types;
    for (const std::string& stored : gf_splitCommaList(list)) types.push_back(gf_decryptType(stored));
    return types;
}

// Unlike the code lists, a missing section is no error here: it leaves no groups.
void lf_readSimilarTypes(const pugi::xml_document& document)
{
    for (const pugi::xml_node node : document.child("similar_types").children("similar")) {
        std::vector<std::string> group = lf_decodeTypeList(gf_attribute(node, "types"));
        std::sort(group.begin(), group.end());
        g_similarTypeGroups.push_back(std::move(group));
    }
}

// Sorting brings equal texts together so that unique can drop the repeats. It also fixes the order
// of the groups, and with it which publisher wins when a name fits several. The members inside a
// text are not reordered, because the first one is the publisher's name.
void lf_addPublisherGroups(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (const std::string& text : texts) g_publisherGroups.push_back(gf_splitCommaList(text));
}

// An exception while the names are collected or split is raised again as error 299 with the file's
// path; a missing section merely gives no groups.
void lf_readPublishers(const pugi::xml_document& document, const std::filesystem::path& path)
{
    try {
        std::vector<std::string> texts;
        for (const pugi::xml_node node : document.child("publishers").children("pub"))
            texts.push_back(gf_attribute(node, "names"));
        lf_addPublisherGroups(std::move(texts));
    } catch (const std::exception& error) {
        throw qel::SysErrorException(299, qel::format("exception {} in reading publishers from \"{}\"", error.what(),
                                                      path.string()));
    }
}

// Needs g_knownTypes filled, since a type not found there is skipped with a warning. Spans are
// stored as half the wingspan in nautical miles.
void lf_readWingspans(const pugi::xml_document& document, const std::filesystem::path& path)
{
    try {
        bool accepted = false;
        for (const pugi::xml_node node : document.child("wingspans").children("wingspan")) {
            const std::string type = gf_decryptType(gf_attribute(node, "type"));
            if (!gf_isKnownType(type)) {
                gf_logWarning(qel::format("wingspan model {} is no valid model, skipped", type));
                continue;
            }
            double metres = gf_attributeAsDouble(node, "meters");
            // "nan", "1e999" or a negative span would spoil the category averages and the largest wingspan.
            if (!std::isfinite(metres) || metres < 0.0) {
                gf_logWarning(qel::format("wingspan of {} is no number, counted as 0", type));
                metres = 0.0;
            }
            // 35.8 m gives 17.9 / 1852, about 0.00967 nm.
            const double halfWingspanNm = metres * 0.5 / 1852.0;
            // emplace keeps the first span of a type that is listed twice.
            g_halfWingspans.emplace(type, halfWingspanNm);
            g_maxHalfWingspan = std::max(g_maxHalfWingspan, halfWingspanNm);
            accepted = true;
        }
        // The averages are taken once, after the last span, and not at all when no entry was
        // accepted.
        if (accepted) lf_averageWingspans();
    } catch (const std::exception& error) {
        throw qel::SysErrorException(288, qel::format("exception {} in reading wingspans from \"{}\"", error.what(),
                                                      path.string()));
    }
}

// One entry per element, in file order; a publisher listed twice gets two entries, and a missing
// section gives none without an error.
void lf_readThirdparties(const pugi::xml_document& document, const char* section, const char* element,
                         std::vector<ThirdPartyAirports>& target)
{
    for (const pugi::xml_node node : document.child(section).children(element))
        target.push_back({gf_attribute(node, "pub"), gf_splitCommaList(gf_attribute(node, "arpts"))});
}

std::string lf_decodeIfPresent(const std::string& stored, DecodeFunction decode)
{
    return stored.empty() ? std::string() : decode(stored);
}

// Replaces the records of an earlier read, where the type and airline sets are added to. An
// airline or operator code whose length is not 0, 3 or 6 makes gf_decryptAirline throw, and that
// ends the whole read.
void lf_readRegistrations(const pugi::xml_document& document)
{
    g_dbRecords.clear();
    for (const pugi::xml_node node : document.child("dbase").children("db")) {
        std::string key = gf_decryptRegcode(gf_attribute(node, "reg"));
        DbRecord record;
        record.airline = lf_decodeIfPresent(gf_attribute(node, "airl"), gf_decryptAirline);
        record.type = lf_decodeIfPresent(gf_attribute(node, "type"), gf_decryptType);
        // No test for an empty attribute is needed: gf_decryptAirline returns empty text
        // unchanged.
        record.operatorCode = gf_decryptAirline(gf_attribute(node, "opr"));
        record.cargo = gf_attributeAsBool(node, "cargo");
        // The first record of a registration stays. The key is copied, not moved, because the
        // warning still needs it.
        if (!g_dbRecords.emplace(key, std::move(record)).second)
            gf_logWarning(qel::format("regcode {} already exists", key));
    }
}

// Removes the data base file when reading leaves early: a broken download is never taken up
// again as fresh data (the next start downloads anew in any case).
class TempFileGuard {
public:
    explicit TempFileGuard(const std::filesystem::path& path) : m_path(path) {}
    ~TempFileGuard()
    {
        if (m_armed) {
            // The overload with an error code does not throw on a file system error; the
            // destructor may be running while another exception is already on its way.
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    void release() { m_armed = false; }

private:
    // A reference, not a copy: the path given to the constructor must outlive the guard.
    const std::filesystem::path& m_path;
    bool m_armed = true;
};

}  // namespace

// Downloads to the temporary path and reads from there; a failed download raises error 23 before
// any global is touched.
bool gf_readDbase()
{
    if (!gf_downloadDbase(g_dbaseTempPath))
        throw qel::SysErrorException(23, "data base could not be read from on-line?");
    return gf_readDbaseFile(g_dbaseTempPath);
}

// Fills the globals section by section and uses the file up: the guard deletes it when an
// exception leaves early, the last lines remove it after success. What was read before an
// exception stays in the globals, so gf_clearDbase is needed before trying again with clean sets.
bool gf_readDbaseFile(const std::filesystem::path& path)
{
    TempFileGuard guard(path);
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = document.load_file(path.c_str());
    if (!loaded)
        throw qel::UserErrorException(60, qel::format("\"{}\" not read because of {}", path.string(),
                                                      loaded.description()));

    // The known types come first because lf_readWingspans checks its types against them.
    lf_readTypeList(document, "aircrafts", "aircraft", g_knownTypes);
    lf_readTypeList(document, "high_performance", "hpf", g_highPerformanceTypes);
    lf_readTypeList(document, "heavy", "hvy", g_heavyTypes);
    lf_readTypeList(document, "large", "lar", g_largeTypes);
    lf_readTypeList(document, "buzjet", "bzj", g_buzjetTypes);
    lf_readTypeList(document, "rotorcraft", "rot", g_rotorcraftTypes);
    lf_readTypeList(document, "cargo_types", "cargo_type", g_cargoTypes);
    lf_readSimilarTypes(document);
    lf_readAirlineList(document, "ICAO_airlines", g_knownAirlines);
    lf_readAirlineList(document, "cargo_operators", g_cargoOperators);
    lf_readPublishers(document, path);
    lf_readWingspans(document, path);
    // Airport codes are stored plain, so they go in without a decode step, but an empty section is
    // still error 61.
    for (const std::string& airport : lf_readListSection(document, "simaddons20", "simaddon20", "arpts"))
        g_simaddonAirports.insert(airport);
    lf_readThirdparties(document, "thirdparties20", "thirdpartie20", g_thirdPartyAirports2020);
    lf_readThirdparties(document, "thirdparties24", "thirdpartie24", g_thirdPartyAirports2024);
    lf_readRegistrations(document);
    gf_log(qel::format("{} dbase records read", g_dbRecords.size()));

    // Disarmed first, as the removal is now done openly by the next line and the guard must not
    // repeat it.
    guard.release();
    gf_removeIfExists(path);
    return true;
}

// Brings the globals filled by a read back to empty. The patterns built for gf_publisherOf need no
// reset: the next lookup sees that g_publisherGroups differs from their source and builds them
// anew.
void gf_clearDbase()
{
    g_dbRecords.clear();
    for (std::set<std::string>* set : {&g_knownTypes, &g_highPerformanceTypes, &g_heavyTypes, &g_largeTypes,
                                       &g_buzjetTypes, &g_rotorcraftTypes, &g_cargoTypes, &g_knownAirlines,
                                       &g_cargoOperators, &g_simaddonAirports})
        set->clear();
    g_similarTypeGroups.clear();
    g_publisherGroups.clear();
    g_thirdPartyAirports2020.clear();
    g_thirdPartyAirports2024.clear();
    g_halfWingspans.clear();
    g_maxHalfWingspan = 0.0;
    g_categoryHalfWingspans.fill(0.0);
}

// The order of the tests decides for a type on several lists: one that is both large and heavy
// counts as large, and a rotorcraft also listed as high performance stays a rotorcraft. A type on
// none of these lists, known or not, is light.
int gf_typeCategory(const std::string& type)
{
    if (type.empty()) return g_categoryLight;
    if (g_largeTypes.contains(type)) return g_categoryLarge;
    if (g_heavyTypes.contains(type)) return g_categoryHeavy;
    if (g_buzjetTypes.contains(type)) return g_categoryBuzjets;
    if (g_rotorcraftTypes.contains(type)) return g_categoryRotorcraft;
    if (g_highPerformanceTypes.contains(type)) return g_categoryHighPerf;
    return g_categoryLight;
}

bool gf_isKnownType(const std::string& type) { return !type.empty() && g_knownTypes.contains(type); }

bool gf_isKnownAirline(const std::string& code) { return !code.empty() && g_knownAirlines.contains(code); }

bool gf_containsChar(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The registration itself, then guesses at where a missing hyphen belongs: "DAIMA" gives "DAIMA",
// "DA-IMA" and "D-AIMA". Texts of up to 4 characters, those starting with N and those that already
// have a hyphen get no variants.
std::vector<std::string> gf_regcodeVariants(const std::string& reg)
{
    std::vector<std::string> variants{reg};
    if (reg.size() > 4 && reg.front() != 'N' && !gf_containsChar(reg, '-')) {
        variants.push_back(reg.substr(0, 2) + "-" + reg.substr(2));
        variants.push_back(reg.substr(0, 1) + "-" + reg.substr(1));
    }
    return variants;
}

// Exact key only, no hyphen variants. On a miss out keeps its earlier content, so callers must go
// by the result; on a hit it receives a copy.
bool gf_findDbRecord(std::optional<DbRecord>& out, const std::string& key)
{
    const auto found = g_dbRecords.find(key);
    if (found == g_dbRecords.end()) return false;
    out = found->second;
    return true;
}

std::optional<DbRecord> gf_findDbRecord(const std::string& key)
{
    std::optional<DbRecord> record;
    gf_findDbRecord(record, key);
    return record;
}

// Tries the registration as given, then with a hyphen put in, without building the list of
// variants. The pointer leads into g_dbRecords and is valid until the record is removed, as by
// gf_clearDbase or a new read; adding other records does not move it.
const DbRecord* gf_dbRecordOfReg(const std::string& reg)
{
    if (reg.empty() || g_dbRecords.empty()) return nullptr;
    if (const auto found = g_dbRecords.find(reg); found != g_dbRecords.end()) return &found->second;
    // The variants of gf_regcodeVariants after the registration itself, in its order.
    if (reg.size() > 4 && reg.front() != 'N' && !gf_containsChar(reg, '-')) {
        // The hyphen after two characters is tried first, so "DA-IMA" wins over "D-AIMA" if both
        // are stored. This order must stay the same as in gf_regcodeVariants.
        for (const std::size_t at : {std::size_t{2}, std::size_t{1}}) {
            std::string variant = reg;
            variant.insert(at, 1, '-');
            if (const auto found = g_dbRecords.find(variant); found != g_dbRecords.end()) return &found->second;
        }
    }
    return nullptr;
}

// Empty text means either no record or a record without an airline; gf_dbRecordOfReg tells the two
// apart.
std::string gf_airlineOfReg(const std::string& reg)
{
    const DbRecord* record = gf_dbRecordOfReg(reg);
    return record ? record->airline : std::string();
}

std::string gf_typeOfReg(const std::string& reg)
{
    const DbRecord* record = gf_dbRecordOfReg(reg);
    return record ? record->type : std::string();
}

std::string gf_operatorOfReg(const std::string& reg)
{
    const DbRecord* record = gf_dbRecordOfReg(reg);
    return record ? record->operatorCode : std::string();
}

// The pattern is used as an expression, not as plain text: "a.c" is found in "xABCx". An invalid
// expression counts as not found. As "." stops at line breaks, a text with one can fail to match
// although it holds the pattern.
bool lf_containsNoCase(const std::string& text, const std::string& pattern)
{
    try {
        const std::regex expression(".*" + pattern + ".*", std::regex::ECMAScript | std::regex::icase);
        return std::regex_match(text, expression);
    } catch (const std::exception&) {
        return false;
    }
}

// Folds A to Z only, independent of the locale; other bytes must be equal. An empty plain text is
// found in every text except an empty one.
bool lf_containsPlainNoCase(const std::string& text, const std::string& plain)
{
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), plain.begin(), plain.end(),
                       [&](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

namespace {

// ".*" + member + ".*" matches exactly the texts that hold the member ignoring ASCII case when the
// member holds no expression character and the text no line terminator ("." stops at those).
bool lf_isPlainPattern(const std::string& pattern)
{
    return pattern.find_first_of("^$\\.*+?()[]{}|") == std::string::npos;
}

bool lf_hasLineTerminator(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// One member of a publisher group, its expression built once.
struct PublisherPattern {
    std::string member;
    bool plain = false;
    std::optional<std::regex> expression;  // empty for a plain member and for an invalid expression
};

// The patterns of the publisher groups, built anew when the groups change (a data base read), kept
// beside the groups they were built from. The lookups of the airports scan's tasks run one at a time,
// but other threads may ask too: the mutex keeps the rebuild and the matching apart.
struct PublisherPatterns {
    std::mutex mutex;
    // A full copy, compared by value, so any change to the groups is noticed without the reader of
    // the data base having to report it.
    std::vector<std::vector<std::string>> source;
    std::vector<std::vector<PublisherPattern>> groups;
    bool built = false;
};

PublisherPatterns g_publisherPatterns;

// Call with the mutex held. Empty members are kept, without an expression, so that the first
// pattern of a group is still the first member of its names text.
void lf_buildPublisherPatterns(PublisherPatterns& patterns)
{
    patterns.groups.clear();
    for (const std::vector<std::string>& group : g_publisherGroups) {
        std::vector<PublisherPattern>& built = patterns.groups.emplace_back();
        for (const std::string& member : group) {
            PublisherPattern pattern{member, lf_isPlainPattern(member), std::nullopt};
            // An empty member (two adjacent commas in a names text) would match every name.
            if (!member.empty()) {
                try {
                    // Plain members get an expression too: gf_publisherOf uses it when the name
                    // holds a line break. Building expressions is slow compared with matching,
                    // which is why they are kept between lookups.
                    pattern.expression.emplace(".*" + member + ".*", std::regex::ECMAScript | std::regex::icase);
                } catch (const std::exception&) {
                    // Not a valid expression: only the plain text test can match it.
                }
            }
            built.push_back(std::move(pattern));
        }
    }
    // Recorded last: if building throws midway, the next lookup still finds a difference and
    // starts again.
    patterns.source = g_publisherGroups;
    patterns.built = true;
}

}  // namespace

// The first group with a matching member wins, and the answer is that group's first member,
// whichever one matched: with the group "Alpha,Beta", the name "my beta pack" gives "Alpha". A
// name no group fits gives "unknown".
std::string gf_publisherOf(const std::string& name)
{
    PublisherPatterns& patterns = g_publisherPatterns;
    const std::lock_guard<std::mutex> lock(patterns.mutex);
    if (!patterns.built || patterns.source != g_publisherGroups)
        lf_buildPublisherPatterns(patterns);
    const bool lineTerminator = lf_hasLineTerminator(name);
    for (const std::vector<PublisherPattern>& group : patterns.groups) {
        for (const PublisherPattern& pattern : group) {
            if (pattern.member.empty()) continue;
            // The exact text is tried first. It is the cheapest test, and the only one by which a
            // member that is no valid expression can match.
            if (name.find(pattern.member) != std::string::npos) return group.front().member;
            // The plain search stands in for the expression only where both give the same answer;
            // otherwise the expression decides, and a member without one does not match.
            const bool matches = (pattern.plain && !lineTerminator)
                                     ? lf_containsPlainNoCase(name, pattern.member)
                                     : pattern.expression && std::regex_match(name, *pattern.expression);
            if (matches) return group.front().member;
        }
    }
    return "unknown";
}

// True means that the item starts with the code, not that a number was found: when the conversion
// fails, a warning is logged and number keeps the caller's value, so set it beforehand. For the
// code "EDDF" the item "EDDF12" hands "12" to gf_stoi. An empty code fits every item.
bool lf_parsePrefixedInt(const std::string& publisher, const std::string& icao, const std::string& item, int& number)
{
    if (!item.starts_with(icao)) return false;
    // The number follows the code itself, whatever its length (not a fixed fifth character).
    try {
        number = gf_stoi(item.substr(icao.size()));
    } catch (const std::exception& error) {
        gf_logWarning(qel::format("{} {} {} {}", publisher, icao, item, error.what()));
    }
    return true;
}
