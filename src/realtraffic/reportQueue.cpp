#include "realtraffic/reportQueue.h"

#include "core/format.h"
#include "core/log.h"

std::deque<FlightRecord> g_flightReports;
std::mutex g_reportQueueMutex;
bool g_acceptReports = false;
std::atomic<int32_t> g_aiTick{0};

namespace {
// Both under g_reportQueueMutex.
bool s_dropping = false;
uint64_t s_dropped = 0;
}  // namespace

bool gf_handOverReport(FlightRecord& record) {
    bool logBurst = false;
    std::size_t queued = 0;
    {
        std::lock_guard lock(g_reportQueueMutex);
        if (!g_acceptReports) return false;
        record.point.dueTick = g_aiTick.load() + g_handOverSteps;
        if (g_flightReports.size() >= g_reportQueueLimit) {
            g_flightReports.pop_front();
            ++s_dropped;
            logBurst = !s_dropping;
            s_dropping = true;
        } else {
            s_dropping = false;
        }
        g_flightReports.push_back(record);
        queued = g_flightReports.size();
    }
    // Logged outside the queue lock: nobody calls out of the log while holding another lock for long.
    if (logBurst)
        gf_logWarning(qel::format("intake queue full at {} reports: the oldest are dropped until it drains", queued));
    return true;
}

void gf_setAcceptReports(bool accept) {
    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = accept;
}

uint64_t gf_droppedReportCount() {
    std::lock_guard lock(g_reportQueueMutex);
    return s_dropped;
}
