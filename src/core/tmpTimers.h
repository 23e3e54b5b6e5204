/*
 * Collects durations in microseconds in 16 slots and prints the median and count of each used slot
 * to stderr when the global collector is destroyed.
 */
#pragma once
#include <chrono>
#include <cstdio>
#include <vector>
#include <algorithm>
struct TmpTimers {
    std::vector<double> v[16]; const char* names[16]{};
    ~TmpTimers() { for (int i = 0; i < 16; ++i) if (!v[i].empty()) { auto w = v[i]; std::sort(w.begin(), w.end()); fprintf(stderr, "%-12s median %7.1f us  n=%zu\n", names[i], w[w.size()/2], w.size()); } }
};
inline TmpTimers g_tmpTimers;
/* Measures its own lifetime, from construction to destruction; `k` must be 0..15. */
struct TmpT { int i; std::chrono::steady_clock::time_point s = std::chrono::steady_clock::now(); TmpT(int k, const char* n) : i(k) { g_tmpTimers.names[k] = n; } ~TmpT() { g_tmpTimers.v[i].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count()); } };
