// Fuzz target: the downloaded AIG-regcodes data set (XML, scrambled registrations), read over a
// small installed catalogue, and the same file as the source of the don't-use titles.
// Invariants: neither reading raises; every stored code has 1 to 12 characters and names a title
// of the catalogue; every special title is a catalogue title; each don't-use title is new and
// not empty.
#include <exception>
#include <filesystem>
#include <set>
#include <string>

#include "core/format.h"
#include "fuzzSupport.h"
#include "liveryCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready =
        (fuzz::scratchFolder(),
         fuzz::installCatalogue({{"KLM", "B738", false, "KLM B738 PH-BXA", "PH-BXA"},
                                 {"DLH", "A320", false, "Lufthansa A320 D-AIBL", "D-AIBL"},
                                 {"TRA", "B738", false, "Transavia B738 PH-HSI", "PH-HSI"},
                                 {"KLM", "B738", false, "AIG Boeing 737-800 KLM Royal Dutch Airlines", ""},
                                 {"KLM", "B789", false, "AIG Boeing 787-9 KLM Royal Dutch Airlines", ""},
                                 {"BAW", "A320", false, "AIG Airbus A320 British Airways", ""}}),
         true);
    (void)ready;
    const std::filesystem::path path = "aig.xml";
    fuzz::writeInput(path, data, size);

    lf_clearRegcodes();
    g_regcodeReport.clear();
    g_dontUseTitles.clear();
    try {
        lf_readAigRegcodes(path);
        lf_readAigDontUseTitles(path);
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    fuzz::note(qel::format("{} codes, {} special", g_regcodeTitles.size(), g_specialTitles.size()));
    fuzz::checkRegcodeTables();
    std::set<std::string> seen;
    for (const std::string& title : g_dontUseTitles) {
        FUZZ_CHECK(!title.empty());
        FUZZ_CHECK_MSG(seen.insert(title).second, title);
    }
    return 0;
}
