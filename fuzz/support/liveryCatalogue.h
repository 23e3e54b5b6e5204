#pragma once
// For the registration code targets: a small installed catalogue, and the invariant that every
// stored code and special title points into it.
#include <initializer_list>
#include <string>

#include "fuzzSupport.h"
#include "liveries/liveryData.h"
#include "liveries/liveryTables.h"
#include "liveries/regcodes.h"

namespace fuzz {

struct CatalogueLivery {
    const char* airline;
    const char* model;
    bool cargo;
    const char* title;
    const char* atcId;
};

// The liveries as if scanned, and the airline table (with the catalogue's titles) built from them.
inline void installCatalogue(std::initializer_list<CatalogueLivery> liveries)
{
    g_liveries.clear();
    for (const CatalogueLivery& l : liveries) g_liveries.emplace_back(1, l.airline, l.model, l.cargo, l.title, l.atcId, false);
    lf_buildAirlineTable();
}

// Every stored code has 1 to 12 characters and names the catalogue's own copy of a title; so does
// every special title.
inline void checkRegcodeTables()
{
    for (const auto& [code, title] : g_regcodeTitles) {
        FUZZ_CHECK_MSG(!code.empty() && code.size() <= 12, code);
        const std::string_view installed = lf_findCatalogueTitle(title);
        FUZZ_CHECK_MSG(!installed.empty() && installed.data() == title.data(), std::string(title));
    }
    for (std::string_view title : g_specialTitles) {
        FUZZ_CHECK_MSG(gf_isSpecialTitle(title), std::string(title));
        FUZZ_CHECK_MSG(lf_findCatalogueTitle(title).data() == title.data(), std::string(title));
    }
}

}  // namespace fuzz
