#pragma once
// One random engine per thread, and the three ways the program draws from it.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The calling thread's engine, seeded on first use from the system's random device.
extern thread_local std::mt19937 g_random;

// Tests: reseeds the calling thread's engine.
void gf_seedRandom(uint32_t seed);

// The current value of the RANDOM setting.
bool gf_randomIsOn();

// 0 when RANDOM is off or n < 2 (nothing drawn); else the next draw modulo n.
uint64_t gf_randomIndex(uint64_t n);
// A random order when RANDOM is on and there are at least two entries.
void gf_shuffle(std::vector<std::string>& items);
// Always draws once: value - value × percent / 100 for an odd draw, + for an even one; value itself when
// percent <= 0.
double gf_plusMinusPercent(double value, double percent);
