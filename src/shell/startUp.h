#pragma once
// The start-up thread of each traffic run.
#include <filesystem>
#include <thread>

#include "simlink/simClient.h"  // g_simClientThread

// The AIG registration codes file that the start-up fetches and reads.
inline const std::filesystem::path g_aigRegcodesFileName{"AIG-regcodes.xml"};

extern std::jthread g_startUpThread;

// Starts lf_startUpCORV on a new thread and detaches it (WM_APP+1).
void gf_startStartUpThread();
// The thread body: the checks and settings of the run.
void lf_startUpCORV();
