/*
 * Builds the name part of stand ids, hands repeated ids out again by stand size and sorts stands
 * by id. The renaming works group by group, driven by the duplicateId marks, until no mark is
 * left.
 */
#include "airportdata/standIds.h"

#include <algorithm>
#include <array>

std::string lf_parkingNamePrefix(uint32_t nameCode)
{
    static const std::array<const char*, 12> names = {"",   "r",  "p",  "np", "ep", "sep",
                                                      "sp", "swp", "wp", "nwp", "g",  ""};
    const uint32_t code = nameCode & 0x3F;
    if (code < names.size()) return names[code];
    // Code 12 gives 65, "A"; the mask above keeps the sum at 116 or less, so it fits a char.
    return std::string(1, static_cast<char>(code + 53));
}

namespace {

bool lf_isGroupMember(const std::string& id, const std::string& base)
{
    if (id == base) return true;
    return id.size() == base.size() + 1 && id.compare(0, base.size(), base) == 0 && id.back() >= 'a' &&
           id.back() <= 'f';
}

}  // namespace

void lf_renameDuplicateIds(ApfData& data)
{
    static const char* const suffixes[] = {"", "a", "b", "c", "d", "e", "f"};
    std::vector<Stand>& stands = data.stands;
    for (;;) {
        const auto marked = std::find_if(stands.begin(), stands.end(), [](const Stand& s) { return s.duplicateId; });
        if (marked == stands.end()) return;
        // Cleared here as well as in the group loop, because a marked id that does not end in a..f
        // is not a member of its own group and would otherwise be found again forever.
        marked->duplicateId = false;
        // The marked id ends in its suffix letter, so "A5b" leads to the base "A5".
        const std::string base = marked->id.substr(0, marked->id.empty() ? 0 : marked->id.size() - 1);
        std::vector<IdCandidate> candidates;
        for (size_t i = 0; i < stands.size(); ++i) {
            if (!lf_isGroupMember(stands[i].id, base)) continue;
            stands[i].duplicateId = false;
            candidates.push_back({{}, i, stands[i].radius * g_nmToMetres});
        }
        // With radii 20, 35 and 35 for A5, A5a and A5b, the old A5a becomes A5, A5b becomes A5a
        // and A5 becomes A5b.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const IdCandidate& a, const IdCandidate& b) { return a.radius > b.radius; });
        // A group holds at most seven members (the reader drops the eighth); were there more, the
        // rest would keep their ids.
        for (size_t k = 0; k < candidates.size() && k < std::size(suffixes); ++k)
            candidates[k].newId = base + suffixes[k];
        for (const IdCandidate& candidate : candidates)
            if (!candidate.newId.empty()) stands[candidate.stand].id = candidate.newId;
    }
}

void gf_sortStandsById(std::vector<Stand>& stands)
{
    std::stable_sort(stands.begin(), stands.end(), [](const Stand& a, const Stand& b) { return a.id < b.id; });
}
