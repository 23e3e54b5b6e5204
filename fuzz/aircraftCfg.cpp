// Fuzz target: an aircraft.cfg of an AI package, read by the livery scan's file task, once as an
// ordinary package's file and once as one of the IVAO packages; the data base and fixes are the
// ones corvane-datagen builds.
// Invariants: the task raises nothing but the short base_container's out-of-range error; every
// record has a known airline and type, a title, the folder's priority and a registration that is
// empty or 1 to 12 characters without '*'; records come in the scan's order; a title shared by
// several records belongs to one section (different airlines, same type and cargo flag) and each
// title given is claimed once; an IVAO section gives at most one record, never cargo.
#include <exception>
#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "core/folders.h"
#include "core/format.h"
#include "datagen.h"
#include "fuzzSupport.h"
#include "liveries/fltsimSections.h"
#include "liveries/liveryData.h"
#include "liveries/scanReports.h"
#include "refdata/dbase.h"
#include "refdata/fixes.h"

namespace {

namespace fs = std::filesystem;

const fs::path g_ordinaryFile = fs::path("Community") / "fsltl-traffic-base" / "SimObjects" / "Airplanes" / "x" /
                                "aircraft.cfg";
const fs::path g_ivaoFolder = fs::path("Community") / "IVAO_MTL" / "SimObjects" / "Airplanes" / "IVAO_A320";

void lf_prepare()
{
    fuzz::scratchFolder();
    fs::create_directories(g_inputFolder);
    const datagen::DataSource source = datagen::loadSource(datagen::defaultSourceFolder());
    fuzz::writeInput(g_dbaseTempPath, datagen::dbaseXml(source));
    gf_readDbaseFile(g_dbaseTempPath);
    fuzz::writeInput(g_fixesPath, datagen::fixesXml(source));
    gf_readFixesFile(g_fixesPath);
    for (const char* texture : {"texture.", "texture.KLM", "texture.KLM_0", "texture.1"}) {
        fs::create_directories(g_ivaoFolder / texture);
    }
}

std::list<LiveryData> lf_runTask(bool ivao, const fs::path& file)
{
    lf_clearScanReports();
    try {
        return ivao ? lf_searchIvaoLiveriesInFile(3, file) : lf_searchLiveriesinFile(3, file);
    } catch (const std::out_of_range&) {
        fuzz::note("out of range (short base_container)");
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, e.what());
    }
    return {};
}

void lf_checkRecords(const std::list<LiveryData>& records, bool ivao)
{
    std::map<std::string, const LiveryData*> firstOfTitle;
    std::map<std::string, std::set<std::string>> airlinesOfTitle;
    const LiveryData* previous = nullptr;
    for (const LiveryData& r : records) {
        FUZZ_CHECK_MSG(gf_isKnownAirline(r.airline), r.airline);
        FUZZ_CHECK_MSG(gf_isKnownType(r.model), r.model);
        FUZZ_CHECK(!r.title.empty());
        FUZZ_CHECK(r.priority == 3);
        FUZZ_CHECK_MSG(r.atcId.size() <= 12 && r.atcId.find('*') == std::string::npos, r.atcId);
        if (previous != nullptr) FUZZ_CHECK_MSG(!(r < *previous), r.title);
        previous = &r;
        if (ivao) FUZZ_CHECK(!r.cargo);
        auto [first, added] = firstOfTitle.try_emplace(r.title, &r);
        FUZZ_CHECK_MSG(added || (!ivao && first->second->model == r.model && first->second->cargo == r.cargo), r.title);
        FUZZ_CHECK_MSG(airlinesOfTitle[r.title].insert(r.airline).second, r.title + " " + r.airline);
    }
    std::lock_guard lock(g_liveryTitleMutex);
    FUZZ_CHECK_MSG(g_liveryTitleSet.size() == firstOfTitle.size(),
                   qel::format("{} titles claimed, {} given", g_liveryTitleSet.size(), firstOfTitle.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (lf_prepare(), true);
    (void)ready;
    fuzz::writeInput(g_ordinaryFile, data, size);
    fuzz::writeInput(g_ivaoFolder / "aircraft.cfg", data, size);
    for (const bool ivao : {false, true}) {
        const std::list<LiveryData> records = lf_runTask(ivao, ivao ? g_ivaoFolder / "aircraft.cfg" : g_ordinaryFile);
        lf_checkRecords(records, ivao);
        fuzz::note(qel::format("{}: {} records", ivao ? "ivao" : "ordinary", records.size()));
    }
    lf_clearScanReports();
    return 0;
}
