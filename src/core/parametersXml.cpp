#include "core/parametersXml.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/files.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/version.h"
#include "core/xml.h"

namespace {

// One load-change-save cycle of parameters.xml at a time, from whichever thread.
std::mutex g_parametersFileMutex;

ParametersWriter g_testWriter = nullptr;

std::string lf_pathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A single save or remove writes without the "saved" line; the start-up read logs its outcome.
bool lf_writeQuietly(const pugi::xml_document& document, const std::filesystem::path& path)
{
    if (g_testWriter)
        return g_testWriter(document, path);
    return gf_rewriteFile(path, [&](std::ostream& out) { gf_writeXml(document, out); });
}

bool lf_writeLogged(const pugi::xml_document& document, const std::filesystem::path& path)
{
    if (g_testWriter) {
        const bool saved = g_testWriter(document, path);
        gf_log(saved ? qel::format("\"{}\" saved", lf_pathText(path))
                     : qel::format("could not save to \"{}\"", lf_pathText(path)));
        return saved;
    }
    return gf_saveXml(document, path);
}

// A file that exists but does not load is moved aside as "<name>.bad" before anything is written
// over it, so the user's settings can still be recovered by hand. False when it could not be
// moved: the caller then writes nothing.
bool lf_keepBrokenFile(const std::filesystem::path& path, const pugi::xml_parse_result& result)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    gf_log(qel::format("\"{}\" could not be read: {} at offset {}", lf_pathText(path), result.description(),
                       result.offset));
    std::filesystem::path backup = path;
    backup += ".bad";
    std::filesystem::rename(path, backup, error);
    if (error) {
        gf_logWarning(qel::format("could not keep \"{}\" as \"{}\": {}", lf_pathText(path), lf_pathText(backup),
                                  error.message()));
        return false;
    }
    gf_log(qel::format("kept as \"{}\"", lf_pathText(backup)));
    return true;
}

// Visits every kept setting in the order of the file, by kind.
template <typename OnBool, typename OnInt, typename OnString>
void lf_forEachKept(const ParameterLists& lists, OnBool onBool, OnInt onInt, OnString onString)
{
    for (BoolParameter* p : lists.bools)
        onBool(*p);
    for (CheckBoxParameter* p : lists.checkBoxes)
        onBool(*p);
    for (IntParameter* p : lists.ints)
        onInt(*p);
    for (IntEditParameter* p : lists.intEdits)
        onInt(*p);
    for (StringParameter* p : lists.strings)
        onString(*p);
    for (TextParameter* p : lists.texts)
        onString(*p);
}

// Every kept setting with its current value: what a save writes when there is no file to
// change, so the other settings do not fall back to their defaults at the next start.
void lf_appendAllCurrent(pugi::xml_node parameters, const ParameterLists& lists)
{
    lf_forEachKept(
        lists, [&](BoolParameter& p) { gf_appendBoolParameter(parameters, p.name, p.current); },
        [&](IntParameter& p) { gf_appendIntParameter(parameters, p.name, p.current); },
        [&](StringParameter& p) {
            const std::string value = p.get();
            if (!(lf_isLiveryFolderKey(p.name) && value.empty()))
                gf_appendParameter(parameters, p.name, value);
        });
}

// An empty livery folder has no element: one that is there is removed.
void lf_readFolder(pugi::xml_document& document, StringParameter& folder)
{
    folder.readFolder(document);
    if (!folder.current.empty())
        return;
    // Every element of the key goes: a second one left behind would be read at the next start.
    for (pugi::xml_node node = gf_findParameter(document, folder.name); node;
         node = gf_findParameter(document, folder.name)) {
        if (!node.parent().remove_child(node)) break;
        gf_log("Parameter " + folder.name + " removed");
    }
}

// Reads every setting of a loaded file; a missing one is appended with its default (not the
// livery folders) when the file has the root "parameters".
void lf_readLoaded(pugi::xml_document& document, const ParameterLists& lists)
{
    pugi::xml_node root = document.child("parameters");
    lf_forEachKept(
        lists,
        [&](BoolParameter& p) {
            if (!p.read(document) && root)
                gf_appendBoolParameter(root, p.name, p.current);
        },
        [&](IntParameter& p) {
            if (!p.read(document) && root)
                gf_appendIntParameter(root, p.name, p.current);
        },
        [&](StringParameter& p) {
            if (lf_isLiveryFolderKey(p.name))
                lf_readFolder(document, p);
            else if (!p.read(document) && root)
                gf_appendParameter(root, p.name, p.get());
        });
}

// A new document with every kept setting at its default (no livery folders), each logged.
void lf_takeDefaults(pugi::xml_document& document, const ParameterLists& lists)
{
    pugi::xml_node root = document.append_child("parameters");
    lf_forEachKept(
        lists, [&](BoolParameter& p) { p.addDefault(root); }, [&](IntParameter& p) { p.addDefault(root); },
        [&](StringParameter& p) {
            if (lf_isLiveryFolderKey(p.name))
                p.current = p.defaultValue;
            else
                p.addDefault(root);
        });
}

void lf_showValues(const ParameterLists& lists)
{
    for (CheckBoxParameter* p : lists.checkBoxes)
        p->showCheck();
    for (IntEditParameter* p : lists.intEdits)
        p->showInControl();
    for (TextParameter* p : lists.texts)
        p->showInControl();
}

}  // namespace

pugi::xml_node gf_findParameter(const pugi::xml_document& document, const std::string& key)
{
    try {
        return document.select_node(gf_parameterXPath(key).c_str()).node();
    } catch (const pugi::xpath_exception& error) {
        gf_log(qel::format("xpath error for parameter {}: {}", key, error.what()));
        return {};
    }
}

void lf_setParametersWriter(ParametersWriter writer)
{
    g_testWriter = writer;
}

std::string gf_parameterXPath(std::string_view key)
{
    return qel::format("/parameters/parameter[@name='{}']", key);
}

bool lf_isLiveryFolderKey(std::string_view key)
{
    return key.find("lfolder") != std::string_view::npos;
}

bool gf_appendParameter(pugi::xml_node node, std::string_view key, std::string_view value)
{
    return gf_appendNameValue(node, "parameter", key, value);
}

bool gf_appendBoolParameter(pugi::xml_node node, std::string_view key, bool value)
{
    return gf_appendParameter(node, key, value ? "true" : "false");
}

bool gf_appendIntParameter(pugi::xml_node node, std::string_view key, int32_t value)
{
    return gf_appendParameter(node, key, qel::format("{}", value));
}

const ParameterLists& gf_parameterLists()
{
    static const ParameterLists lists{
        {&RANDOM},
        {&AEROWINX, &MSFS_2020, &CALLSIGN_OBJECTIDS, &COLLISION_USER_AIR, &COLLISION_USER_GND,
         &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP, &SCAN_LIVERIES, &LIG_AUTOMATIC,
         &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT,
         &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT, &PARK_SOFT, &PARK_FAKE, &WEEK, &INITIAL_LOAD_ONLY,
         &GUID_CHANGES},
        {&CUSTOM_PARKING_PERCENTAGE, &MAIN_WINDOW_X, &MAIN_WINDOW_Y, &LAST_EPOCH_TIME},
        {&MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE, &AIRPORT_RANGE,
         &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK},
        {&PROGRAM_VERSION, &MSFS_INSTALL_PATH, &PORT_NUMBER, &lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
         &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9, &PROGRAM_INSTALL_PATH, &MYSIMADDON24_VERSION,
         &MSFS_2024_INSTALL_PATH, &DESTINATION},
        {&BLOCK_CALLSIGN},
    };
    return lists;
}

void gf_readParameters(const ParameterLists& lists)
{
    gf_log(gf_starLine(70, 0, true, false, "parameters"));
    {
        std::lock_guard lock(g_parametersFileMutex);
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_file(g_parametersPath.c_str());
        if (!result) {
            const bool mayWrite = lf_keepBrokenFile(g_parametersPath, result);
            gf_log(lf_pathText(g_parametersPath) + " not found, default values taken:");
            pugi::xml_document defaults;
            lf_takeDefaults(defaults, lists);
            // When the broken file could not be kept aside it stays as it is; the run goes on
            // with the defaults.
            if (mayWrite)
                lf_writeLogged(defaults, g_parametersPath);
        } else {
            gf_log(qel::format("from \"{}\"", lf_pathText(g_parametersPath)));
            lf_readLoaded(document, lists);
            lf_writeLogged(document, g_parametersPath);
        }
    }
    gf_log(gf_starLine(70, 10, false, true, ""));
    // Only after the lock is released: showing a value may wait for the GUI thread.
    lf_showValues(lists);
}

void lf_saveParameterValue(const std::string& key, const std::function<std::string()>& currentText)
{
    std::lock_guard lock(g_parametersFileMutex);
    const std::string valueText = currentText();
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(g_parametersPath.c_str());
    pugi::xml_node root = result ? document.child("parameters") : pugi::xml_node();
    if (root) {
        const pugi::xml_node node = gf_findParameter(document, key);
        if (node) {
            // An element without a "value" attribute stays as it is.
            if (pugi::xml_attribute value = node.attribute("value"))
                value.set_value(valueText.c_str());
        } else {
            gf_appendParameter(root, key, valueText);
        }
    } else {
        if (!result) {
            if (!lf_keepBrokenFile(g_parametersPath, result)) {
                gf_log(qel::format("{}={}", key, valueText));
                gf_log("saving xml did not work?");
                return;
            }
            document.reset();
        }
        root = document.append_child("parameters");
        lf_appendAllCurrent(root, gf_parameterLists());
        if (!gf_findParameter(document, key))
            gf_appendParameter(root, key, valueText);
    }
    gf_log(qel::format("{}={}", key, valueText));
    if (!lf_writeQuietly(document, g_parametersPath))
        gf_log("saving xml did not work?");
}

bool lf_removeParameter(const std::string& key)
{
    std::lock_guard lock(g_parametersFileMutex);
    pugi::xml_document document;
    if (!document.load_file(g_parametersPath.c_str()))
        return false;
    bool removed = false;
    pugi::xml_node root = document.child("parameters");
    const pugi::xml_node node = gf_findParameter(document, key);
    if (root && node && node.parent() == root) {
        root.remove_child(node);
        gf_log("Parameter " + key + " removed");
        removed = true;
    }
    if (!lf_writeQuietly(document, g_parametersPath))
        gf_log("saving xml did not work?");
    return removed;
}

void lf_migrateParameters()
{
    const std::string programText = g_programVersion.text();
    const std::string stored = PROGRAM_VERSION.get();
    if (stored.empty()) {
        PROGRAM_VERSION.set(programText);
        return;
    }
    const Version old = gf_parseVersion(stored);
    if (old != g_programVersion)
        PROGRAM_VERSION.set(programText);
    if (old >= g_programVersion)
        return;

    gf_log(qel::format("This is a version update from {} -> {}", old.text(), programText));
    // File-system failures here end the start-up through the central reporter.
    std::filesystem::remove(g_installNewVersionPath);
    if (old < Version{10, 0, 0}) {
        if (std::filesystem::exists(g_simaddon2024Folder))
            std::filesystem::remove_all(g_simaddon2024Folder);
        for (CheckBoxParameter* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
            scan->current = true;
            scan->save();
            scan->showCheck();
        }
    }
    static const char* const obsoleteKeys[] = {
        "AFG_AUTOMATIC", "afolder0",       "afolder1",    "afolder2",      "afolder3",
        "afolder4",      "afolder5",       "afolder6",    "afolder7",      "afolder8",
        "afolder9",      "ARCHIVE_VERSION", "AIG_VERSION", "DBASE_VERSION", "DATA_CHECKED_AT_DATE",
        "AUTO_RANGE_FLIGHT_LEVEL", "DEFAULT_PARKING_PERCENTAGR",
    };
    for (const char* key : obsoleteKeys)
        lf_removeParameter(key);
    if (MAX_LIVE.current == 300) {
        MAX_LIVE.current = -1;
        MAX_LIVE.save();
        MAX_LIVE.showInControl();
        gf_log("Changed the old default Max Live value 300 into the new default value of -1");
    }
}

void gf_initParameters()
{
    gf_readParameters(gf_parameterLists());
    lf_migrateParameters();
    gf_setTrafficRadius(LATERAL_RANGE.current);
}
