#pragma once
// The program's entry: one instance, the log, the main window, the message loop.
#include <filesystem>

#include "platform/window.h"

// The whole program; returns the process exit code: -1 for a second instance, 0 after an
// orderly end, 0 when the window could not be created, 1 when the log could not be opened,
// 2 when the user's application data folder cannot be found or created.
int gf_corvaneMain();
// Registers the class, creates the window, creates the data folder, posts WM_APP+1 and
// runs the message loop; returns the loop's code (0 when there was no window).
int gf_runMainWindow();
// Waits for the main window object, reads the window position and creates, shows and
// updates the window.
bool initInstance(const char* className);
// Off screen with CORVANE_WINDOW_PNG set: the window as it is now, written once (the first call
// wins: the close takes it as the exit begins, the end of the program when nothing did). GUI thread.
void gf_writeWindowSnapshot();
