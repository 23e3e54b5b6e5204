#pragma once
// What a click on one of the main window's check boxes or push buttons does, and the follow-ups
// that the edit fields share with them. GUI thread. Work on the run's lists (aircraft, livery
// tables, the automatic range) is handed to the run thread through the flags of guiRequests.h.
#include <string>

#include "core/parameters.h"
#include "platform/window.h"

// lf_onCommand (mainWindowProc.h) is the WM_COMMAND entry.

// A parking setting changed while static parking runs: the learned airport file is to be saved
// and, unless INITIAL_LOAD_ONLY is on, an adjustment is requested at the next 15-second step
// (announced on the status line). Nothing without static parking.
void lf_parkingSettingChanged();

// A typed install path for the selected simulator's install path parameter: a path to the
// Community folder, or to a folder that holds it, is stored without "Community" and the run
// restarts; an empty path empties the parameter; anything else is reported.
void lf_newSimPath(StringParameter& installPath, const std::string& typedPath);
// "Community path found, ..." and a restart of the run in 3 seconds.
void lf_restartForNewPath();
