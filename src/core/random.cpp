/*
 * Each thread draws from its own engine, so no lock is needed; RANDOM gates the index and the
 * shuffle, not the percentage.
 */
#include "core/random.h"

#include <algorithm>

#include "core/settings.h"

namespace {

uint32_t lf_deviceSeed()
{
    std::random_device device;
    return device();
}

}  // namespace

thread_local std::mt19937 g_random{lf_deviceSeed()};

void gf_seedRandom(uint32_t seed) { g_random.seed(seed); }

bool gf_randomIsOn() { return RANDOM.current.load(); }

uint64_t gf_randomIndex(uint64_t n)
{
    // Returning here also keeps n = 0 out of the modulo.
    if (n < 2 || !gf_randomIsOn()) return 0;
    return static_cast<uint64_t>(g_random()) % n;
}

void gf_shuffle(std::vector<std::string>& items)
{
    if (items.size() < 2 || !gf_randomIsOn()) return;
    std::shuffle(items.begin(), items.end(), g_random);
}

double gf_plusMinusPercent(double value, double percent)
{
    // Drawn before the check, so the engine advances even at percent 0; value 200, percent 10 and
    // an odd draw give 180.
    const uint32_t draw = g_random();
    if (percent <= 0.0) return value;
    const double sign = (draw & 1u) != 0 ? -1.0 : 1.0;
    return value + sign * value * percent / 100.0;
}
