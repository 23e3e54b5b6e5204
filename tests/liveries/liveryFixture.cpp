/*
 * Sets up and takes down the small program environment in which the livery tests run. SetUp enters
 * the temporary folder, opens the log, fixes the settings, loads a little reference data and
 * empties the catalogue; TearDown empties catalogue and reference data again, closes the log and
 * returns to the former folder. All this state is process-wide, so leftovers would reach the next
 * test. The helpers supply input files and a replacement for the download, which loadCatalogue
 * puts in place before it reads and processes.
 */
#include "liveries/liveryFixture.h"

#include <pugixml.hpp>

#include "core/folders.h"
#include "core/log.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/textFileStrings.h"
#include "liveries/liveryData.h"
#include "liveries/liveryTables.h"
#include "liveries/matching.h"
#include "liveries/processing.h"
#include "liveries/regcodes.h"
#include "liveries/scanReports.h"
#include "refdata/codeScramble.h"
#include "refdata/dbase.h"

namespace {

void lf_fillReferenceData()
{
    gf_clearDbase();
    g_largeTypes = {"A319", "A320", "A321", "B737", "B738", "B739"};
    g_heavyTypes = {"A388", "B744", "B77W"};
    g_buzjetTypes = {"C56X", "CL60"};
    g_rotorcraftTypes = {"EC35"};
    g_highPerformanceTypes = {"F16"};
    g_similarTypeGroups = {{"A319", "A320", "A321"}, {"B737", "B738", "B739"}, {"B744", "B77W"}, {"C56X", "CL60"}};
    // The only data base record; the scan test that corrects records by registration relies on
    // these values.
    g_dbRecords = {{"PH-BXZ", DbRecord{"KLM", "B738", "KLC", false}}};
}

}  // namespace

void resetLiveryState()
{
    g_liveries.clear();
    lf_clearScanReports();
    lf_clearLiveryTables();
    lf_takeLiveryResetRequest();
    g_liveriesProcessed = false;
    g_regcodeReport.clear();
    for (auto& counter : g_matchesAtStep) counter = 0;
    g_liveryMatchHooks = {};
    // Reports a failed download without touching the network. A test that resets the state midway
    // also loses the source set by serveAigFixture.
    g_aigRegcodesDownload = [](const std::filesystem::path&) { return false; };
}

void LiveryFixture::SetUp()
{
    m_previousFolder = std::filesystem::current_path();
    // Must come before the folders are created, as the program's folder paths are relative to the
    // current folder.
    std::filesystem::current_path(m_dir.path());
    for (const auto& folder : {g_infoFolder, g_errorsFolder, g_regcodesFolder}) std::filesystem::create_directories(folder);
    gf_openLogAt(m_dir / "Log.txt");
    g_parametersPath = m_dir / "parameters.xml";
    RANDOM.current = false;
    MATCHING_DEPTH.current = 4;
    LOG.current = true;
    for (CheckBoxParameter* category : {&LIGHT_AIRCRAFT, &HIGH_PERF_AIRCRAFT, &HELICOPTERS}) category->current = true;
    lf_fillReferenceData();
    resetLiveryState();
}

void LiveryFixture::TearDown()
{
    resetLiveryState();
    gf_clearDbase();
    RANDOM.current = RANDOM.defaultValue;
    gf_closeLog();
    g_parametersPath.clear();
    // m_dir is destroyed after TearDown, so the process must have left that folder by then.
    std::filesystem::current_path(m_previousFolder);
}

std::string LiveryFixture::logText()
{
    // Lines still buffered would otherwise be missing from the text read.
    gf_flushLog();
    std::string text = readFile(m_dir / "Log.txt");
    std::erase(text, '\r');  // Log.txt ends its lines with CR LF
    return text;
}

std::filesystem::path LiveryFixture::fixture(const std::string& name)
{
    return sourceDir() / "tests" / "liveries" / "fixtures" / name;
}

void LiveryFixture::installCache(const std::string& name)
{
    std::filesystem::copy_file(fixture(name), g_liveriesScannedPath, std::filesystem::copy_options::overwrite_existing);
}

void LiveryFixture::serveAigFixture()
{
    // Uses only the static fixture(), so it captures nothing and does not depend on the lifetime
    // of the test object.
    g_aigRegcodesDownload = [](const std::filesystem::path& target) {
        pugi::xml_document document;
        if (!document.load_file(fixture("AIG-regcodes.xml").c_str())) return false;
        for (pugi::xml_node livery : document.child("AIG-regcodes").children("livery")) {
            pugi::xml_attribute reg = livery.attribute("reg");
            // A livery without this attribute stays as it is; the scan tests need one as a title
            // not to be used.
            if (!reg) continue;
            std::string stored;
            // Each code is scrambled by itself, so the commas between them stay readable.
            for (const std::string& code : gf_splitCommaList(reg.value())) {
                if (!stored.empty()) stored += ",";
                stored += gf_scrambleRegcode(code);
            }
            reg.set_value(stored.c_str());
        }
        return document.save_file(target.c_str());
    };
}

void LiveryFixture::installUserFiles()
{
    for (const auto& entry : std::filesystem::directory_iterator(fixture("my_regcodes"))) {
        // Throws if a file of that name is already there, so this can run only once per test, and
        // loadCatalogue includes it.
        std::filesystem::copy_file(entry.path(), g_regcodesFolder / entry.path().filename());
    }
}

void LiveryFixture::loadCatalogue()
{
    installCache();
    serveAigFixture();
    installUserFiles();
    lf_readLiveriesScanned();
    lf_processScannedLiveries();
}
