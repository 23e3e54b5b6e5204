#include "liveries/processing.h"

#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "liveries/liveryData.h"
#include "liveries/liveryTables.h"
#include "liveries/regcodes.h"
#include "liveries/similarTypes.h"

std::atomic<bool> g_liveriesProcessed{false};

namespace {

void lf_buildEverything()
{
    lf_buildAirlineTable();
    lf_buildMatchTables();
    lf_readInlineRegcodes();
    lf_readRegcodes();
    gf_log(qel::format("{} registration codes", g_regcodeTitles.size()));
    lf_buildModelTables();
    gf_log(qel::format("{} airlines, {} pax aircraft models and {} cargo aircraft models", g_airlineTable.size(),
                       g_modelTables[0].size(), g_modelTables[1].size()));
    gf_buildSimilarModels();
    lf_reportGenericLiveries();
    for (auto& list : g_categoryTypes) list.clear();
    for (int32_t category = 0; category <= 5; ++category) lf_reportCategory(category);
}

}  // namespace

void lf_processScannedLiveries()
{
    // A switch of simulator asked for new tables; the run that used the old ones has ended.
    if (lf_takeLiveryResetRequest()) {
        lf_clearLiveryTables();
        g_liveriesProcessed = false;
    }
    if (g_liveriesProcessed) {
        gf_log("Processing scanned liveries skipped; already done in previous start-up");
        return;
    }
    gf_log("\nProcessing scanned liveries");
    MainWindow::liveryCount = static_cast<int64_t>(g_liveries.size());
    gf_invalidatePanel(g_headerPanel);
    try {
        lf_buildEverything();
    } catch (...) {
        // Half-built tables would be built upon twice by the next start-up: leave none.
        lf_clearLiveryTables();
        throw;
    }
    g_liveriesProcessed = true;
}
