#include "shell/startUp.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/parametersXml.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "shell/controlHooks.h"
#include "shell/mainWindowProc.h"

std::jthread g_startUpThread;

namespace {

constexpr int32_t g_mustRunFromFolderCode = 41;

std::string lf_mustRunFromFolderText(std::string_view format)
{
    return qel::format(fmt::runtime(format), g_productName, g_productName);
}

// What a thread does with an exception that ends it: a user error is shown and ends only
// this thread; anything else is shown and ends the program.
void lf_handleException(const char* function)
{
    try {
        throw;
    } catch (const qel::UserErrorException& error) {
        gf_showError(error.what());
    } catch (const std::exception& error) {
        gf_showError(qel::format("{}: {}", function, error.what()));
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    } catch (...) {
        gf_showError("Unknown exception");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
}

// The start-up's work; the caller counts the thread in g_activeThreads.
void lf_startUpWork()
{
    try {
        gf_logFlushed("Start-up thread started");
        if (!std::filesystem::is_directory(g_docsFolder))
            throw qel::UserErrorException(g_mustRunFromFolderCode, lf_mustRunFromFolderText("{} must be run from the {} folder!"));
        gf_initParameters();
        g_manualLateralRange = LATERAL_RANGE.current.load();
    } catch (...) {
        lf_handleException("lf_startUpCORV");
    }
    // What the start-up found is in Log.txt now, also while the program then waits.
    gf_flushLog();
}

} // namespace

void lf_startUpCORV()
{
    ActiveThreadCount counted;
    lf_startUpWork();
}

void gf_startStartUpThread()
{
    // Counted before it exists: an end of the program right after WM_APP+1 must already
    // see it and wait for it, or it would run on while the process is torn down.
    g_activeThreads.fetch_add(1);
    struct Uncount {
        ~Uncount() { g_activeThreads.fetch_sub(1); }
    };
    try {
        // The previous start-up thread was detached when it started: nothing to join.
        g_startUpThread = std::jthread([] {
            Uncount counted;
            lf_startUpWork();
        });
    } catch (const std::system_error& error) {
        g_activeThreads.fetch_sub(1);
        gf_showError(qel::format("The start-up thread cannot be started: {}", error.what()));
        return;
    }
    g_startUpThread.detach();
}
