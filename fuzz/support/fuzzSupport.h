#pragma once
// What every fuzz target shares: a scratch program folder per process (the current folder moves
// into it, so the program's relative paths "input", "output", "airports" land there), the input
// written as a file, and the check that stops the run naming the broken invariant.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// Created at the first call (a fresh folder below the system's temporary folder), made the current
// folder, removed when the process ends normally.
const std::filesystem::path& scratchFolder();

// The bytes as the whole content of the file (its folders created).
void writeInput(const std::filesystem::path& path, const uint8_t* data, size_t size);
void writeInput(const std::filesystem::path& path, std::string_view bytes);

// The whole file; empty when it cannot be read.
std::string readWhole(const std::filesystem::path& path);

// Prints the rule and the place, then aborts: libFuzzer keeps the input as a crash, the replay
// driver's ctest run fails.
[[noreturn]] void invariantBroken(const char* file, int line, const char* rule, const std::string& detail);

// With CORVANE_FUZZ_VERBOSE set, prints how the input ended (to see that seeds reach the paths
// they are meant for); otherwise nothing.
void note(const std::string& text);

// Doubles equal as values, NaN equal to NaN (a value that reads back the same).
bool sameValue(double a, double b);

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                                   \
    do {                                                                        \
        if (!(condition)) ::fuzz::invariantBroken(__FILE__, __LINE__, #condition, {}); \
    } while (0)

#define FUZZ_CHECK_MSG(condition, detail)                                                \
    do {                                                                                 \
        if (!(condition)) ::fuzz::invariantBroken(__FILE__, __LINE__, #condition, (detail)); \
    } while (0)
