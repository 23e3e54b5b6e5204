#pragma once
// The start-up thread of each traffic run: the program folder check, the settings, the data
// folders, the update checks, the reference data, the simulator's folder, the RealTraffic
// detection, the airport list and the scans; then the traffic run on the same thread.
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "core/parameters.h"
#include "simlink/simClient.h"  // g_simClientThread

// The AIG registration codes file of older versions, removed from input at start-up.
inline const std::filesystem::path g_aigRegcodesFileName{"AIG-regcodes.xml"};

extern std::jthread g_startUpThread;
// The reference data base and fixes.xml were read; once per process, not again after a restart.
extern std::atomic<bool> g_referenceDataRead;
// A start-up thread runs (set before it starts, cleared as its very last action). The exit path
// posts no WM_APP+1 or WM_APP+2 while it is set.
extern std::atomic<bool> g_runThreadActive;

// Starts lf_startUpCORV on a new thread and detaches it (WM_APP+1).
void gf_startStartUpThread();
// The thread body.
void lf_startUpCORV();
// The settings, folders, update, reference data and install-path steps.
void lf_setUp();
// Creates the program's folders when missing and removes the data of older versions.
void lf_prepareDataFolders();
// An install path ending in "\Community" or "/Community" loses that part (saved).
void lf_trimCommunitySuffix(StringParameter& setting);
// Empties airports/archive/thirdparty (files first, then its sub-folders).
void lf_clearArchiveThirdparty();
// The livery step; scan is SCAN_LIVERIES's current value.
void lf_scanLiveriesStep(bool scan);
// The add-on airport scan.
void lf_scanAirportsStep();
// The header's airport counts: the airports in the third party and the simaddon folder of the
// selected simulator.
void lf_countAirportFolders();
// The RealTraffic installation this PC would have: <roaming>/InsideSystems/RealTraffic.jar.
std::filesystem::path gf_realTrafficJarPath();
