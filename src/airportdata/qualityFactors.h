#pragma once
// Quality factors: how well an airport's schedule options describe its traffic, 0..100 for the
// real options (Qf_real) and the soft ones (Qf_soft), packed as Qf_soft << 32 | Qf_real; all
// 64 bits set (-1 and -1) when no stand has any option.
#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/stands.h"

inline constexpr uint64_t g_noQualityFactors = ~uint64_t{0};

constexpr uint64_t gf_packQualityFactors(int32_t qfReal, int32_t qfSoft)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(qfSoft)) << 32) | static_cast<uint32_t>(qfReal);
}
constexpr int32_t gf_qfReal(uint64_t factors) { return static_cast<int32_t>(static_cast<uint32_t>(factors)); }
constexpr int32_t gf_qfSoft(uint64_t factors) { return static_cast<int32_t>(static_cast<uint32_t>(factors >> 32)); }

// The factors of the given stands; gf_apfQualityFactors computes them over g_stands.
uint64_t gf_qualityFactorsOf(const std::vector<Stand>& stands);
uint64_t gf_apfQualityFactors();

// Two blanks when both are below 0; "{:2}/{:2}" when Qf_real is below 45; else "{:2}".
std::string lf_qualityFactorText(int32_t qfReal, int32_t qfSoft);
