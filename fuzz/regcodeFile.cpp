// Fuzz target: a user registration code file input/my_regcodes/*.TXT ("title;codes;#" lines),
// read over a small installed catalogue.
// Invariants: reading never raises; every stored code has 1 to 12 characters and names a title
// of the catalogue (the pool's own copy); every special title is a catalogue title; a don't-use
// title read from the same file is a one-field line of at least 9 characters.
#include <exception>
#include <filesystem>
#include <string>

#include "core/folders.h"
#include "core/format.h"
#include "fuzzSupport.h"
#include "liveryCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), std::filesystem::create_directories(g_regcodesFolder),
                               fuzz::installCatalogue({{"KLM", "B738", false, "KLM B738 PH-BXA", "PH-BXA"},
                                                       {"KLM", "B738", false, "KLM B738 Skyteam", ""},
                                                       {"DLH", "A320", false, "Lufthansa A320 D-AIBL", "D-AIBL"},
                                                       {"KLM", "B744", true, "KLM Cargo B744", ""},
                                                       {"PVT", "C172", false, "Cessna 172 private", ""}}),
                               true);
    (void)ready;
    lf_clearRegcodes();
    g_regcodeReport.clear();
    fuzz::writeInput(g_regcodesFolder / "mine.txt", data, size);
    try {
        lf_readRegcodeFiles();
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    fuzz::note(qel::format("{} codes, {} special", g_regcodeTitles.size(), g_specialTitles.size()));
    fuzz::checkRegcodeTables();

    // The same file as a source of don't-use titles: one-field lines of 9 or more characters.
    g_dontUseTitles.clear();
    try {
        lf_readDontUseTitleFiles();
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    for (const std::string& title : g_dontUseTitles)
        FUZZ_CHECK_MSG(title.size() >= 9 && title.find(';') == std::string::npos, title);
    return 0;
}
