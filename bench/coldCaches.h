#pragma once
// The program runs its steps 10 ms apart, and in between the other threads and the rest of the system
// push its data out of the caches. A step benchmark that runs back to back measures warm caches only;
// gf_evictCaches, called between iterations with the timing paused, writes one byte of every cache line
// of a buffer larger than the last-level cache, so that the next step starts as cold as in the program.
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

inline void gf_evictCaches()
{
    constexpr std::size_t kBytes = std::size_t{96} << 20;  // three times a 32 MB last-level cache
    constexpr std::size_t kLine = 64;
    static std::vector<unsigned char> buffer(kBytes, 0);
    for (std::size_t i = 0; i < kBytes; i += kLine) ++buffer[i];
    benchmark::ClobberMemory();
}
