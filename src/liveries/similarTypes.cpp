/*
 * Prepares substitutes for aircraft types from g_similarTypeGroups and hands them out in random
 * order. gf_buildSimilarModels first fills g_similarTypes, then derives g_airlineSimilarTypes from
 * it, so that order is fixed. Both lookups return copies but shuffle the stored list on the way.
 */
#include "liveries/similarTypes.h"

#include <algorithm>

#include "core/format.h"
#include "core/log.h"
#include "core/random.h"
#include "core/textFileStrings.h"
#include "refdata/dbase.h"

TextMap<std::vector<std::string>> g_similarTypes;
TextMap<TextMap<std::vector<std::string>>> g_airlineSimilarTypes;

namespace {

// For every member of every group: the member, then "," and each other member with liveries
// (those before it, then those after it). Only texts with at least one other member.
std::vector<std::string> lf_similarTypeLists()
{
    std::vector<std::string> texts;
    for (const std::vector<std::string>& group : g_similarTypeGroups) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            std::string text = group[k];
            bool any = false;
            for (std::size_t j = 0; j < group.size(); ++j) {
                // Only the other members need liveries; the member at the front may have none.
                // With liveries for B and C only, group A, B, C gives "A,B,C", "B,C" and "C,B".
                if (j == k || !gf_modelHasLiveries(group[j])) continue;
                text += "," + group[j];
                any = true;
            }
            if (any) texts.push_back(std::move(text));
        }
    }
    return texts;
}

// Keeps, per airline, the similar types it has liveries for. A type the airline has itself gets no
// entry, since no substitute is needed.
void lf_airlineSimilarTypes()
{
    for (const std::string& airline : gf_liveryAirlines()) {
        TextMap<std::vector<std::string>> types;
        for (const auto& [type, similar] : g_similarTypes) {
            if (gf_airlineHasModel(airline, type)) continue;
            std::vector<std::string> owned;
            for (const std::string& member : similar) {
                if (gf_airlineHasModel(airline, member)) owned.push_back(member);
            }
            if (!owned.empty()) types.emplace(type, std::move(owned));
        }
        if (!types.empty()) g_airlineSimilarTypes.try_emplace(airline, std::move(types));
    }
}

}  // namespace

// Entries already in the maps are kept, so a rebuild from other liveries needs
// lf_clearSimilarModels first.
void gf_buildSimilarModels()
{
    // The text order decides which list a type in several groups keeps: the one sorting first.
    std::vector<std::string> texts = lf_similarTypeLists();
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (const std::string& text : texts) {
        std::vector<std::string> items = gf_splitCommaList(text);
        std::string key = std::move(items.front());
        items.erase(items.begin());
        // The first text wins: with "A,B" and "A,C" type A keeps B, and the second is ignored.
        g_similarTypes.try_emplace(std::move(key), std::move(items));
    }
    lf_airlineSimilarTypes();
    gf_log(qel::format("{} similar model definitions", g_similarTypes.size()));
}

void lf_clearSimilarModels()
{
    g_similarTypes.clear();
    g_airlineSimilarTypes.clear();
}

// Without a group the result is one random type of the category, or nothing when there is no list
// for it.
std::vector<std::string> gf_similarTypes(std::string_view type)
{
    if (auto found = g_similarTypes.find(type); found != g_similarTypes.end()) {
        gf_shuffle(found->second);
        return found->second;
    }
    // No similar types: one type of the same small category stands in.
    const std::vector<std::string>* candidates = gf_categoryTypeList(gf_typeCategory(std::string(type)));
    if (candidates == nullptr || candidates->empty()) return {};
    return {(*candidates)[gf_randomIndex(candidates->size())]};
}

// Empty when the airline is unknown, has the type itself or has no similar one; unlike
// gf_similarTypes it has no fallback.
std::vector<std::string> gf_similarTypesOfAirline(std::string_view airline, std::string_view type)
{
    auto ofAirline = g_airlineSimilarTypes.find(airline);
    if (ofAirline == g_airlineSimilarTypes.end()) return {};
    auto found = ofAirline->second.find(type);
    if (found == ofAirline->second.end()) return {};
    gf_shuffle(found->second);
    return found->second;
}
