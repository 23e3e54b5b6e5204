/*
 * Loads code corrections from an XML file into three global containers. gf_readFixesFile parses
 * the whole document first, then passes it to one reader for type corrections and twice to a
 * shared reader for the two airline lists. Entries are checked against the reference data base,
 * which must therefore be loaded before. An entry that fails its check is logged and skipped, and
 * reading goes on.
 */
#include "refdata/fixes.h"

#include <pugixml.hpp>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/xml.h"
#include "refdata/dbase.h"

std::unordered_map<std::string, std::string> g_modelFixes;
std::set<std::string> g_pvtFixes;
std::set<std::string> g_govFixes;

const std::filesystem::path g_fixesPath = std::filesystem::path("input") / "fixes.xml";

namespace {

void lf_readTypeFixes(const pugi::xml_document& document)
{
    for (const pugi::xml_node fix : document.child("fixes").children("fix")) {
        const std::string wrong = gf_attribute(fix, "wrong");
        const std::string correct = gf_attribute(fix, "correct");
        if (!gf_isKnownType(correct)) {
            gf_logWarning(qel::format("wrong fix {}->{}, the latter is not a valid model", wrong, correct));
            continue;
        }
        // emplace leaves an existing key alone, so the first entry for a wrong code wins: after
        // A->B, a later A->C is logged and B stays.
        if (!g_modelFixes.emplace(wrong, correct).second)
            gf_logWarning(qel::format("wrong part of fix: {}, already exists, skipped", wrong));
    }
}

void lf_readAirlineFixes(const pugi::xml_document& document, const char* section, const char* kind,
                         std::set<std::string>& target)
{
    for (const pugi::xml_node fix : document.child(section).children("fix")) {
        const std::string wrong = gf_attribute(fix, "wrong");
        if (gf_isKnownAirline(wrong)) {
            gf_logWarning(qel::format("{} fix {} is an ICAO airline code? ", kind, wrong));
            continue;
        }
        if (!target.insert(wrong).second) gf_logWarning(qel::format("wrong: {}, already exists, skipped", wrong));
    }
}

}  // namespace

void gf_readFixes() { gf_readFixesFile(g_fixesPath); }

void gf_readFixesFile(const std::filesystem::path& path)
{
    pugi::xml_document document;
    // When loading fails, nothing has been stored yet. A missing section does not count as a
    // failure: pugixml returns an empty node for it, and the loop over its children runs zero
    // times.
    if (!document.load_file(path.c_str()))
        throw qel::UserErrorException(3, path.string() + " (or sections of it) not found?");
    lf_readTypeFixes(document);
    lf_readAirlineFixes(document, "PVT_fixes", "PVT", g_pvtFixes);
    lf_readAirlineFixes(document, "GOV_fixes", "GOV", g_govFixes);
    gf_log(qel::format("\"{}\" read", path.string()));
}
