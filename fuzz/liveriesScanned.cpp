// Fuzz target: the livery cache output/LiveriesScanned.xml, read when a start-up skips the scan.
// Invariants: an accepted cache gives a non-empty list in the scan's order (sorted, no equal
// neighbours) with folder priority 0; written back and re-read it gives the same list.
#include <exception>
#include <iterator>
#include <list>
#include <string>

#include "core/exceptions.h"
#include "core/folders.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "liveries/liveryData.h"

namespace {

// Only a UserErrorException whose text begins with 51, 52 or 53 and a colon counts as a refusal
// and gives false. Another code breaks the check, and another exception type passes through
// uncaught.
bool lf_read()
{
    try {
        lf_readLiveriesScanned();
        return true;
    } catch (const qel::UserErrorException& e) {
        const std::string_view text = e.what();
        FUZZ_CHECK_MSG(text.starts_with("51: ") || text.starts_with("52: ") || text.starts_with("53: "), e.what());
        return false;
    }
}

// Compares five fields one by one; the folder priority takes no part.
bool lf_sameRecord(const LiveryData& a, const LiveryData& b)
{
    return a.airline == b.airline && a.model == b.model && a.title == b.title && a.atcId == b.atcId &&
           a.cargo == b.cargo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    fuzz::writeInput(g_liveriesScannedPath, data, size);
    // The list is global and outlives the call, so records of the previous input are dropped
    // first.
    g_liveries.clear();
    if (!lf_read()) return 0;

    fuzz::note(qel::format("{} liveries", g_liveries.size()));
    FUZZ_CHECK(!g_liveries.empty());
    for (auto it = g_liveries.begin(); it != g_liveries.end(); ++it) {
        FUZZ_CHECK(it->priority == 0);
        const auto next = std::next(it);
        if (next == g_liveries.end()) break;
        // Comparing neighbours is enough to prove the whole order. Records A, B, B pass this test
        // at both pairs, and the second pair then fails the equality test below.
        FUZZ_CHECK_MSG(!(*next < *it), qel::format("\"{}\" before \"{}\"", it->title, next->title));
        FUZZ_CHECK_MSG(!(*next == *it), it->title);
    }

    // A copy is needed because the second read below refills g_liveries.
    const std::list<LiveryData> first = g_liveries;
    lf_writeLiveriesScanned();
    FUZZ_CHECK_MSG(lf_read(), "the written cache does not read back");
    // The sizes must agree before the walk, since back advances in step with first and has no end
    // test of its own.
    FUZZ_CHECK_MSG(g_liveries.size() == first.size(),
                   qel::format("{} liveries, {} read back", first.size(), g_liveries.size()));
    auto back = g_liveries.begin();
    for (const LiveryData& livery : first) {
        FUZZ_CHECK_MSG(lf_sameRecord(livery, *back),
                       qel::format("\"{}\" [{}] read back as \"{}\" [{}]", livery.title, livery.atcId, back->title,
                                   back->atcId));
        ++back;
    }
    g_liveries.clear();
    return 0;
}
