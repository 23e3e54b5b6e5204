/*
 * Writes small flight plan files for AI aircraft into a folder that it creates and removes, and
 * reports which aircraft could not be shown. gf_createFlightPlanFolder has to run first, since it
 * sets the path gf_removeFlightPlanFolder works on. The failure lists are only read or sorted
 * here; lf_matchLiveLivery uses gf_titleIsUncreatable to avoid a title that failed before.
 */
#include "liveai/flightPlans.h"

#include <algorithm>
#include <filesystem>

#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/textFile.h"
#include "liveai/creation.h"

std::vector<std::string_view> g_uncreatableTitles;
std::list<std::string> g_creationFailures;

namespace {
// Reported codes are outside input: an airport code holding markup must not break the plan file.
std::string lf_xmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each input character is replaced once in a single pass, so an ampersand written as part
        // of a replacement isn't escaped again.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

const char* lf_flightPlanType(int32_t category) {
    return category == 1 || category == 2 || category == 3 ? "IFR" : "VFR";
}
}  // namespace

bool gf_createFlightPlanFolder() {
    g_flightPlanFolder = gf_flightPlanFolderPath();
    // create_directory makes one level only, so the data folder has to exist before its subfolder.
    // Errors from these calls are raised to the caller, unlike in gf_removeFlightPlanFolder.
    if (!std::filesystem::exists(g_dataFolder)) std::filesystem::create_directory(g_dataFolder);
    if (!std::filesystem::exists(g_flightPlanFolder)) std::filesystem::create_directory(g_flightPlanFolder);
    return std::filesystem::exists(g_flightPlanFolder);
}

bool gf_removeFlightPlanFolder() {
    try {
        if (!g_flightPlanFolder.empty() && std::filesystem::exists(g_flightPlanFolder))
            std::filesystem::remove_all(g_flightPlanFolder);
        // A path that was never set counts as success, as there is nothing to remove.
        return g_flightPlanFolder.empty() || !std::filesystem::exists(g_flightPlanFolder);
    } catch (const std::exception& e) {
        gf_log(qel::format("gf_removeFlightPlanFolder: {}", e.what()));
        return false;
    }
}

std::filesystem::path gf_flightPlanFileName(uint32_t objectId) { return qel::format("{}.pln", objectId); }

bool gf_writeFlightPlan(const std::filesystem::path& path, const LiveAircraft& live) {
    OutFile file;
    if (!file.open(path)) return false;
    std::ostream& out = file.stream();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\n"
        << "<FlightPlan.FlightPlan>\n"
        << "<FPType>" << lf_flightPlanType(live.category) << "</FPType>\n"
        << "<DepartureID>" << lf_xmlText(live.origin) << "</DepartureID>\n"
        << "<DestinationID>" << lf_xmlText(live.destination) << "</DestinationID>\n"
        << "</FlightPlan.FlightPlan>\n"
        << "</SimBase.Document>\n";
    out.flush();
    return file.close();
}

std::vector<std::string> gf_creationFailureList() {
    // unique drops only adjacent duplicates, so the sort must come first: B, A, B becomes A, B.
    // Both change the shared list itself, whose newest-first order is lost after this call.
    g_creationFailures.sort();
    g_creationFailures.unique();
    std::vector<std::string> lines;
    lines.reserve(g_creationFailures.size());
    for (const std::string& entry : g_creationFailures) lines.push_back("  " + entry);
    return lines;
}

bool gf_titleIsUncreatable(std::string_view title) {
    // Compares the text, not the address, so a title from any source can be tested.
    return std::find(g_uncreatableTitles.begin(), g_uncreatableTitles.end(), title) != g_uncreatableTitles.end();
}

void gf_logUnmatchedTypes() {
    if (g_unmatchedAircraft.empty()) return;
    gf_log("\nNo match found for: ");
    for (const std::string& key : g_unmatchedAircraft) gf_log(key);
    gf_log("");
}
