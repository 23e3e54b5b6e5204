/*
 * Rates how well the stands' options cover the week, separately for real and soft ones. Each
 * stand's options are tallied by kind and turned into a score, the scores are summed over the
 * stands, and the average is scaled to a factor that is packed with its counterpart.
 */
#include "airportdata/qualityFactors.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "core/format.h"

namespace {

// The score of one stand's options of one kind, from its count of options in use, their days and
// their half-hours.
struct KindTally {
    int64_t count = 0;
    int64_t halfHours = 0;
    std::bitset<8> days;

    int64_t score() const
    {
        if (count == 0)
            return 0;
        // One option on one day with 4 half-hours scores 10000 + 20 + 100 + 8 = 10128. The caps
        // are reached at 200 options and 600 half-hours.
        return 10000 + std::min<int64_t>(20 * count, 4000) + 100 * static_cast<int64_t>(days.count()) +
               2 * std::min<int64_t>(halfHours, 600);
    }
};

// Both kinds in one walk over the stand's options; switched-off options do not count.
void lf_addStandScores(const Stand& stand, int64_t& realSum, int64_t& softSum)
{
    KindTally kinds[2];
    for (const StandOption& option : stand.options) {
        if (option.ordinal == 0)
            continue;
        KindTally& kind = kinds[option.soft ? 1 : 0];
        ++kind.count;
        // An option with a day outside 1..7 still counts with its half-hours, but adds no day.
        if (option.day >= 1 && option.day <= 7)
            kind.days.set(static_cast<size_t>(option.day));
        kind.halfHours += static_cast<int64_t>(option.halfHours.count());
    }
    realSum += kinds[0].score();
    softSum += kinds[1].score();
}

int32_t lf_factor(int64_t scoreSum, size_t standCount)
{
    // Stands without options of this kind count in the average: 10128 over two stands gives 5064 *
    // 0.00625 = 31.65, rounded to 32.
    const double value = std::round(static_cast<double>(scoreSum) / static_cast<double>(standCount) * 0.00625);
    return static_cast<int32_t>(std::clamp(value, 0.0, 100.0));
}

}  // namespace

uint64_t gf_qualityFactorsOf(const std::vector<Stand>& stands)
{
    // This also returns early for an empty list, which keeps the division by the stand count away
    // from zero. Switched-off options pass the test, so stands with nothing else get 0 and 0.
    const bool anyOption =
        std::any_of(stands.begin(), stands.end(), [](const Stand& stand) { return !stand.options.empty(); });
    if (!anyOption)
        return g_noQualityFactors;
    int64_t realSum = 0;
    int64_t softSum = 0;
    for (const Stand& stand : stands)
        lf_addStandScores(stand, realSum, softSum);
    return gf_packQualityFactors(lf_factor(realSum, stands.size()), lf_factor(softSum, stands.size()));
}

uint64_t gf_apfQualityFactors()
{
    return gf_qualityFactorsOf(g_stands);
}

std::string lf_qualityFactorText(int32_t qfReal, int32_t qfSoft)
{
    if (qfReal < 0 && qfSoft < 0)
        return "  ";
    if (qfReal < 45)
        return qel::format("{:2}/{:2}", qfReal, qfSoft);
    return qel::format("{:2}", qfReal);
}
