/*
 * Keeps the main window's status line in MainWindow's shared fields, where an error text outranks
 * a passing one. Changes are made under g_statusMutex and followed by a repaint request for
 * g_statusPanel. A passing text ages by statusSeconds, which advances once per tick.
 */
#include "core/status.h"

#include <algorithm>
#include <mutex>

#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"

namespace {

constexpr int32_t g_statusShowSeconds = 25;   // once-a-second ticks a passing text stays

} // namespace

void gf_setStatus(const std::string& text, bool log)
{
    std::lock_guard lock(g_statusMutex);
    if (!MainWindow::errorText.empty()) return;
    MainWindow::statusText = text;
    // Zero in statusShownAt means no passing text, so one set before the first tick is stamped 1.
    // A text stamped 100 goes at tick 125.
    MainWindow::statusShownAt = text.empty() ? 0 : std::max(MainWindow::statusSeconds.load(), 1);
    if (log && !text.empty()) gf_log(text);
    gf_invalidatePanel(g_statusPanel);
}

void gf_showError(const std::string& text)
{
    std::lock_guard lock(g_statusMutex);
    // The passing text is dropped, not just hidden, so clearing the error later leaves the line
    // empty.
    MainWindow::statusText.clear();
    MainWindow::statusShownAt = 0;
    MainWindow::errorText = text;
    gf_log(qel::format("Error {}", text));
    gf_invalidatePanel(g_statusPanel);
}

void gf_clearStatus()
{
    gf_setStatus({}, true);
}

void gf_clearError()
{
    {
        std::lock_guard lock(g_statusMutex);
        MainWindow::errorText.clear();
    }
    gf_invalidatePanel(g_statusPanel);
}

void gf_statusSecondTick()
{
    std::lock_guard lock(g_statusMutex);
    const int32_t seconds = MainWindow::statusSeconds.fetch_add(1) + 1;
    const int32_t shownAt = MainWindow::statusShownAt.load();
    if (shownAt == 0 || seconds - shownAt < g_statusShowSeconds || !MainWindow::errorText.empty()) return;
    MainWindow::statusText.clear();
    MainWindow::statusShownAt = 0;
    gf_invalidatePanel(g_statusPanel);
}
