/*
 * Holds the half wingspan tables and answers a lookup in two steps, the type's own entry first and
 * its category's value second. The type map has to be filled before lf_averageWingspans runs,
 * since entries added later do not reach the category values.
 */
#include "refdata/wingspans.h"

#include "refdata/dbase.h"

std::map<std::string, double> g_halfWingspans;
double g_maxHalfWingspan = 0.0;
std::array<double, 6> g_categoryHalfWingspans{};

void lf_averageWingspans()
{
    std::array<double, 6> sums = g_categoryHalfWingspans;
    std::array<int, 6> counts{};
    for (const auto& [type, halfWingspanNm] : g_halfWingspans) {
        const int category = gf_typeCategory(type);
        sums[static_cast<size_t>(category)] += halfWingspanNm;
        ++counts[static_cast<size_t>(category)];
    }
    // A category without any wingspan keeps 0 ("no value" to the callers) instead of 0 / 0.
    for (size_t category = 0; category < sums.size(); ++category)
        g_categoryHalfWingspans[category] = counts[category] > 0 ? sums[category] / counts[category] : 0.0;
}

double gf_halfWingspan(const std::string& type)
{
    const auto found = g_halfWingspans.find(type);
    if (found != g_halfWingspans.end()) return found->second;
    // The index is not checked, so gf_typeCategory has to return 0 to 5 for unknown types too.
    return g_categoryHalfWingspans[static_cast<size_t>(gf_typeCategory(type))];
}
