/*
 * Turns the loaded livery list into lookup maps, answers queries on them and logs what is
 * installed. lf_buildAirlineTable has to run first, because the passenger, cargo and by-type
 * tables are derived from g_airlineTable; lf_reportCategory in turn reads the by-type tables and
 * fills g_categoryTypes through lf_listCategoryTypes. Each title is stored once in the pool and
 * the tables share views of it. The pool has a mutex and the reset request is atomic, but the
 * tables have no lock, so building and clearing them must not overlap with lookups.
 */
#include "liveries/liveryTables.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "liveries/liveryData.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"
#include "liveries/similarTypes.h"
#include "refdata/dbase.h"

TextMap<TextMap<std::vector<CatalogueEntry>>> g_airlineTable;
TextMap<TextMap<TitleList>> g_paxTable;
TextMap<TextMap<TitleList>> g_cargoTable;
std::array<TextMap<TitleList>, 2> g_modelTables;
std::array<std::vector<std::string>, 3> g_categoryTypes;

namespace {

// Every title the program has ever put into a table. Node-based: its strings never move, and it
// is never emptied, so a view handed out once stays valid for the process.
std::unordered_set<std::string, TextHash, std::equal_to<>> g_titlePool;
std::mutex g_titlePoolMutex;
// The titles of the current catalogue, for the lookups by title.
std::unordered_set<std::string_view> g_catalogueTitles;

// A flag, not a count: several requests before the next processing lead to one reset.
// lf_takeLiveryResetRequest reads and clears it in a single exchange, so a request that arrives
// just afterwards stays set for the next processing.
std::atomic<bool> g_liveryResetRequested{false};

constexpr std::size_t g_typesPerLine = 20;

// Working row of lf_buildModelTables. Its type is a view of a key in g_airlineTable, so that table
// must not change while rows exist; its title points into the pool.
struct ModelRecord {
    std::string_view type;
    std::string_view title;
    bool cargo;
};

}  // namespace

std::vector<std::string>* gf_categoryTypeList(int32_t category)
{
    // Category 5 uses index 2, so a category number must not index g_categoryTypes directly.
    switch (category) {
    case g_categoryLight: return &g_categoryTypes[0];
    case g_categoryBuzjets: return &g_categoryTypes[1];
    case g_categoryRotorcraft: return &g_categoryTypes[2];
    default: return nullptr;
    }
}

std::string_view gf_keepTitle(std::string_view title)
{
    // Search and insertion share one lock, so no other caller sees the set half changed. A short
    // string may keep its characters inside the string object, which is why the views need a
    // container that never moves its elements.
    std::lock_guard lock(g_titlePoolMutex);
    auto found = g_titlePool.find(title);
    if (found == g_titlePool.end()) found = g_titlePool.emplace(title).first;
    return *found;
}

// Adds to whatever g_airlineTable holds, so a second build without lf_clearLiveryTables in between
// would list every livery twice.
void lf_buildAirlineTable()
{
    // The list is sorted by airline and type, so each (airline, type) is one run of records; a run
    // met again (an unsorted list) is appended to, never replaced.
    for (const LiveryData& livery : g_liveries) {
        const std::string_view title = gf_keepTitle(livery.title);
        g_airlineTable[livery.airline][livery.model].push_back({title, livery.cargo});
        g_catalogueTitles.insert(title);
    }
    for (auto& [airline, types] : g_airlineTable) {
        for (auto& [type, entries] : types) entries.shrink_to_fit();
    }
}

// Needs empty passenger and cargo tables: emplace leaves an existing airline key as it is, so new
// lists for that airline would be dropped.
void lf_buildMatchTables()
{
    for (const auto& [airline, types] : g_airlineTable) {
        TextMap<TitleList> pax;
        TextMap<TitleList> cargo;
        for (const auto& [type, entries] : types) {
            TitleList paxTitles;
            TitleList cargoTitles;
            // Splits one type's entries but keeps their order. With two passenger entries and one
            // cargo entry, the type gets two titles in g_paxTable and one in g_cargoTable; with
            // cargo entries alone it does not appear under the airline in g_paxTable.
            for (const CatalogueEntry& entry : entries) (entry.cargo ? cargoTitles : paxTitles).push_back(entry.title);
            if (!paxTitles.empty()) pax.emplace(type, std::move(paxTitles));
            if (!cargoTitles.empty()) cargo.emplace(type, std::move(cargoTitles));
        }
        if (!pax.empty()) g_paxTable.emplace(airline, std::move(pax));
        if (!cargo.empty()) g_cargoTable.emplace(airline, std::move(cargo));
    }
}

void lf_buildModelTables()
{
    // Airlines in ascending order, so the titles of one type stand in a fixed order (airline, then
    // list order) and a pick with RANDOM off does not depend on hashing.
    std::vector<std::string_view> airlines;
    airlines.reserve(g_airlineTable.size());
    for (const auto& [airline, types] : g_airlineTable) airlines.push_back(airline);
    std::sort(airlines.begin(), airlines.end());

    std::vector<ModelRecord> records;
    records.reserve(15000);
    for (std::string_view airline : airlines) {
        for (const auto& [type, entries] : g_airlineTable.find(airline)->second) {
            for (const CatalogueEntry& entry : entries) records.push_back({type, entry.title, entry.cargo});
        }
    }
    // The sort must be stable: rows of equal type keep the airline order set up above. If airlines
    // AAA and BBB both have type T1, the titles of AAA stay ahead of those of BBB.
    std::stable_sort(records.begin(), records.end(),
                     [](const ModelRecord& a, const ModelRecord& b) { return a.type < b.type; });
    for (const ModelRecord& record : records) {
        auto& table = g_modelTables[record.cargo ? 1 : 0];
        auto found = table.find(record.type);
        // The key string is created only for a type not met before; the search itself works on the
        // view.
        if (found == table.end()) found = table.emplace(std::string(record.type), TitleList{}).first;
        found->second.push_back(record.title);
    }
    for (auto& table : g_modelTables) {
        for (auto& [type, titles] : table) titles.shrink_to_fit();
    }
}

void lf_listCategoryTypes(const std::vector<std::string>& types, int32_t category)
{
    std::vector<std::string>* list = gf_categoryTypeList(category);
    // 45 types give lines of 20, 20 and 5; an empty list logs nothing.
    for (std::size_t first = 0; first < types.size(); first += g_typesPerLine) {
        const std::size_t last = std::min(types.size(), first + g_typesPerLine);
        std::string line = "  ";
        for (std::size_t i = first; i < last; ++i) {
            if (i > first) line += ",";
            line += types[i];
        }
        gf_log(line);
    }
    // The list is null for categories without one and for the -1 that lf_reportGenericLiveries
    // passes, so those types are only logged. Elsewhere the types are appended, so reporting a
    // category twice without clearing would duplicate them.
    if (list) list->insert(list->end(), types.begin(), types.end());
}

void lf_reportGenericLiveries()
{
    auto generic = g_airlineTable.find("ZZZ");
    if (generic == g_airlineTable.end()) {
        gf_log("No generic liveries");
        return;
    }
    std::vector<std::string> types;
    for (const auto& [type, entries] : generic->second) types.push_back(type);
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    gf_log(qel::format("{} model{} have a generic livery", types.size(), lf_plural(types.size())));
    lf_listCategoryTypes(types, -1);
}

namespace {

struct CategorySwitch {
    int32_t category;
    CheckBoxParameter* parameter;
    const char* message;
};

// Each message has one placeholder, filled with the parameter's name. Buzjets, Large and Heavy
// have no entry, so lf_switchCategoryOff does nothing for them.
const CategorySwitch g_categorySwitches[] = {
    {g_categoryLight, &LIGHT_AIRCRAFT, "{} temporary switched off because you do not have light aircraft installed"},
    {g_categoryHighPerf, &HIGH_PERF_AIRCRAFT,
     "{} temporary switched off because you do not have High Perf aircraft installed"},
    {g_categoryRotorcraft, &HELICOPTERS, "{} temporary switched off because you do not have Helicopters installed"},
};

// The category is off for this run only: parameters.xml keeps the user's choice, so the
// category comes back by itself once liveries of it are installed.
void lf_switchCategoryOff(int32_t category)
{
    for (const CategorySwitch& entry : g_categorySwitches) {
        if (entry.category != category) continue;
        // exchange returns the former value, so the message appears only if the category was on.
        // The two calls below run in either case.
        if (entry.parameter->current.exchange(false)) {
            gf_log(qel::format(qel::runtime(entry.message), entry.parameter->name));
        }
        entry.parameter->showCheck();
        entry.parameter->enable(false);
    }
}

}  // namespace

// Counts titles but lists types. A category without any title is switched off and leaves its
// g_categoryTypes list untouched. The by-type tables must be complete by now, or an installed
// category would be taken for a missing one.
void lf_reportCategory(int32_t category)
{
    std::size_t paxTitles = 0;
    std::size_t cargoTitles = 0;
    std::vector<std::string> types;
    for (std::size_t index = 0; index < g_modelTables.size(); ++index) {
        for (const auto& [type, titles] : g_modelTables[index]) {
            if (gf_typeCategory(type) != category) continue;
            (index == 0 ? paxTitles : cargoTitles) += titles.size();
            types.push_back(type);
        }
    }
    const std::string_view name = gf_categoryName(category);
    if (paxTitles == 0 && cargoTitles == 0) {
        gf_log(qel::format("Category {}: No livery found", name));
        lf_switchCategoryOff(category);
        return;
    }
    std::string line = qel::format("Category {}: {} pax liverie{}", name, paxTitles, lf_plural(paxTitles));
    if (cargoTitles > 0) line += qel::format(" and {} cargo liverie{}", cargoTitles, cargoTitles > 1 ? "s" : "");
    gf_log(line);
    // A type with both passenger and cargo liveries was added once from each table. unique removes
    // only neighbouring duplicates, so the sort has to come first.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    lf_listCategoryTypes(types, category);
}

std::string_view lf_findCatalogueTitle(std::string_view title)
{
    auto found = g_catalogueTitles.find(title);
    // Returns the stored view, not the argument, so the result stays valid after the caller's own
    // string is gone.
    return found == g_catalogueTitles.end() ? std::string_view{} : *found;
}

bool gf_airlineHasModel(std::string_view airline, std::string_view type)
{
    // Asks g_airlineTable, so a cargo livery alone is enough for true.
    auto found = g_airlineTable.find(airline);
    return found != g_airlineTable.end() && found->second.find(type) != found->second.end();
}

bool gf_modelHasLiveries(std::string_view type)
{
    return g_modelTables[0].find(type) != g_modelTables[0].end() || g_modelTables[1].find(type) != g_modelTables[1].end();
}

std::vector<std::string> gf_liveryAirlines()
{
    std::vector<std::string> airlines;
    airlines.reserve(g_airlineTable.size());
    // The order is that of the hash map, and two keys with the same first three characters give
    // the same text twice. A shorter key is returned whole.
    for (const auto& [airline, types] : g_airlineTable) airlines.push_back(airline.substr(0, 3));
    return airlines;
}

std::string_view gf_categoryName(int32_t category)
{
    static constexpr std::string_view names[] = {"Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
    // Both ends are tested before the value is used as an index: -1 and 6 raise the exception, 0
    // to 5 pass.
    if (category < 0 || category >= static_cast<int32_t>(std::size(names))) {
        throw std::out_of_range(qel::format("category {} out of range", category));
    }
    return names[category];
}

// Matching holds references to the title lists while it picks from them, and clearing the maps
// destroys those lists. Titles already handed out survive, because they refer to the pool.
void lf_clearLiveryTables()
{
    g_paxTable.clear();
    g_cargoTable.clear();
    for (auto& table : g_modelTables) table.clear();
    for (auto& list : g_categoryTypes) list.clear();
    lf_clearRegcodes();
    lf_clearSimilarModels();
    g_catalogueTitles.clear();
    g_airlineTable.clear();
}

void gf_requestLiveryReset() { g_liveryResetRequested = true; }

bool gf_liveryResetRequested() { return g_liveryResetRequested; }

// The processing takes the request over (see processing.cpp).
bool lf_takeLiveryResetRequest() { return g_liveryResetRequested.exchange(false); }
