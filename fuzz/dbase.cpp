// Fuzz target: the reference data base (input/temp2.xml, unpacked from dbase.zip).
// Invariants: the reader raises only what it documents (user errors 60 and 61, system errors 288
// and 299, a runtime error for a stored airline code of a wrong length) and removes the file in
// every case; a data base it accepts has known types, every wingspan belongs to a known type and
// is a finite, non-negative half wingspan no larger than the largest, and every category average
// is finite.
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>

#include "core/exceptions.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    const std::filesystem::path path = std::filesystem::path("input") / "temp2.xml";
    fuzz::writeInput(path, data, size);
    gf_clearDbase();

    bool accepted = false;
    try {
        accepted = gf_readDbaseFile(path);
    } catch (const qel::UserErrorException& e) {
        const std::string_view text = e.what();
        FUZZ_CHECK_MSG(text.starts_with("60: ") || text.starts_with("61: "), e.what());
    } catch (const qel::SysErrorException& e) {
        const std::string_view text = e.what();
        FUZZ_CHECK_MSG(text.starts_with("sys error 288: ") || text.starts_with("sys error 299: "), e.what());
    } catch (const std::runtime_error&) {
        // a stored airline code of a wrong length
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, qel::format("undocumented exception: {}", e.what()));
    }
    FUZZ_CHECK_MSG(!std::filesystem::exists(path), "the data base file was left behind");
    fuzz::note(qel::format("accepted {}, {} types", accepted, g_knownTypes.size()));
    if (!accepted) return 0;

    FUZZ_CHECK(!g_knownTypes.empty());
    for (const auto& [type, half] : g_halfWingspans) {
        FUZZ_CHECK_MSG(gf_isKnownType(type), type);
        FUZZ_CHECK_MSG(std::isfinite(half) && half >= 0, qel::format("{}: half wingspan {} nm", type, half));
        FUZZ_CHECK_MSG(half <= g_maxHalfWingspan || std::isnan(half), type);
    }
    FUZZ_CHECK_MSG(std::isfinite(g_maxHalfWingspan), qel::format("largest half wingspan {}", g_maxHalfWingspan));
    for (double average : g_categoryHalfWingspans) FUZZ_CHECK_MSG(std::isfinite(average), qel::format("{}", average));
    return 0;
}
