#include "platform/signals.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> g_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<Hwnd> g_closeWindow{nullptr};

extern "C" void lf_onCloseSignal(int)
{
    requestCloseFromSignal();
}

} // namespace

void requestCloseFromSignal() noexcept
{
    g_closeRequested.store(true);
}

bool takeCloseRequest() noexcept
{
    return g_closeRequested.exchange(false);
}

Hwnd closeSignalWindow()
{
    return g_closeWindow.load();
}

void gf_installCloseSignals(Hwnd window)
{
    g_closeWindow = window;
    struct sigaction action {};
    action.sa_handler = lf_onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void gf_removeCloseSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_closeWindow = nullptr;
    g_closeRequested = false;
}

} // namespace platform
