#pragma once
// The airport file reader: loads the park airport's file (downloading it first when it lies on
// the server), merges the learned file over it, numbers the stands and builds their
// neighbour lists. An "opt" of a file:
//   <opt reg="G-EUUA" airl="BAW" type="A320" soft="true" day="1" hh="14,15,16" cs="BAW123:BAW124" />
// Files are read leniently: a missing attribute reads as 0, false or the empty text; booleans
// are true when their text starts with 1, T, t, Y or y.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "airportdata/apfData.h"
#include "airportdata/apfTexts.h"

class Parameter;

// Loads the park airport's file into g_stands (expected empty) and fills info and the quality
// factors; returns an error text, empty on success. Throws qel::UserErrorException 65 (no
// "altitude") and 94 (a stand id twice), and the filesystem error of an existence test.
// A server path is downloaded first into the airports folder's "park_airport.xml"; with
// `downloaded` that download has already been made (by a worker) and is read as it is.
std::string gf_readApf(const std::string& path, ApfInfo& info, uint64_t& qualityFactors, bool downloaded = false);
// Where a server path's download is read from.
std::filesystem::path gf_parkApfDownloadPath();

// The stands of a file's park positions, appended to `stands` (archived, generated, added and handmade
// files: "opt" of a tow are skipped). Throws UserErrorException 94.
void lf_readParkPositions(const ParkPositionTexts& texts, std::vector<Stand>& stands);
// The same into g_stands, each stand appended under g_standsMutex.
void lf_readParkPositions(const ParkPositionTexts& texts);

// One option from its texts, with the given ordinal; false, the option untouched, when skipTow is set
// and its callsign begins "TOW ". Every field is written, so an option can be reused.
bool lf_buildOption(const OptTexts& texts, StandOption& option, int32_t ordinal, bool skipTow, bool learned);

// The name equals the literal; stops at the first difference, so no length is measured and
// nothing is read past the name's end.
template <std::size_t N>
bool lf_nameIs(const char* name, const char (&literal)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != literal[i])
            return false;
    return true;
}

// Visits the children named "opt" of a parkpos in document order, as children("opt") lists them.
template <class Visit>
void lf_forEachOpt(const pugi::xml_node& parkPos, Visit&& visit)
{
    for (pugi::xml_node child = parkPos.first_child(); child; child = child.next_sibling())
        if (lf_nameIs(child.name(), "opt"))
            visit(child);
}
// Every "opt" of a "parkpos", numbered from 1.
std::vector<StandOption> lf_readOpts(const pugi::xml_node& parkPos, bool skipTow, bool learned);
std::vector<StandOption> lf_readOpts(const ParkPositionTexts& texts, const ParkPosTexts& parkPos, bool skipTow,
                                     bool learned);

// The "value" of the parameter named key; absent when there is none.
std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, const std::string& key);
std::optional<int32_t> lf_readIntParameter(const pugi::xml_document& document, const std::string& key);
std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, const std::string& key);

// The learned-file merge (never throws; problems are logged and the archived stands stay).
void lf_readLearned(const std::filesystem::path& learnedPath, ApfInfo& info, std::atomic<bool>& handmade);
bool lf_applyLearnedStand(const ParkPositionTexts& texts, const ParkPosTexts& parkPos, Stand& stand);
bool lf_sameStandOption(const StandOption& existing, const StandOption& learned);
void lf_setMaxFit(int32_t value);
void lf_addManualStand(const std::string& id, std::vector<StandOption> options, const StandPosition& position,
                       double radiusMetres, bool cargo, bool ramp, bool heli);
// The name with "0" before its last "." (EGLL.xml gives EGLL0.xml).
std::filesystem::path lf_brokenLearnedCopyPath(const std::filesystem::path& learnedPath);

// What the reader does to the main window's controls and to shell state, installed by the
// shell. Each hook may be left empty (tests, before the window exists).
struct ApfControlHooks {
    std::function<void(Parameter& setting)> showInControl{};        // check box or edit field shows `current`
    std::function<void(Parameter& control, bool enabled)> enableControl{};
    std::function<void()> autoRange{};                              // applies the automatic traffic range
    std::function<int32_t()> manualLateralRange{};                  // LATERAL_RANGE as the user set it
    std::function<void(int32_t)> setManualLateralRange{};
};
void gf_setApfControlHooks(ApfControlHooks hooks);
const ApfControlHooks& gf_apfControlHooks();
// Through the installed hooks; nothing happens while a hook is empty.
void gf_showInControl(Parameter& setting);
void gf_enableControl(Parameter& control, bool enabled);
