// The README run's park airport, made by the run script's own lines: its archived EHAM file reads with
// the airport's name, and the scenario puts the user's aircraft on one of that file's stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "airportdata/apfReader.h"
#include "airportdata/stands.h"
#include "apfTestSupport.h"
#include "core/geodesy.h"

namespace fs = std::filesystem;

namespace {

// The lines of the script from the first that starts with `first` to the first after it that
// holds `last`; empty when either is missing.
std::string lf_scriptBlock(const std::string& script, const std::string& first, const std::string& last)
{
    std::istringstream lines(script);
    std::string line;
    std::string block;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside && line.rfind(first, 0) == 0) inside = true;
        if (!inside) continue;
        block += line + "\n";
        if (line.find(last) != std::string::npos) return block;
    }
    return {};
}

class RunScriptFiles : public ApfTest {};

TEST_F(RunScriptFiles, TheParkAirportFileNamesItsAirportAndTheUserStandsOnOfItsStands)
{
    const std::string script = readFile(sourceDir() / "scripts/run.sh");
    const std::string scenario = lf_scriptBlock(script, "# The embedded simulator:", "> \"$run/scenario.json\"");
    const std::string airportFile =
        lf_scriptBlock(script, "stock=$build/demo-server/MSFS/archive/stock", "> \"$stock/EHAM.xml\"");
    ASSERT_FALSE(scenario.empty());
    ASSERT_FALSE(airportFile.empty());
    const fs::path folder = fs::absolute(dir.path());
    writeFile("make.sh", "set -euo pipefail\nrun=" + folder.string() + "/run\nbuild=" + folder.string() +
                             "/build\nmkdir -p \"$run\"\ntitles=(\"Corvane AI B738 KLM PH-BXA\")\n" + scenario +
                             airportFile);
    ASSERT_EQ(std::system("bash make.sh"), 0);

    ApfInfo info;
    uint64_t factors = 0;
    g_stands.clear();
    // Read as the program reads it: downloaded from the server folder the run serves.
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EHAM.xml"] =
        readFile("build/demo-server/MSFS/archive/stock/EHAM.xml");
    ASSERT_EQ(gf_readApf("archive/stock/EHAM.xml", info, factors), "");
    EXPECT_EQ(info.name, "Amsterdam Airport Schiphol");
    EXPECT_EQ(info.publisher, "Asobo");
    ASSERT_FALSE(g_stands.empty());

    std::ifstream scenarioFile("run/scenario.json");
    const nlohmann::json user = nlohmann::json::parse(scenarioFile).at("user").at("stand");
    const LatLon userAt{user.at("latitude").get<double>(), user.at("longitude").get<double>()};
    double nearest = std::numeric_limits<double>::max();
    const Stand* nearestStand = nullptr;
    for (const Stand& stand : g_stands) {
        const double distance = gf_distanceNm(userAt, LatLon{stand.latitude, stand.longitude});
        if (distance < nearest) {
            nearest = distance;
            nearestStand = &stand;
        }
    }
    ASSERT_NE(nearestStand, nullptr);
    EXPECT_LT(nearest, nearestStand->radius) << "nearest stand " << nearestStand->id << " at "
                                             << nearest * g_nmToMetres << " m";
    g_stands.clear();
}

}  // namespace
