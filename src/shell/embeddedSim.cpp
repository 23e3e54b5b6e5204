/*
 * Turns the stored simulator choice, an optional JSON scenario and two environment variables into
 * one running embedded simulator, and shuts it down at the end. The start-up builds a default
 * scenario, replaces it with the file's if that reads without error, works out the ground height
 * and hands the result to the simulator. The reading helpers report bad input by throwing, and the
 * start-up turns that into a logged warning. The running simulator is shared through one
 * file-level pointer, which the start sets and the stop clears.
 */
#include "shell/embeddedSim.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/folders.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/parametersXml.h"
#include "core/xml.h"
#include "refdata/airportList.h"

namespace {

// Null before the start and after the stop. The caller of the start holds its own share, so
// clearing this one need not destroy the object.
std::shared_ptr<simc::Simulator> g_programSimulator;

// A variable set to nothing counts as unset, so callers need only test for null.
const char* lf_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// MSFS_2020 as parameters.xml holds it (the settings themselves are read later, by the start-up).
bool lf_storedMsfs2020()
{
    // Each failure on the way (no path, unreadable file, no such node) answers true, so 2024 is
    // chosen only by a value that was really found.
    pugi::xml_document document;
    if (g_parametersPath.empty() || !document.load_file(g_parametersPath.c_str())) return true;
    const pugi::xml_node node = gf_findParameter(document, "MSFS_2020");
    if (!node) return true;
    return gf_attributeAsBool(node, "value");
}

// The fallback covers a missing key only: a key that is present with a wrong type, JSON null
// included, throws even when it is optional.
double lf_number(const nlohmann::json& object, const char* key, double fallback, bool required)
{
    if (!object.contains(key)) {
        if (required) throw std::runtime_error(qel::format("\"{}\" is missing", key));
        return fallback;
    }
    const nlohmann::json& value = object.at(key);
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw std::runtime_error(qel::format("\"{}\" is no number", key));
    return value.get<double>();
}

std::string lf_text(const nlohmann::json& object, const char* key, const std::string& fallback)
{
    if (!object.contains(key)) return fallback;
    if (!object.at(key).is_string()) throw std::runtime_error(qel::format("\"{}\" is no text", key));
    return object.at(key).get<std::string>();
}

// The limits themselves pass: latitude 90 is accepted, 90.5 throws. NaN would slip through these
// comparisons, so the values must come from lf_number, which refuses it.
void lf_checkPosition(double latitude, double longitude)
{
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
        throw std::runtime_error(qel::format("position {} {} is not on the globe", latitude, longitude));
}

} // namespace

SimScenario gf_defaultScenario(bool msfs2020)
{
    SimScenario scenario;
    scenario.kind = msfs2020 ? simc::SimulatorKind::Msfs2020 : simc::SimulatorKind::Msfs2024;
    return scenario;
}

SimScenario gf_readScenario(const std::filesystem::path& path, bool defaultMsfs2020)
{
    std::ifstream file(path);
    if (!file) throw std::runtime_error("the file cannot be opened");
    // With exceptions switched off, malformed text comes back as a discarded value, so it ends in
    // the same error as a root that is no object.
    const nlohmann::json root = nlohmann::json::parse(file, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw std::runtime_error("no JSON object");
    SimScenario scenario = gf_defaultScenario(defaultMsfs2020);
    if (root.contains("kind")) {
        // Compared as a double: 2020.0 is accepted, 2020.5 is refused.
        const double kind = lf_number(root, "kind", 0, true);
        if (kind == 2020) scenario.kind = simc::SimulatorKind::Msfs2020;
        else if (kind == 2024) scenario.kind = simc::SimulatorKind::Msfs2024;
        else throw std::runtime_error("\"kind\" is neither 2020 nor 2024");
    }
    if (root.contains("user")) {
        const nlohmann::json& user = root.at("user");
        if (!user.is_object()) throw std::runtime_error("\"user\" is no object");
        scenario.userTitle = lf_text(user, "title", scenario.userTitle);
        scenario.userModel = lf_text(user, "model", scenario.userModel);
        if (user.contains("stand")) {
            const nlohmann::json& stand = user.at("stand");
            if (!stand.is_object()) throw std::runtime_error("\"stand\" is no object");
            scenario.latitude = lf_number(stand, "latitude", 0, true);
            scenario.longitude = lf_number(stand, "longitude", 0, true);
            scenario.headingDegrees = lf_number(stand, "heading", 0, false);
            lf_checkPosition(scenario.latitude, scenario.longitude);
        }
        // Read after the stand on purpose of order: with both present, the path's first point
        // replaces the stand's position while the stand's heading stays. "knots" is looked at only
        // here, so without a path it has no effect.
        if (user.contains("path")) {
            const nlohmann::json& points = user.at("path");
            if (!points.is_array() || points.empty()) throw std::runtime_error("\"path\" is no list of points");
            for (const nlohmann::json& point : points) {
                if (!point.is_object()) throw std::runtime_error("a point of \"path\" is no object");
                simc::PathPoint step{lf_number(point, "latitude", 0, true), lf_number(point, "longitude", 0, true),
                                     lf_number(point, "altitude", 0, true)};
                lf_checkPosition(step.latitude, step.longitude);
                scenario.path.push_back(step);
            }
            scenario.knots = lf_number(user, "knots", scenario.knots, false);
            if (scenario.knots <= 0) throw std::runtime_error("\"knots\" is not above 0");
            // The starting place follows the path, because both the simulator's start and the
            // search for the closest airport use it.
            scenario.latitude = scenario.path.front().latitude;
            scenario.longitude = scenario.path.front().longitude;
        }
    }
    // Left unset when the key is missing, which keeps a given height of 0 distinct from none
    // given.
    if (root.contains("groundElevation")) scenario.groundElevationFt = lf_number(root, "groundElevation", 0, true);
    if (root.contains("titles")) {
        const nlohmann::json& titles = root.at("titles");
        if (!titles.is_array()) throw std::runtime_error("\"titles\" is no list");
        for (const nlohmann::json& title : titles) {
            if (!title.is_string()) throw std::runtime_error("a title is no text");
            scenario.titles.push_back(title.get<std::string>());
        }
    }
    return scenario;
}

double gf_scenarioGroundFt(const SimScenario& scenario, const std::vector<Airport>& airports)
{
    if (scenario.groundElevationFt) return *scenario.groundElevationFt;
    const LatLon start{scenario.latitude, scenario.longitude};
    const Airport* closest = nullptr;
    double best = 0;
    for (const Airport& airport : airports) {
        const double d = gf_distanceNm(start, {airport.lat, airport.lon});
        // The first airport is taken whatever its distance, so the initial 0 in best is never
        // compared. The strict test keeps the earlier of two equals: with 12, 5 and 5 NM the
        // second airport wins.
        if (closest == nullptr || d < best) {
            closest = &airport;
            best = d;
        }
    }
    return closest != nullptr ? closest->alt : 0.0;
}

namespace {
// The airport list as the start-up will read it; one that cannot be read gives no airports here (the
// start-up reports it).
const std::vector<Airport>& lf_programAirports()
{
    try {
        gf_readAirports();
    } catch (const std::exception&) {
    }
    return g_airports;
}
} // namespace

std::shared_ptr<simc::Simulator> gf_startProgramSimulator()
{
    const bool msfs2020 = lf_storedMsfs2020();
    SimScenario scenario = gf_defaultScenario(msfs2020);
    if (const char* path = lf_environment("CORVANE_SCENARIO")) {
        try {
            // Assigned only once the whole file has been read, so an error halfway leaves the
            // default scenario untouched.
            scenario = gf_readScenario(path, msfs2020);
            gf_log(qel::format("Simulator scenario: {}", path));
        } catch (const std::exception& error) {
            gf_logWarning(qel::format("Scenario file {} not read: {}; the default scenario runs", path, error.what()));
        }
    }
    simc::SimulatorConfig config;
    config.kind = scenario.kind;
    // A run of hours must not hold what the simulator saw: only a trace asked for is recorded, and
    // then straight into its file.
    config.keepTrace = false;
    if (const char* path = lf_environment("CORVANE_SIM_TRACE")) config.traceFile = path;
    // The scenario holds degrees and the simulator takes radians: 90 becomes about 1.571.
    auto simulator = simc::startEmbeddedSimulator(config, scenario.titles, scenario.latitude, scenario.longitude,
                                                  scenario.headingDegrees * g_degToRad);
    if (!config.traceFile.empty() && !simulator->tracingToFile())
        gf_logWarning(qel::format("Simulator trace {} cannot be written; the run goes on without it",
                                  config.traceFile.string()));
    simulator->setUserAircraft(scenario.userTitle, scenario.userModel);
    // Needs the final scenario, since the starting place decides which airport counts. The airport
    // list is read even when the scenario gives its own height.
    const double ground = gf_scenarioGroundFt(scenario, lf_programAirports());
    simulator->setGroundElevation(ground);
    gf_log(qel::format("Simulator ground: {:.0F} ft", ground));
    // Without a path the user stays at the starting position.
    if (!scenario.path.empty()) simulator->flyUserAlong(scenario.path, scenario.knots);
    g_programSimulator = simulator;
    return simulator;
}

void gf_stopProgramSimulator()
{
    // Makes a stop without a start, or a second stop, do nothing.
    if (!g_programSimulator) return;
    // Real-time running ends before the close, and the pointer is dropped last because the calls
    // before it still go through it.
    g_programSimulator->stopRealTime();
    g_programSimulator->close();  // the streamed trace ends with "closed" and is flushed
    simc::Simulator::uninstall();
    g_programSimulator.reset();
}
