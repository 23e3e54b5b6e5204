/*
 * Saves the park airport's stands to its learned file and reports the outcome on the status line.
 * lf_saveParkAirportFile catches whatever the write throws, while lf_writeLearnedFile checks the
 * path, numbers the options and gathers the airport's data. Which stands and options go in depends
 * on whether the loaded file is handmade. Everything is read from the global stand list and
 * airport info, so these must still be filled when the save runs.
 */
#include "parking/learnedSave.h"

#include <exception>
#include <filesystem>
#include <string>

#include "airportdata/apfData.h"
#include "airportdata/apfLocation.h"
#include "airportdata/apfWriter.h"
#include "airportdata/parkAirport.h"
#include "airportdata/qualityFactors.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/log.h"
#include "core/status.h"
#include "core/timeText.h"
#include "parking/standLearning.h"

namespace fs = std::filesystem;

namespace {

// What the learned file keeps of a stand: with a handmade file everything; otherwise the learned
// options only, and a stand only when it is manual, keeps learned options or was changed.
std::vector<Stand> lf_standsToWrite(bool handmade)
{
    std::vector<Stand> stands;
    stands.reserve(g_stands.size());
    for (const Stand& stand : g_stands) {
        if (handmade) {
            stands.push_back(stand);
            continue;
        }
        // Options are removed from a copy, so g_stands keeps its full lists.
        Stand copy = stand;
        std::erase_if(copy.options, [](const StandOption& option) { return !option.learned; });
        // Must follow the erasure, because a stand's schedules are matched to its options by
        // index.
        copy.optionsChanged();
        // A stand with five options, none learned, and no other change is left out entirely.
        if (copy.manual || !copy.options.empty() || copy.radiusChange || copy.cargoChange)
            stands.push_back(std::move(copy));
    }
    return stands;
}

// The learned path is made at load time below the learned folder; a path that has somehow left it
// is not written.
bool lf_insideLearnedFolder(const fs::path& path)
{
    // The comparison works on the path text alone and does not follow links on disk.
    const fs::path folder = gf_learnedFolder().lexically_normal();
    const fs::path normal = path.lexically_normal();
    const fs::path relative = normal.lexically_relative(folder);
    // An empty result means no relative path exists, a leading ".." means the path lies outside,
    // and "." is the folder itself. "learned/../x" normalises to "x" and is refused.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool lf_writeLearnedFile(const fs::path& path)
{
    if (path.empty() || !lf_insideLearnedFolder(path)) {
        gf_logWarning(qel::format("no learned file path for \"{}\"", path.string()));
        return false;
    }
    // Numbering comes before lf_standsToWrite copies the stands, so the copies carry it.
    for (Stand& stand : g_stands)
        gf_numberOptions(stand);
    const bool handmade = g_apfHandmade.load();
    ApfData data;
    data.icao = gf_parkAirportView().icao;
    data.airportName = g_parkApfInfo.name;
    data.publisher = g_parkApfInfo.publisher;
    data.altitude = g_parkApfInfo.altitude;
    // The quality factors stay 0 unless the file is handmade; then both are unpacked from one
    // combined value.
    data.qfReal = 0;
    data.qfSoft = 0;
    if (handmade) {
        const uint64_t factors = gf_apfQualityFactors();
        data.qfReal = gf_qfReal(factors);
        data.qfSoft = gf_qfSoft(factors);
    }
    data.rtTrafficWeek = 0;
    data.stands = lf_standsToWrite(handmade);
    // An existing folder is no error; a failure throws and is caught in lf_saveParkAirportFile.
    fs::create_directories(path.parent_path());
    return gf_writeApf(data, path, true);
}

}  // namespace

void lf_saveParkAirportFile()
{
    const fs::path path = g_parkApfInfo.learnedPath;
    // Stays false if the write throws, so an exception is reported like any failed save.
    bool saved = false;
    try {
        saved = lf_writeLearnedFile(path);
    } catch (const std::exception& error) {
        gf_logWarning(qel::format("exception in lf_saveParkAirportFile: {}", error.what()));
    } catch (...) {
        gf_logWarning("exception in lf_saveParkAirportFile");
    }
    const std::string now = gf_utcClockText();
    if (saved) {
        // Read before the reset below, since the message needs the count: 1 gives "1 update", 0
        // gives "0 updates".
        const int32_t updates = g_apfUpdates.load();
        gf_setStatus(qel::format("{}{} \"{}\" saved with {} update{} {}", now, g_apfHandmade.load() ? " handmade" : "",
                                 path.string(), updates, updates == 1 || updates < 0 ? "" : "s",
                                 g_apfParametersChanged.load() ? "and one or more parameter changes" : ""),
                     true);
    } else {
        gf_setStatus(qel::format("{} saving \"{}\" did not succeed", now, path.string()), true);
    }
    // Both are reset after a failed save too, so the counts do not carry over.
    g_apfUpdates = 0;
    g_apfParametersChanged = false;
}
