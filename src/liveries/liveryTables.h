#pragma once
// The lookup tables that matching consults, built from the sorted livery list: by airline and
// type, split into passenger and cargo liveries, and by type alone.
//
// Every title of the tables (and every title an AI aircraft, a creation request or the list of
// uncreatable titles holds) is a view into the title pool. The pool only grows and its strings
// never move, so emptying or rebuilding the tables (a switch of simulator) leaves no view
// dangling.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Hash and equality that let the tables be searched with a string_view without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TitleList = std::vector<std::string_view>;

struct CatalogueEntry {
    std::string_view title;  // into the title pool
    bool cargo = false;
};

// airline -> type -> liveries, in the order of the livery list. "ZZZ" generic, "PVT" private.
extern TextMap<TextMap<std::vector<CatalogueEntry>>> g_airlineTable;
// airline -> type -> titles of passenger (cargo) liveries; only non-empty lists and maps.
extern TextMap<TextMap<TitleList>> g_paxTable;
extern TextMap<TextMap<TitleList>> g_cargoTable;
// type -> titles of every airline; index 0 passenger, index 1 cargo.
extern std::array<TextMap<TitleList>, 2> g_modelTables;
// Types with liveries of the categories Light, Buzjets and Rotorcraft, ascending.
extern std::array<std::vector<std::string>, 3> g_categoryTypes;
// The g_categoryTypes list of category 0, 1 or 5; nullptr for the others.
std::vector<std::string>* gf_categoryTypeList(int32_t category);

// The pool's copy of a title, added when new. Start-up thread (the builders).
std::string_view gf_keepTitle(std::string_view title);

void lf_buildAirlineTable();
void lf_buildMatchTables();
void lf_buildModelTables();
void lf_reportGenericLiveries();
void lf_reportCategory(int32_t category);
// Logs the types twenty to a line; for categories 0, 1 and 5 also appends them to g_categoryTypes.
void lf_listCategoryTypes(const std::vector<std::string>& types, int32_t category);

// The catalogue's copy of a title that is installed now; empty when it is not.
std::string_view lf_findCatalogueTitle(std::string_view title);
bool gf_airlineHasModel(std::string_view airline, std::string_view type);
bool gf_modelHasLiveries(std::string_view type);
// The first three characters of every airline key.
std::vector<std::string> gf_liveryAirlines();

// "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"; another value raises std::out_of_range.
std::string_view gf_categoryName(int32_t category);

// Empties every livery table, the registration codes and the similar types (never the pool).
// Only while no matching can run and no aircraft of a run exists.
void lf_clearLiveryTables();
// A switch of simulator asks for the tables to be emptied and built anew; any thread. The
// next processing of liveries (on the restarted start-up thread, after the traffic run has
// ended) empties them first.
void gf_requestLiveryReset();
bool gf_liveryResetRequested();
// Clears a pending request and tells whether there was one (the processing of liveries).
bool lf_takeLiveryResetRequest();
