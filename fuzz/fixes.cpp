// Fuzz target: input/fixes.xml, the corrections of type and airline codes found by the livery
// scan, read over a small reference data base.
// Invariants: only the documented user error 3 is raised; every type fix leads to a known type;
// no PVT or GOV fix is a known ICAO airline.
#include <exception>
#include <filesystem>
#include <string>

#include "core/exceptions.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

namespace {

void lf_fillReferenceData()
{
    fuzz::scratchFolder();
    gf_clearDbase();
    g_knownTypes = {"A20N", "A21N", "A320", "B738", "B38M", "B744", "B77L", "C172", "CRJ9", "PA28"};
    g_knownAirlines = {"KLM", "DLH", "BAW", "TRA"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (lf_fillReferenceData(), true);
    (void)ready;
    fuzz::writeInput(g_fixesPath, data, size);
    g_modelFixes.clear();
    g_pvtFixes.clear();
    g_govFixes.clear();
    try {
        gf_readFixesFile(g_fixesPath);
    } catch (const qel::UserErrorException& e) {
        FUZZ_CHECK_MSG(std::string_view(e.what()).starts_with("3: "), e.what());
        return 0;
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    fuzz::note(qel::format("{} type fixes, {} PVT, {} GOV", g_modelFixes.size(), g_pvtFixes.size(), g_govFixes.size()));
    for (const auto& [wrong, correct] : g_modelFixes) FUZZ_CHECK_MSG(gf_isKnownType(correct), wrong + "->" + correct);
    for (const std::string& code : g_pvtFixes) FUZZ_CHECK_MSG(!gf_isKnownAirline(code), code);
    for (const std::string& code : g_govFixes) FUZZ_CHECK_MSG(!gf_isKnownAirline(code), code);
    return 0;
}
