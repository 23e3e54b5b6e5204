#include "realtraffic/reportQueue.h"

#include <algorithm>
#include <utility>

#include "core/format.h"
#include "core/log.h"

ReportRing g_flightReports;

void ReportRing::pop_front()
{
    if (m_count == 0)
        return;
    m_head = index(1);
    --m_count;
}

FlightRecord& ReportRing::nextSlot()
{
    if (m_count == m_slots.size()) {
        // Full ring below the bound: grow, moving the records into order from the head.
        std::vector<FlightRecord> grown;
        std::size_t capacity = std::max<std::size_t>(64, m_slots.size() * 2);
        if (m_slots.size() < g_reportQueueLimit)
            capacity = std::min(capacity, g_reportQueueLimit);
        grown.reserve(capacity);
        for (std::size_t i = 0; i < m_count; ++i)
            grown.push_back(std::move(m_slots[index(i)]));
        grown.resize(grown.capacity());
        m_slots = std::move(grown);
        m_head = 0;
    }
    ++m_count;
    return m_slots[index(m_count - 1)];
}

void ReportRing::push_back(FlightRecord&& record) { nextSlot() = std::move(record); }
void ReportRing::push_back(const FlightRecord& record) { nextSlot() = record; }

void ReportRing::erase(iterator first, iterator last)
{
    const std::size_t from = first.position();
    const std::size_t to = std::min(last.position(), m_count);
    if (from >= to)
        return;
    if (from == 0) {
        m_head = index(to);
        m_count -= to;
        return;
    }
    for (std::size_t i = to; i < m_count; ++i)
        (*this)[from + i - to] = std::move((*this)[i]);
    m_count -= to - from;
}

void ReportRing::resize(std::size_t count)
{
    while (m_count > count)
        --m_count;
    while (m_count < count)
        nextSlot() = FlightRecord{};
}

void ReportRing::clear()
{
    m_head = 0;
    m_count = 0;
}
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
        g_flightReports.push_back(std::move(record));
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
