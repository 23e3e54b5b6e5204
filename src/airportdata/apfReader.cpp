/*
 * Loads an airport file into the shared stand list and lays its learned file over it. gf_readApf
 * drives the work: it fetches a server path to disk, parses it, takes over the airport's
 * parameters, appends the stands to g_stands, lets lf_readLearned merge or replace them, and then
 * numbers them and computes their neighbours. Stands and options are built from the collected
 * texts in LoadedApf, so that object has to outlive the reading. The parameter readers and control
 * hooks here also serve the learned merge. g_stands is changed under g_standsMutex and is not
 * emptied here.
 */
#include "airportdata/apfReader.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <string_view>
#include <system_error>
#include <utility>

#include "airportdata/apfLocation.h"
#include "airportdata/apfTexts.h"
#include "airportdata/parkAirport.h"
#include "airportdata/qualityFactors.h"
#include "airportdata/registrations.h"
#include "core/errors.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/meta.h"
#include "core/parametersXml.h"
#include "core/settings.h"
#include "core/textFileStrings.h"
#include "core/xml.h"

namespace fs = std::filesystem;

namespace {

// Starts with no hooks set, so each use tests its hook first and the reading also works without a
// user interface. No lock guards it; installing hooks must not overlap with their use.
ApfControlHooks s_controlHooks;

// select_node yields an empty node when nothing matches; the three readers below turn that into
// nullopt.
pugi::xml_node lf_parameterNode(const pugi::xml_document& document, const std::string& key)
{
    return document.select_node(gf_parameterXPath(key).c_str()).node();
}

}  // namespace

void gf_setApfControlHooks(ApfControlHooks hooks)
{
    s_controlHooks = std::move(hooks);
}

// The reference is to the live hooks, not a copy: a later gf_setApfControlHooks changes what a
// holder of it sees.
const ApfControlHooks& gf_apfControlHooks()
{
    return s_controlHooks;
}

void gf_showInControl(Parameter& setting)
{
    if (s_controlHooks.showInControl)
        s_controlHooks.showInControl(setting);
}

void gf_enableControl(Parameter& control, bool enabled)
{
    if (s_controlHooks.enableControl)
        s_controlHooks.enableControl(control, enabled);
}

// Nullopt means the parameter is absent, which differs from a stored false: a learned file without
// it leaves most settings as they are.
std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node node = lf_parameterNode(document, key);
    if (!node)
        return std::nullopt;
    return gf_attributeAsBool(node, "value");
}

// A node whose value attribute is missing or not numeric gives 0, not nullopt; only an absent node
// lets a caller's default such as -1 apply.
std::optional<int32_t> lf_readIntParameter(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node node = lf_parameterNode(document, key);
    if (!node)
        return std::nullopt;
    return node.attribute("value").as_int();
}

std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, const std::string& key)
{
    const pugi::xml_node node = lf_parameterNode(document, key);
    if (!node)
        return std::nullopt;
    return std::string(node.attribute("value").as_string());
}

namespace {

// "cs" split at ":" as gf_splitAtColon splits it, written straight into the option.
void lf_splitCallsigns(std::string_view cs, std::string& prefix, std::string& suffix)
{
    // "AB:12" gives prefix "AB" and suffix "12"; "AB" alone gives an empty suffix. With a second
    // colon, as in "AB:1:2", the prefix is still "AB" but the suffix is dropped.
    const std::size_t colon = cs.find(':');
    if (colon == std::string_view::npos) {
        prefix.assign(cs);
        suffix.clear();
        return;
    }
    prefix.assign(cs.substr(0, colon));
    const std::string_view rest = cs.substr(colon + 1);
    if (rest.find(':') != std::string_view::npos)
        suffix.clear();
    else
        suffix.assign(rest);
}

}  // namespace

// Returns false only for a skipped tow entry, and then leaves the option untouched; the caller has
// to remove the element it added for it.
bool lf_buildOption(const OptTexts& texts, StandOption& option, int32_t ordinal, bool skipTow, bool learned)
{
    // The callsign before the colon begins "TOW " exactly when the whole text does.
    if (skipTow && texts.cs.substr(0, 4) == "TOW ")
        return false;
    lf_splitCallsigns(texts.cs, option.csPrefix, option.csSuffix);
    option.registration.assign(texts.reg);
    // A registration that resolves supplies both airline and type, and the file's own values are
    // ignored; these are used only when the lookup fails.
    if (!gf_airlineAndTypeOfRegistration(option.registration, option.airline, option.type)) {
        option.airline.assign(texts.airl);
        option.type.assign(texts.type);
    }
    // data() passes a pointer without the length, so the text must be zero-terminated in its
    // storage.
    option.soft = gf_textAsBool(texts.soft.data());
    option.day = texts.day;
    option.halfHours = lf_hours2bitset(texts.hh);
    option.ordinal = ordinal;
    option.learned = learned;
    return true;
}

// The options of all stands lie in one list, and a stand owns a run of it: firstOpt 4 and optCount
// 3 read entries 4, 5 and 6. Ordinals count only the options kept, so with a tow entry in the
// middle of three the others get 1 and 2.
std::vector<StandOption> lf_readOpts(const ParkPositionTexts& texts, const ParkPosTexts& parkPos, bool skipTow,
                                     bool learned)
{
    std::vector<StandOption> options;
    options.reserve(parkPos.optCount);
    int32_t ordinal = 1;
    for (std::size_t i = parkPos.firstOpt; i < parkPos.firstOpt + parkPos.optCount; ++i) {
        StandOption& option = options.emplace_back();
        if (lf_buildOption(texts.opts[i], option, ordinal, skipTow, learned))
            ++ordinal;
        else
            options.pop_back();
    }
    return options;
}

// Wraps a single node in a temporary one-stand collection, so it passes through the same option
// building as a whole file.
std::vector<StandOption> lf_readOpts(const pugi::xml_node& parkPos, bool skipTow, bool learned)
{
    ParkPositionTexts texts;
    ParkPosTexts& texts0 = texts.parkPositions.emplace_back();
    lf_collectOptTexts(parkPos, texts0, texts);
    return lf_readOpts(texts, texts0, skipTow, learned);
}

// Throws at the first repeated id, leaving the stands before it in the list. The caller decides
// their fate: the overload below publishes them, while lf_readLearned discards them for a handmade
// file. Tow entries are skipped and options are marked as not learned.
void lf_readParkPositions(const ParkPositionTexts& texts, std::vector<Stand>& stands)
{
    // The ids stay in the texts' storage while they are read.
    std::unordered_set<std::string_view> seen;
    seen.reserve(texts.parkPositions.size());
    for (const ParkPosTexts& parkPos : texts.parkPositions) {
        // Two stands without an id also count as duplicates, since their empty ids are equal.
        if (!seen.insert(parkPos.id).second)
            throw gf_userError(userErrors::duplicateStand, std::string(parkPos.id));
        std::vector<StandOption> options = lf_readOpts(texts, parkPos, true, false);
        // The file gives headings in degrees, the stand keeps radians: 90 becomes about 1.571.
        const StandPosition position{lf_textAsDouble(parkPos.latitude), lf_textAsDouble(parkPos.longitude),
                                     lf_textAsDouble(parkPos.heading) * g_degreesToRadians};
        stands.emplace_back(std::string(parkPos.id), std::move(options), position, lf_textAsDouble(parkPos.radius),
                            gf_textAsBool(parkPos.cargo.data()), gf_textAsBool(parkPos.ramp.data()),
                            gf_textAsBool(parkPos.heli.data()));
    }
}

void lf_readParkPositions(const ParkPositionTexts& texts)
{
    // Read into a list of its own first, so the lock is held only for each append.
    std::vector<Stand> stands;
    try {
        lf_readParkPositions(texts, stands);
    } catch (...) {
        // What was read before the fault stays, as the file listed it.
        std::lock_guard lock(g_standsMutex);
        for (Stand& stand : stands)
            g_stands.push_back(std::move(stand));
        // Passes the same exception on; gf_readApf does not catch it, so its caller receives it.
        throw;
    }
    for (Stand& stand : stands) {
        std::lock_guard lock(g_standsMutex);
        g_stands.push_back(std::move(stand));
    }
}

fs::path gf_parkApfDownloadPath()
{
    return g_airportsFolder / "park_airport.xml";
}

// Reports failure in two ways: most as a returned text, but a missing altitude, a duplicate stand
// or a failing existence test as an exception. An empty result means success.
std::string gf_readApf(const std::string& path, ApfInfo& info, uint64_t& qualityFactors, bool downloaded)
{
    if (!gf_parkAirportView().isSet())
        return "gf_readApf, no park airport set";
    fs::path file = path;
    if (!gf_isLocalApfPath(path)) {
        // With downloaded set, the file is expected to lie at this fixed path already.
        file = gf_parkApfDownloadPath();
        if (!downloaded)
            if (std::string error = lf_downloadApf(path, file); !error.empty())
                return error;
    }
    // Reset before loading because lf_readLearned can return early without setting it, and a value
    // from the previous airport would then remain.
    g_apfHandmade = false;
    // Released before the learned file is loaded, which then takes the same memory again.
    auto loaded = std::make_unique<LoadedApf>();
    if (const pugi::xml_parse_result result = lf_loadApf(file, *loaded); !result)
        return qel::format("{} could not be loaded: {}", path, result.description());
    const pugi::xml_document* const document = &loaded->document;
    if (!gf_checkMetaInfo(*document))
        return qel::format("{} but refused to load, copyright problem", path);

    g_rtTrafficWeek = lf_readIntParameter(*document, "RT_traffic_week").value_or(0);
    info.publisher = lf_readStringParameter(*document, "publisher").value_or("");
    const auto altitude = lf_readIntParameter(*document, "altitude");
    // Checked before the stands are read, so a file without an altitude adds none to g_stands.
    if (!altitude)
        throw gf_userError(userErrors::airportParameterMissing, "altitude");
    info.altitude = *altitude;
    gf_updateParkAirport([&](ParkAirportView& view) { view.elevationFt = *altitude; });
    info.name = lf_readStringParameter(*document, "airport_name").value_or("");

    lf_readParkPositions(loaded->texts);
    qualityFactors = gf_packQualityFactors(lf_readIntParameter(*document, "Qf_real").value_or(-1),
                                           lf_readIntParameter(*document, "Qf_soft").value_or(-1));
    loaded.reset();

    // Computed once here: saving the learned updates writes exactly this path.
    info.learnedPath = lf_learnedApfPath(path, info.publisher);
    std::error_code existsError;
    // A file that is merely not found sets no error code; only a failed test does, and that is
    // thrown. An empty learned path skips the test.
    const bool learnedExists = !info.learnedPath.empty() && fs::exists(info.learnedPath, existsError);
    if (existsError)
        throw fs::filesystem_error("exists", info.learnedPath, existsError);
    if (learnedExists) {
        // Needs info.name and the archived stands in place: it compares the airport names and
        // looks up learned stands by id in g_stands.
        lf_readLearned(info.learnedPath, info, g_apfHandmade);
        qualityFactors = gf_apfQualityFactors();
        if (g_apfHandmade)
            gf_log("A handmade airport file overruled the archived file!");
    } else {
        // The same default of 30 that lf_applySettings uses when a learned file lacks the
        // parameter.
        parking_percentage.current = 30;
        gf_enableControl(parking_percentage, false);
        gf_showInControl(parking_percentage);
        gf_logIndented(qel::format("{:24}: {}%", "parking_percentage", 30));
    }

    int32_t standCount = 0;
    {
        // Has to follow the learned merge, which can add stands or replace the whole list; numbers
        // and neighbours computed earlier would not match it.
        std::lock_guard lock(g_standsMutex);
        gf_numberStands(g_stands);
        gf_buildNeighbours(g_stands);
        standCount = static_cast<int32_t>(g_stands.size());
    }
    MainWindow::standCount = standCount;

    gf_log(qel::format("Airport file read from \"{}\" for {}", g_apfHandmade ? info.learnedPath.string() : path, info.name));
    gf_setDisplayText(MainWindow::publisherText, info.publisher, g_parkingPanel);
    MainWindow::handmadeAirport = g_apfHandmade.load();

    const std::string qualityText = lf_qualityFactorText(gf_qfReal(qualityFactors), gf_qfSoft(qualityFactors));
    gf_logIndented(qel::format("{:24}: {}", "publisher", info.publisher));
    gf_logIndented(qel::format("{:24}: {} ft", "altitude", info.altitude));
    gf_logIndented(qel::format("{:24}: {}", "num_parkpos", standCount));
    gf_logIndented(qel::format("{:24}: {}", "quality factor", qualityText));
    gf_logIndented(qel::format("{:24}: {}", "RT traffic week", g_rtTrafficWeek.load()));
    gf_setDisplayText(MainWindow::qualityText, qualityText, g_parkingPanel);
    gf_invalidatePanel(g_parkingPanel);

    g_staticParkingActive = true;
    gf_enableControl(FLUSH_STATIC_BUTTON, true);
    // Cleared after the learned settings are applied, so taking them over does not count as a
    // change.
    g_apfParametersChanged = false;
    gf_setParkElevation(info.altitude);
    // With no stands the text is returned although parameters, display and elevation have already
    // been updated.
    return standCount > 0 ? std::string() : std::string("no stands found");
}
