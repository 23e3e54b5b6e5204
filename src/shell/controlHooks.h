#pragma once
// What the lower subsystems do to the main window's controls, installed by the shell.
#include <atomic>
#include <cstdint>

// LATERAL_RANGE as the user set it, kept while the automatic range changes the setting.
extern std::atomic<int32_t> g_manualLateralRange;

// Installs the airport file reader's control hooks (show a setting in its control, enable a
// control, the manual traffic radius).
void gf_installControlHooks();
