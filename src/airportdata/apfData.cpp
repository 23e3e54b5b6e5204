/*
 * Defines the loaded airport file's shared state; both quality factor halves start as -1.
 */
#include "airportdata/apfData.h"

ApfInfo g_parkApfInfo;
uint64_t g_parkQualityFactors = ~uint64_t{0};
std::atomic<bool> g_apfHandmade{false};
std::atomic<int32_t> g_rtTrafficWeek{0};
std::atomic<bool> g_apfParametersChanged{false};
