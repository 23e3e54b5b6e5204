/*
 * Gives an aircraft a livery title by trying ever looser steps until one fits: registration (1),
 * airline and type (2), airline and similar type (3), generic livery (4), type of any airline (5)
 * and similar type of any airline (6). MATCHING_DEPTH limits how far the search goes, and the
 * small categories are allowed further than the others. An empty liveryTitle means "no match"
 * throughout, and the helpers leave it empty when they fail. gf_matchLivery counts its matches per
 * step for gf_logMatchingSummary; gf_matchParkedLivery uses the same steps without counting.
 */
#include "liveries/matching.h"

#include "core/format.h"
#include "core/log.h"
#include "core/random.h"
#include "core/settings.h"
#include "liveries/liveryTables.h"
#include "liveries/regcodes.h"
#include "liveries/similarTypes.h"
#include "refdata/dbase.h"

// Index 0 holds step 1. The counters are independent of each other and guard no other data, so
// relaxed atomic access is enough.
std::array<std::atomic<int32_t>, 6> g_matchesAtStep{};
// Both hooks are optional and tested before each call: without them no title counts as uncreatable
// and the summary lists no failures.
LiveryMatchHooks g_liveryMatchHooks;

namespace {

constexpr int32_t g_specialTitleTests = 5;  // the first pick and up to four redraws
constexpr std::string_view g_genericAirline = "ZZZ";
constexpr std::string_view g_privateAirline = "PVT";
constexpr std::string_view g_summaryTitle = "live traffic livery matching summary";
constexpr int64_t g_summaryWidth = 100;

// Decides two things in lf_matchBeyondRegcode: whether a generic livery is allowed below level 4,
// and whether steps 5 and 6 are tried at all.
bool lf_isSmallCategory(int32_t category)
{
    return category == g_categoryLight || category == g_categoryBuzjets || category == g_categoryRotorcraft;
}

bool lf_isUncreatable(std::string_view title)
{
    return g_liveryMatchHooks.titleIsUncreatable && g_liveryMatchHooks.titleIsUncreatable(title);
}

}  // namespace

// A random candidate that is not special; special titles are meant for their registration only.
void lf_pickLivery(LiveryAircraft& aircraft, const TitleList& candidates)
{
    if (candidates.empty()) {  // the tables store no empty list; a caller's own list may be one
        aircraft.liveryTitle = {};
        return;
    }
    aircraft.liveryTitle = candidates[gf_randomIndex(candidates.size())];
    if (g_specialTitles.empty()) return;
    // Draws one to four are repeated when they hit a special title; after a fifth hit the ordinary
    // titles are filtered out and one of them is drawn. This bounds the loop even if nearly all
    // candidates are special, and spares the filtering in the common case.
    for (int32_t tested = 1; gf_isSpecialTitle(aircraft.liveryTitle); ++tested) {
        if (tested == g_specialTitleTests) {
            TitleList ordinary;
            for (std::string_view title : candidates) {
                if (!gf_isSpecialTitle(title)) ordinary.push_back(title);
            }
            // If every candidate is special the title ends up empty, which the callers treat as a
            // miss and go on to the next possibility.
            aircraft.liveryTitle = ordinary.empty() ? std::string_view{} : ordinary[gf_randomIndex(ordinary.size())];
            return;
        }
        aircraft.liveryTitle = candidates[gf_randomIndex(candidates.size())];
    }
}

bool lf_matchByRegcode(LiveryAircraft& aircraft)
{
    if (aircraft.registration.empty()) return false;
    // The variants are tried in the order given and the first hit wins. The title is taken
    // directly, without lf_pickLivery, so a special title can be assigned here. A miss leaves
    // liveryTitle unchanged.
    for (const std::string& variant : gf_regcodeVariants(std::string(aircraft.registration))) {
        if (auto found = g_regcodeTitles.find(variant); found != g_regcodeTitles.end()) {
            aircraft.liveryTitle = found->second;
            return true;
        }
    }
    return false;
}

namespace {

bool lf_pickFrom(LiveryAircraft& aircraft, const TextMap<TextMap<TitleList>>& table, std::string_view airline,
                 std::string_view type)
{
    auto ofAirline = table.find(airline);
    if (ofAirline == table.end()) return false;
    auto titles = ofAirline->second.find(type);
    if (titles == ofAirline->second.end()) return false;
    lf_pickLivery(aircraft, titles->second);
    // A type that is found can still fail, when all its titles are special.
    return !aircraft.liveryTitle.empty();
}

}  // namespace

// A freighter falls back to a passenger livery of the same airline and type; a passenger
// aircraft never gets a cargo livery.
bool lf_matchAirlineModel(LiveryAircraft& aircraft, std::string_view airline, std::string_view type)
{
    // The second try also serves a freighter whose cargo list exists but holds only special
    // titles.
    if (lf_pickFrom(aircraft, aircraft.cargo ? g_cargoTable : g_paxTable, airline, type)) return true;
    return aircraft.cargo && lf_pickFrom(aircraft, g_paxTable, airline, type);
}

bool lf_matchModel(LiveryAircraft& aircraft, std::string_view type)
{
    // Unlike lf_matchAirlineModel, there is no fallback here: a freighter is matched with cargo
    // titles only.
    const auto& table = g_modelTables[aircraft.cargo ? 1 : 0];
    auto titles = table.find(type);
    if (titles == table.end()) return false;
    lf_pickLivery(aircraft, titles->second);
    return !aircraft.liveryTitle.empty();
}

namespace {

// The steps after the registration, as deep as the level allows. Returns the step of the match,
// 0 for none.
int32_t lf_matchBeyondRegcode(LiveryAircraft& aircraft, int32_t level)
{
    // At level 1 only the registration counts.
    if (level < 2) return 0;
    const std::string_view airline = aircraft.airline;
    const std::string_view type = aircraft.type;
    // Private aircraft go to the generic liveries first, already at level 2, and this is reported
    // as step 4. The later generic test leaves them out because it would repeat this one.
    if (airline == g_privateAirline && lf_matchAirlineModel(aircraft, g_genericAirline, type)) return 4;

    const std::string registration(aircraft.registration);
    const bool hasOperator = !gf_operatorOfReg(registration).empty();
    const std::string registrationAirline = hasOperator ? gf_airlineOfReg(registration) : std::string();
    // Without an airline, steps 2 and 3 are skipped. Otherwise the aircraft's own airline goes
    // before the one derived from its registration, which is used only if the registration has a
    // known operator.
    if (!airline.empty()) {
        if (lf_matchAirlineModel(aircraft, airline, type)) return 2;
        if (hasOperator && lf_matchAirlineModel(aircraft, registrationAirline, type)) return 2;
    }
    if (level < 3) return 0;

    if (!airline.empty()) {
        // The list is made for the aircraft's own airline and reused for the registration's
        // airline. All similar types are tried with the former before any is tried with the
        // latter.
        const std::vector<std::string> similar = gf_similarTypesOfAirline(airline, type);
        for (const std::string& other : similar) {
            if (lf_matchAirlineModel(aircraft, airline, other)) return 3;
        }
        if (hasOperator) {
            for (const std::string& other : similar) {
                if (lf_matchAirlineModel(aircraft, registrationAirline, other)) return 3;
            }
        }
    }
    const bool small = lf_isSmallCategory(aircraft.category);
    // At level 3 a light aircraft gets a generic livery here, while a heavy one gets none until
    // level 4.
    if ((level >= 4 || small) && airline != g_privateAirline && lf_matchAirlineModel(aircraft, g_genericAirline, type)) {
        return 4;
    }
    // Larger aircraft stop here at every level, so they never carry the livery of an unrelated
    // airline.
    if (!small) return 0;
    if (lf_matchModel(aircraft, type)) return 5;
    for (const std::string& other : gf_similarTypes(type)) {
        if (lf_matchModel(aircraft, other)) return 6;
    }
    return 0;
}

}  // namespace

void gf_matchLivery(LiveryAircraft& aircraft)
{
    // A title the caller kept has no step to be counted under; it stays as it is.
    if (!aircraft.liveryTitle.empty()) return;
    const int32_t level = MATCHING_DEPTH.current;
    // The registration is tried at every level. Step 0 comes only with an empty title, so the
    // return below keeps step - 1 from becoming a negative index.
    const int32_t step = lf_matchByRegcode(aircraft) ? 1 : lf_matchBeyondRegcode(aircraft, level);
    if (aircraft.liveryTitle.empty()) return;
    // A rejected title ends the search: no looser step is tried, nothing is counted and the
    // aircraft stays without a livery.
    if (lf_isUncreatable(aircraft.liveryTitle)) {
        aircraft.liveryTitle = {};
        return;
    }
    g_matchesAtStep[step - 1].fetch_add(1, std::memory_order_relaxed);
    if (LOG.current) gf_log(qel::format("          {} ={}= {}", aircraft.text, step, aircraft.liveryTitle));
    aircraft.reverseOnTouchdown = aircraft.liveryTitle.find("FSLTL_") != std::string_view::npos;
}

bool gf_matchParkedLivery(LiveryAircraft& aircraft, std::string_view standId, bool standCargo)
{
    // A title assigned earlier is kept and counts as success; the log marks it with "s" in place
    // of a step number.
    if (!aircraft.liveryTitle.empty()) {
        if (LOG.current) gf_log(qel::format("          {} =s= {}", aircraft.text, aircraft.liveryTitle));
        return true;
    }
    int32_t step = 1;
    if (!lf_matchByRegcode(aircraft)) {
        // The stand decides between cargo and passenger liveries, but only once the registration
        // has failed; after a registration match the aircraft keeps its own cargo flag.
        aircraft.cargo = standCargo;
        step = lf_matchBeyondRegcode(aircraft, MATCHING_DEPTH.current);
    }
    if (aircraft.liveryTitle.empty()) {
        if (LOG.current) gf_log(qel::format("{:8}: {} no livery match ...", standId, aircraft.shortText));
        return false;
    }
    if (lf_isUncreatable(aircraft.liveryTitle)) {
        aircraft.liveryTitle = {};
        return false;
    }
    if (LOG.current) gf_log(qel::format("          {} ={}= {}", aircraft.text, step, aircraft.liveryTitle));
    return true;
}

void gf_logMatchingSummary()
{
    // The title has 36 characters, so both star lines get 100 - 36 = 64 as their first argument.
    const auto titleLength = static_cast<int64_t>(g_summaryTitle.size());
    std::vector<std::string> lines;
    lines.push_back(gf_starLine(g_summaryWidth - titleLength, 0, true, false, g_summaryTitle));
    lines.push_back("Matches at step: ");
    for (std::size_t step = 0; step < g_matchesAtStep.size(); ++step) {
        // Steps are shown from 1, including those without a match.
        lines.push_back(qel::format("  {}: {}", step + 1, g_matchesAtStep[step].load(std::memory_order_relaxed)));
    }
    if (g_liveryMatchHooks.creationFailureList) {
        const std::vector<std::string> failures = g_liveryMatchHooks.creationFailureList();
        if (!failures.empty()) {
            lines.push_back(qel::format("\nCould not be created by {}:", "MSFS"));
            lines.insert(lines.end(), failures.begin(), failures.end());
        }
    }
    lines.push_back(gf_starLine(g_summaryWidth - titleLength, titleLength, false, true, ""));
    for (const std::string& line : lines) gf_log(line);
}
