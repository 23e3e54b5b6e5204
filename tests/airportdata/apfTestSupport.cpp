/*
 * Builds airport file texts, stands and options for the tests and gives each ApfTest the same
 * starting state. SetUp moves into the temporary folder, installs a download fake fed from served,
 * and resets the global stands, flags, hooks and settings; TearDown clears the hooks, stands, park
 * airport and data base and returns to the previous folder. Settings are reset in SetUp only, so a
 * test may change them without restoring them.
 */
#include "apfTestSupport.h"

#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "airportdata/parkAirport.h"
#include "core/settings.h"
#include "refdata/dbase.h"
#include "refdata/download.h"

std::string gf_testApf(const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::string& parkPositions)
{
    // Names and values go in unescaped, so a caller must pass text that is already valid inside an
    // XML attribute.
    std::string text = "<?xml version=\"1.0\"?>\n" + g_testMeta + "<parameters>\n";
    for (const auto& [name, value] : parameters)
        text += "<parameter name=\"" + name + "\" value=\"" + value + "\"/>\n";
    return text + "</parameters>\n<parkpositions>\n" + parkPositions + "</parkpositions>\n";
}

void ApfTest::SetUp()
{
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    g_downloadBase = "http://127.0.0.1:1/corv/";
    // Captures the fixture, which does not outlive its test, hence the reset in TearDown. A URL
    // that is not in served is still recorded before the fake reports failure.
    gf_setApfDownloader([this](const std::string& url, const std::filesystem::path& file) {
        requested.push_back(url);
        const auto found = served.find(url);
        if (found == served.end())
            return false;
        writeFile(file, found->second);
        return true;
    });
    gf_resetParkAirport();
    gf_setParkAirport("EGLL", "LHR", 51.4706, -0.4619, 83);
    g_stands.clear();
    g_apfHandmade = false;
    g_apfParametersChanged = false;
    g_staticParkingActive = false;
    gf_setApfControlHooks({});
    gf_clearDbase();
    MSFS_2020.current = true;
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (BoolParameter* setting : {static_cast<BoolParameter*>(&LEARN_SOFT), static_cast<BoolParameter*>(&AUTO_RANGE),
                                   static_cast<BoolParameter*>(&PARK_FAKE), static_cast<BoolParameter*>(&WEEK),
                                   static_cast<BoolParameter*>(&PARK_SOFT),
                                   static_cast<BoolParameter*>(&INITIAL_LOAD_ONLY)})
        setting->current = setting->defaultValue;
    for (IntParameter* setting : {static_cast<IntParameter*>(&LATERAL_RANGE), static_cast<IntParameter*>(&MAX_LIVE),
                                  static_cast<IntParameter*>(&parking_percentage), static_cast<IntParameter*>(&MAX_FIT)})
        setting->current = setting->defaultValue;
    gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
}

void ApfTest::TearDown()
{
    gf_setApfDownloader({});
    gf_setApfControlHooks({});
    g_stands.clear();
    gf_resetParkAirport();
    gf_clearDbase();
    // Done before the fixture's TempDir member is destroyed, so the process no longer stands in
    // that folder.
    std::filesystem::current_path(m_previousFolder);
}

Stand gf_testStand(const std::string& id, double latitude, double longitude, double radiusMetres,
                   std::vector<StandOption> options)
{
    int32_t ordinal = 0;
    // Overwrites whatever ordinals the options came with: three options get 1, 2, 3.
    for (StandOption& option : options)
        option.ordinal = ++ordinal;
    // The flags are cargo, ramp and heli; the third position value is the heading in radians.
    return Stand(id, std::move(options), {latitude, longitude, 0}, radiusMetres, false, false, false);
}

StandOption gf_testOption(const std::string& registration, const std::string& airline, const std::string& type,
                          int32_t day, std::initializer_list<int> halfHours, bool soft)
{
    StandOption option;
    option.registration = registration;
    option.airline = airline;
    option.type = type;
    option.day = day;
    option.soft = soft;
    option.learned = true;
    option.ordinal = 1;
    for (int h : halfHours)
        option.halfHours.set(static_cast<size_t>(h));
    return option;
}
