#pragma once
// The status line of the main window: one passing text, or a sticky error that hides every
// passing text until it is cleared. Callable from any thread; the caller only asks the GUI
// thread to repaint the status line. g_statusMutex is held while the line is logged (status
// mutex before log mutex).
#include <string>

// Shows a passing text; logs it (plain line) when `log` is set and the text is not empty.
// Ignored, and not logged, while an error text shows.
void gf_setStatus(const std::string& text, bool log);
// Shows a sticky error text and logs "Error {}".
void gf_showError(const std::string& text);
// Empties the passing text (gf_setStatus with an empty text and the log flag set).
void gf_clearStatus();
// Empties the error text (a restart, a parking adjustment, a new simulator path).
void gf_clearError();
// The once-a-second step of the status line: counts MainWindow::statusSeconds and clears a
// passing text that has shown for 25 ticks.
void gf_statusSecondTick();
