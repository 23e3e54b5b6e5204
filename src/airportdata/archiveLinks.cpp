/*
 * Handles the two results of scanning one airport: a link to an archived file and a file generated
 * from the stands read. lf_archivedApfInfo finds the publisher and tries the link;
 * lf_writeGeneratedApf later picks its folder by that same publisher, so the lookup has to fill
 * the data first. Lookups run one at a time under g_archiveLookupMutex, while generated files are
 * written without it. Either step sets g_scanProducedApf on success, and problems with a link or a
 * save go to the scan log.
 */
#include "airportdata/archiveLinks.h"

#include <system_error>
#include <vector>

#include "airportdata/apfLocation.h"
#include "airportdata/apfWriter.h"
#include "airportdata/standIds.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/textFile.h"
#include "refdata/dbase.h"
#include "refdata/packageFolders.h"
#include "refdata/publisher.h"
#include "refdata/scanLog.h"

namespace fs = std::filesystem;

// Atomic because lf_writeGeneratedApf sets it without holding the lookup mutex, possibly while
// another task sets it too.
std::atomic<bool> g_scanProducedApf{false};
std::mutex g_archiveLookupMutex;

namespace {

// The link file in its folder (made when missing); false, with a scan log line, when it cannot be
// written: a link that is not there must not count as one.
bool lf_writeLinkFile(const fs::path& folder, const std::string& icao, const std::string& serverPath)
{
    std::error_code error;
    // The form with an error code does not throw. The code is not examined, since a folder that
    // could not be made shows up as a failed write just below.
    fs::create_directories(folder, error);
    const fs::path link = folder / gf_apfLinkName(icao);
    if (gf_writeTextFile(serverPath, link, true)) return true;
    gf_addScanLogLine(qel::format("{}link file {} could not be written", g_warningPrefix, link.string()));
    return false;
}

}  // namespace

std::string gf_simaddonArchivePath(const std::string& icao)
{
    return "archive/simaddon/" + icao + ".xml";
}

// Spaces become "%20" and other characters pass unchanged: "Some Pub" and "EGLL" give
// "archive/thirdparty/Some%20Pub/EGLL.xml".
std::string gf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao)
{
    std::string escaped;
    for (char c : publisher) {
        if (c == ' ')
            escaped += "%20";
        else
            escaped += c;
    }
    return "archive/thirdparty/" + escaped + "/" + icao + ".xml";
}

bool lf_linkSimaddonApf(const std::string& icao)
{
    // The list is asked before anything is written, so an airport that is not on it leaves no link
    // file behind.
    if (!g_simaddonAirports.contains(icao)) {
        gf_addScanLogLine(qel::format("{} does not exist as simaddon", icao));
        return false;
    }
    const std::string serverPath = gf_simaddonArchivePath(icao);
    if (!lf_writeLinkFile(gf_simaddonFolder(), icao, serverPath)) return false;
    gf_addScanLogLine(qel::format("{} airport {} linked to {}", "simaddon", icao, serverPath));
    return true;
}

// Looks for the airport in the publisher's list for the chosen simulator. The first item that
// lf_parsePrefixedInt accepts ends the search, and that call is also where archivedCount can get
// its value.
bool lf_linkThirdpartyApf(const std::string& publisher, const std::string& icao, int& archivedCount)
{
    const std::vector<ThirdPartyAirports>& list =
        MSFS_2020.current ? g_thirdPartyAirports2020 : g_thirdPartyAirports2024;
    bool found = false;
    for (const ThirdPartyAirports& entry : list) {
        // The search goes on past an entry of this publisher without a match, so a publisher may
        // have several entries in the list.
        if (entry.publisher != publisher) continue;
        for (const std::string& item : entry.airports) {
            if (lf_parsePrefixedInt(publisher, icao, item, archivedCount)) {
                found = true;
                break;
            }
        }
        // The break above leaves the item loop; this one leaves the loop over the entries.
        if (found) break;
    }
    if (!found) {
        gf_addScanLogLine(qel::format("thirdparty {}{} does not exist", publisher, icao));
        return false;
    }
    const std::string serverPath = gf_thirdpartyArchivePath(publisher, icao);
    if (!lf_writeLinkFile(gf_thirdpartyFolder(), icao, serverPath)) return false;
    gf_addScanLogLine(qel::format("thirdparty airport {} linked to {}", icao, serverPath));
    return true;
}

// The lock lasts until the return, link file and log lines included. The publisher fields are
// filled even when the result is false, so the caller can still generate a file from them.
bool lf_archivedApfInfo(ApfData& data, int& archivedCount, const fs::path& bglPath)
{
    const std::lock_guard<std::mutex> lock(g_archiveLookupMutex);
    // Reset first, so that an unknown publisher, a simaddon airport or a failed search gives 0 and
    // not the count of an earlier airport.
    archivedCount = 0;
    data.bglPath = bglPath.string();
    PublisherInfo info = gf_findPublisher(data.bglPath);
    data.publisher = std::move(info.publisher);
    data.manufacturer = std::move(info.manufacturer);
    data.creator = std::move(info.creator);
    if (data.publisher == "unknown") return false;
    const bool linked = data.publisher == "simaddon" ? lf_linkSimaddonApf(data.icao)
                                                     : lf_linkThirdpartyApf(data.publisher, data.icao, archivedCount);
    // Set to true or left alone: an airport without a link must not undo what another task
    // reported.
    if (linked) g_scanProducedApf = true;
    return linked;
}

// Changes the caller's data: the stands are left sorted, and bglPath may lose its beginning.
void lf_writeGeneratedApf(ApfData& data, int helipads)
{
    if (data.stands.empty()) return;
    if (data.publisher != "unknown") {
        // For a known publisher the path is cut to start at the community folder. A path without
        // that folder name stays whole.
        const size_t community = data.bglPath.find(g_communityFolderName);
        if (community != std::string::npos) data.bglPath.erase(0, community);
    }
    const fs::path folder = data.publisher == "simaddon" ? gf_simaddonFolder() : gf_thirdpartyFolder();
    const size_t count = data.stands.size();
    // One stand gives "1 position", two give "2 positions". The helipads are part of the count,
    // not added to it.
    std::string line = qel::format("Generated {}: {} position{}", data.icao + ".xml", count, count > 1 ? "s" : "");
    if (helipads > 0) line += qel::format(", of which {} helipad{}", helipads, helipads == 1 ? "" : "s");
    gf_addScanLogLine(std::move(line));
    // The writer keeps the order of the vector, so the sorting has to come before gf_writeApf.
    gf_sortStandsById(data.stands);
    // This form throws on failure, unlike the one in lf_writeLinkFile.
    fs::create_directories(folder);
    const fs::path path = folder / gf_apfXmlName(data.icao);
    // False selects the full form, with all attributes and no options.
    if (gf_writeApf(data, path, false))
        g_scanProducedApf = true;
    else
        gf_addScanLogLine(qel::format("{}Generating {} did not succeed", g_warningPrefix, path.string()));
}
