#pragma once
// The main window's class, its window procedure and controls, and the window position.
#include <cstdint>

#include "platform/window.h"

// The product name: class name and title of the main window.
inline constexpr const char* g_productName = "Corvane";

// The two application messages that any thread posts to the main window (wParam, lParam 0).
inline constexpr uint32_t WM_START_RUN = platform::WM_APP + 1;   // start the start-up thread
inline constexpr uint32_t WM_END_PROGRAM = platform::WM_APP + 2; // save the position, close the log, quit

platform::LResult lf_wndProc(platform::Hwnd window, uint32_t message, platform::WParam wParam, platform::LParam lParam);
// Creates every control of the main window in its order, then repaints the option panel.
void lf_createControls(platform::Hwnd window, void* creationData);
// WM_COMMAND: a click on a check box or push button (optionHandlers.cpp); every command then
// repaints the option panel.
void lf_onCommand(platform::WParam wParam);

// After the position was saved from the window rectangle: each coordinate that now lies on a
// bound of its range (a minimised or lost window) goes back to its previous value, saved.
void lf_keepWindowPosition(int32_t previousX, int32_t previousY);
// WM_APP+2, step 1 to 3: the window position from the window rectangle into parameters.xml.
void lf_saveWindowPosition(platform::Hwnd window);
// Before the window is created: the position from parameters.xml, a bound value counting as
// unknown (replaced by the default and saved). No log lines for the values read.
void lf_readWindowPosition();
