#include "platform/signals.h"

#include <semaphore.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/threadName.h"

namespace platform {
namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> g_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<Hwnd> g_closeWindow{nullptr};

// The handler posts this (sem_post is async-signal-safe) and a watcher thread wakes the message
// loop for it, so that the loop need not wake every 100 ms to look at the flag.
// Made before main, so that the handler only posts it (neither sem_init nor call_once may run there).
struct CloseSemaphore {
    sem_t semaphore;
    CloseSemaphore() { sem_init(&semaphore, 0, 0); }
    CloseSemaphore(const CloseSemaphore&) = delete;
    CloseSemaphore& operator=(const CloseSemaphore&) = delete;
};
CloseSemaphore g_closeSemaphore;
sem_t& g_closeSignalled = g_closeSemaphore.semaphore;
std::mutex g_watcherMutex;
std::thread g_watcher;
std::atomic<bool> g_watcherStops{false};

void lf_watchCloseSignals()
{
    gf_setThreadName("close-signal");
    for (;;) {
        while (sem_wait(&g_closeSignalled) != 0) {}  // EINTR: a signal came in during the wait
        if (g_watcherStops.load()) return;
        wakeMessageLoop();
    }
}

extern "C" void lf_onCloseSignal(int)
{
    requestCloseFromSignal();
}

} // namespace

void requestCloseFromSignal() noexcept
{
    g_closeRequested.store(true);
    sem_post(&g_closeSignalled);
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
    {
        std::lock_guard lock(g_watcherMutex);
        if (!g_watcher.joinable()) {
            g_watcherStops = false;
            g_watcher = std::thread(lf_watchCloseSignals);
        }
    }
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
    {
        std::lock_guard lock(g_watcherMutex);
        if (g_watcher.joinable()) {
            g_watcherStops = true;
            sem_post(&g_closeSignalled);
            g_watcher.join();
        }
    }
    g_closeWindow = nullptr;
    g_closeRequested = false;
}

} // namespace platform
