#pragma once
// SIGINT and SIGTERM ask the main window to close, as its close button does. The handler only
// sets an atomic flag and posts a semaphore (both async-signal-safe); a watcher thread, waiting
// on the semaphore, wakes the message loop, which takes the flag and sends WM_CLOSE to the
// window registered here.
#include "platform/window.h"

namespace platform {

// Installs the handlers for SIGINT and SIGTERM and starts the watcher; `window` gets WM_CLOSE on
// a signal.
void gf_installCloseSignals(Hwnd window);
// Restores the default handlers, ends the watcher and forgets the window.
void gf_removeCloseSignals();
// What the handler does; callable from a signal handler or a test.
void requestCloseFromSignal() noexcept;
// Called by the message loop: true once per request since the last call.
bool takeCloseRequest() noexcept;
// The window that a request closes (null when none is registered).
Hwnd closeSignalWindow();

} // namespace platform
