#include "liveries/liveryData.h"

#include <pugixml.hpp>

#include <exception>
#include <utility>

#include "core/errors.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/meta.h"
#include "core/xml.h"

std::list<LiveryData> g_liveries;
std::set<std::string> g_liveryTitleSet;
std::mutex g_liveryTitleMutex;

LiveryData::LiveryData(int32_t priority, std::string airline, std::string model, bool cargo, std::string title,
                       std::string atcId, bool checkUnique)
{
    if (checkUnique) {
        std::lock_guard lock(g_liveryTitleMutex);
        if (!g_liveryTitleSet.insert(title).second) return;  // claimed by another section: empty record
    }
    this->airline = std::move(airline);
    this->model = std::move(model);
    this->title = std::move(title);
    this->atcId = std::move(atcId);
    this->priority = priority;
    this->cargo = cargo;
}

bool operator==(const LiveryData& a, const LiveryData& b)
{
    return a.title == b.title && a.airline == b.airline && a.model == b.model && a.atcId == b.atcId &&
           a.cargo == b.cargo;
}

// std::string compares through char_traits<char>, which orders bytes as unsigned characters.
bool operator<(const LiveryData& a, const LiveryData& b)
{
    if (int c = a.airline.compare(b.airline); c != 0) return c < 0;
    if (int c = a.model.compare(b.model); c != 0) return c < 0;
    if (int c = a.atcId.compare(b.atcId); c != 0) return c < 0;
    return a.title < b.title;
}

void lf_writeLiveriesScanned()
{
    if (g_liveries.empty()) return;  // the file keeps what an earlier scan found
    pugi::xml_document document;
    gf_writeMetaInfo(document);  // a missing item only makes the next reader warn
    pugi::xml_node liveries = document.append_child("liveries");
    for (const LiveryData& livery : g_liveries) {
        pugi::xml_node liv = liveries.append_child("liv");
        liv.append_attribute("airl").set_value(livery.airline.c_str());
        liv.append_attribute("type").set_value(livery.model.c_str());
        if (livery.cargo) liv.append_attribute("cargo").set_value("true");
        liv.append_attribute("title").set_value(livery.title.c_str());
        liv.append_attribute("atcid").set_value(livery.atcId.c_str());
    }
    gf_saveXml(document, g_liveriesScannedPath);
    gf_log(qel::format("{} liveries in {}", g_liveries.size(), g_liveriesScannedPath.string()));
}

void lf_readLiveriesScanned()
{
    g_liveries.clear();
    const std::string path = g_liveriesScannedPath.string();
    pugi::xml_document document;
    if (!document.load_file(g_liveriesScannedPath.c_str())) throw gf_userError(userErrors::liveryCacheNotFound, path);

    // A meta block that cannot even be checked means a file we cannot trust: the same error as an
    // unreadable one, rather than an empty list that would switch categories off.
    try {
        gf_checkMetaInfo(document);
    } catch (const std::exception& e) {
        gf_log(*e.what() != '\0' ? e.what() : "No error");
        throw gf_userError(userErrors::liveryCacheNotFound, path);
    }

    pugi::xml_node liveries = document.child("liveries");
    if (!liveries) throw gf_userError(userErrors::liveryCacheWithoutSection, path);
    std::size_t position = 0;
    for (pugi::xml_node liv = liveries.child("liv"); liv; liv = liv.next_sibling("liv")) {
        ++position;
        std::string title = gf_attribute(liv, "title");
        if (title.empty()) {
            // The simulator creates nothing by an empty title, and in the tables it would read as
            // "no livery" whenever it is picked among good ones.
            gf_logWarning(qel::format("livery {} in {} has no title, skipped", position, path));
            continue;
        }
        g_liveries.emplace_back(0, gf_attribute(liv, "airl"), gf_attribute(liv, "type"),
                                gf_attributeAsBool(liv, "cargo"), std::move(title), gf_attribute(liv, "atcid"),
                                false);
    }
    if (g_liveries.empty()) throw gf_userError(userErrors::liveryCacheEmpty, path);

    // The table builder relies on the order the scan wrote; a file edited by hand or cut short
    // must not lose liveries there, so the list is put into that order again. Records that the
    // order does not tell apart but the cargo flag does are grouped by it, so that every repeat
    // stands beside its first and goes.
    g_liveries.sort([](const LiveryData& a, const LiveryData& b) { return a < b || (!(b < a) && a.cargo < b.cargo); });
    g_liveries.unique();
    gf_log(qel::format("No scan done, {} liveries read from {}", g_liveries.size(), path));
}
