#pragma once
// The program runs its step every 10 ms, and the rest of the machine's work in between leaves the
// caches cold: benchmarks of a step evict them before each timed step, by writing and reading a
// buffer twice the size of the last-level cache of the machines we measure on (32 MiB).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

inline void gf_evictCaches()
{
    static std::vector<uint64_t> s_buffer(size_t{64} << 20 >> 3);
    uint64_t sum = 0;
    for (uint64_t& word : s_buffer) {
        word += 1;
        sum += word;
    }
    benchmark::DoNotOptimize(sum);
}
