// Fuzz target: the manifest.json of a scenery package below Community, as the publisher lookup reads
// it. The data base knows three publishers. Invariants: the lookup never throws; the answer is
// "unknown" or a publisher of the data base (never "simaddon", the path names none); a publisher found
// comes from the manifest's manufacturer or, failing that, its creator; an "unknown" answer carries a
// manufacturer and creator of which neither names a publisher; the scan log begins with the lookup's
// first line and ends with one of its closing lines.
#include <exception>
#include <filesystem>
#include <string>

#include "core/format.h"
#include "fuzzSupport.h"
#include "refdata/dbase.h"
#include "refdata/publisher.h"
#include "refdata/scanLog.h"

namespace {

const std::string g_bglPath = "Community/pkg-egll/scenery/EGLL.bgl";

bool lf_isClosingLine(const std::string& line)
{
    return line.starts_with("===> No publisher found") || line.starts_with("from manifest.json") ||
           line.starts_with("no valid info found in manifest about publisher");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz::scratchFolder();
        fuzz::writeInput(g_bglPath, "x");
        g_publisherGroups = {{"Orbx", "orbxsystems"}, {"Some Pub", "some pub", "s.p[0-9]"}, {"TropicalSim"}};
        return true;
    }();
    (void)ready;
    fuzz::writeInput("Community/pkg-egll/manifest.json", data, size);
    g_scanLog.clear();
    try {
        const PublisherInfo info = gf_findPublisher(g_bglPath);
        fuzz::note(qel::format("publisher \"{}\" manufacturer \"{}\" creator \"{}\"", info.publisher,
                               info.manufacturer, info.creator));
        FUZZ_CHECK_MSG(info.publisher == "unknown" || info.publisher == "Orbx" || info.publisher == "Some Pub" ||
                           info.publisher == "TropicalSim",
                       info.publisher);
        if (info.publisher != "unknown") {
            const bool byManufacturer = gf_publisherOf(info.manufacturer) == info.publisher;
            const bool byCreator = gf_publisherOf(info.manufacturer) == "unknown" &&
                                   gf_publisherOf(info.creator) == info.publisher;
            FUZZ_CHECK_MSG(byManufacturer || byCreator, info.manufacturer + " / " + info.creator);
        } else {
            FUZZ_CHECK_MSG(info.manufacturer.empty() || gf_publisherOf(info.manufacturer) == "unknown",
                           info.manufacturer);
            FUZZ_CHECK_MSG(info.creator.empty() || gf_publisherOf(info.creator) == "unknown", info.creator);
        }
        FUZZ_CHECK(!g_scanLog.empty());
        FUZZ_CHECK(g_scanLog.front() == "\nTry find publisher in: " + g_bglPath);
        FUZZ_CHECK_MSG(lf_isClosingLine(g_scanLog.back()), g_scanLog.back());
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    g_scanLog.clear();
    return 0;
}
