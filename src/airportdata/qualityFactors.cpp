#include "airportdata/qualityFactors.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "core/format.h"

namespace {

// The score of one stand's options of one kind; switched-off options do not count.
int64_t lf_standScore(const Stand& stand, bool soft)
{
    int64_t count = 0;
    int64_t halfHours = 0;
    std::bitset<8> days;
    for (const StandOption& option : stand.options) {
        if (option.ordinal == 0 || option.soft != soft)
            continue;
        ++count;
        if (option.day >= 1 && option.day <= 7)
            days.set(static_cast<size_t>(option.day));
        halfHours += static_cast<int64_t>(option.halfHours.count());
    }
    if (count == 0)
        return 0;
    return 10000 + std::min<int64_t>(20 * count, 4000) + 100 * static_cast<int64_t>(days.count()) +
           2 * std::min<int64_t>(halfHours, 600);
}

int32_t lf_factor(int64_t scoreSum, size_t standCount)
{
    const double value = std::round(static_cast<double>(scoreSum) / static_cast<double>(standCount) * 0.00625);
    return static_cast<int32_t>(std::clamp(value, 0.0, 100.0));
}

}  // namespace

uint64_t gf_qualityFactorsOf(const std::vector<Stand>& stands)
{
    const bool anyOption =
        std::any_of(stands.begin(), stands.end(), [](const Stand& stand) { return !stand.options.empty(); });
    if (!anyOption)
        return g_noQualityFactors;
    int64_t realSum = 0;
    int64_t softSum = 0;
    for (const Stand& stand : stands) {
        realSum += lf_standScore(stand, false);
        softSum += lf_standScore(stand, true);
    }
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
