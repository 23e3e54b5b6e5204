#pragma once
// What the simulator link needs from the layers above it (shell, parking, live traffic,
// reference data, main window). The program installs these once at start-up; every hook left
// empty falls back to a harmless default (noted per hook), which is what the link's own tests use.
#include <functional>
#include <string>
#include <string_view>

// The two ends of a run the link asks for.
enum class SimExitRequest {
    SimWasClosed,  // "SIM WAS CLOSED", countdown 0
    Restart,       // "RESTART", with the countdown given
};

struct SimLinkHooks {
    // gf_requestExit of the shell. Default: logged only.
    std::function<void(SimExitRequest reason, int countdownSeconds)> requestExit;
    // g_exiting and g_closing of the shell. Default: false.
    std::function<bool()> exiting;
    std::function<bool()> closing;
    // g_activeThreads of the shell (+1 when a thread starts, -1 when it ends). Default: nothing.
    std::function<void(int delta)> countThread;

    // Static parking: the stand under a position (empty: none), and keeping the user's stand as
    // the reserved stand of the park airport (the head entry's reserved stand set and
    // my_park_airports.txt saved when it changed). Defaults: no stand; nothing.
    std::function<std::string(double latitude, double longitude)> userStand;
    std::function<void(const std::string& stand)> keepReservedStand;

    // Reference data and categories. Defaults: 0, 0, 0, the number as text.
    std::function<double(std::string_view type)> halfWingspan;  // nautical miles; 0 = unknown
    std::function<int(std::string_view type)> typeCategory;
    std::function<double()> maxHalfWingspan;
    std::function<std::string(int category)> categoryName;

    // Settings. Defaults: MSFS_2020 true, radius 40 nm.
    std::function<bool()> msfs2020;
    std::function<int()> trafficRadiusMetres;

    // Main window display members and the status line. Defaults: status and error texts are
    // logged ("Error {}" for an error), display members ignored.
    std::function<void(bool)> setSimConnected;
    std::function<void(bool)> setFlightRunning;
    std::function<void(const std::string&)> setSimulatorText;
    std::function<void(const std::string&)> setUserAircraftText;
    std::function<void(const std::string&)> setUserStandText;
    std::function<void(bool)> setUserAircraftKnown;
    std::function<void(const std::string& text, bool log)> setStatus;
    std::function<void(const std::string& text)> showError;
    std::function<void()> clearStatus;
};

// Installed before the link's thread starts; not changed while it runs.
extern SimLinkHooks g_simLinkHooks;

// The calls through the hooks, with their defaults.
void lf_requestExit(SimExitRequest reason, int countdownSeconds);
bool lf_exiting();
bool lf_closing();
void lf_countThread(int delta);
std::string lf_userStand(double latitude, double longitude);
void lf_keepReservedStand(const std::string& stand);
double lf_halfWingspan(std::string_view type);
int lf_typeCategory(std::string_view type);
double lf_maxHalfWingspan();
std::string lf_categoryName(int category);
bool lf_msfs2020();
int lf_trafficRadiusMetres();
void lf_setSimConnected(bool value);
void lf_setFlightRunning(bool value);
void lf_setSimulatorText(const std::string& text);
void lf_setUserAircraftText(const std::string& text);
void lf_setUserStandText(const std::string& text);
void lf_setUserAircraftKnown(bool value);
void lf_setStatus(const std::string& text, bool log);
void lf_showError(const std::string& text);
void lf_clearStatus();
