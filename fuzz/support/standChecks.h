#pragma once
// For the airport file targets: the numbering of read stands and the comparison of options.
#include <cstdint>
#include <vector>

#include "airportdata/stands.h"
#include "core/format.h"
#include "fuzzSupport.h"

namespace fuzz {

// Stands numbered 1..n in order, neighbours valid, ascending and never the stand itself, and each
// stand's options numbered 1..k.
inline void checkStandNumbering(const std::vector<Stand>& stands)
{
    for (size_t i = 0; i < stands.size(); ++i) {
        const Stand& s = stands[i];
        FUZZ_CHECK(s.number == static_cast<int32_t>(i + 1));
        int32_t previous = 0;
        for (int32_t n : s.neighbours) {
            FUZZ_CHECK_MSG(n > previous && n <= static_cast<int32_t>(stands.size()) && n != s.number,
                           qel::format("stand {} neighbour {}", s.number, n));
            previous = n;
        }
        for (size_t k = 0; k < s.options.size(); ++k)
            FUZZ_CHECK_MSG(s.options[k].ordinal == static_cast<int32_t>(k + 1),
                           qel::format("stand {} option {} has ordinal {}", s.id, k + 1, s.options[k].ordinal));
    }
}

// What a file keeps of an option (not its ordinal or whether it was learned).
inline bool sameOption(const StandOption& a, const StandOption& b)
{
    return a.airline == b.airline && a.type == b.type && a.registration == b.registration &&
           a.csPrefix == b.csPrefix && a.csSuffix == b.csSuffix && a.halfHours == b.halfHours && a.day == b.day &&
           a.soft == b.soft;
}

}  // namespace fuzz
