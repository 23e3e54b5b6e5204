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

std::unique_ptr<FlightRecord>& ReportRing::nextSlot()
{
    if (m_count == m_slots.size()) {
        // Full ring below the bound: grow, moving the records into order from the head. The new slots'
        // records are made first, so that a failed allocation leaves the ring as it was.
        std::size_t capacity = std::max<std::size_t>(64, m_slots.size() * 2);
        if (m_slots.size() < g_reportQueueLimit)
            capacity = std::min(capacity, g_reportQueueLimit);
        std::vector<std::unique_ptr<FlightRecord>> grown(capacity);
        for (std::size_t i = m_count; i < capacity; ++i)
            grown[i] = std::make_unique<FlightRecord>();
        for (std::size_t i = 0; i < m_count; ++i)
            grown[i] = std::move(m_slots[index(i)]);
        m_slots = std::move(grown);
        m_head = 0;
    }
    ++m_count;
    return m_slots[index(m_count - 1)];
}

void ReportRing::push_back(FlightRecord&& record) { *nextSlot() = std::move(record); }
void ReportRing::push_back(const FlightRecord& record) { *nextSlot() = record; }
void ReportRing::exchangeBack(std::unique_ptr<FlightRecord>& filled) { nextSlot().swap(filled); }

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
        m_slots[index(from + i - to)].swap(m_slots[index(i)]);
    m_count -= to - from;
}

void ReportRing::resize(std::size_t count)
{
    while (m_count > count)
        --m_count;
    while (m_count < count)
        *nextSlot() = FlightRecord{};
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

// Both hand-overs: under the mutex, stamp the due step, make room, and let `queue` put the report at the
// back.
template <class Queue>
bool lf_handOver(TrackPoint& point, Queue queue) {
    bool logBurst = false;
    std::size_t queued = 0;
    {
        std::lock_guard lock(g_reportQueueMutex);
        if (!g_acceptReports) return false;
        point.dueTick = g_aiTick.load() + g_handOverSteps;
        if (g_flightReports.size() >= g_reportQueueLimit) {
            g_flightReports.pop_front();
            ++s_dropped;
            logBurst = !s_dropping;
            s_dropping = true;
        } else {
            s_dropping = false;
        }
        queue();
        queued = g_flightReports.size();
    }
    // Logged outside the queue lock: nobody calls out of the log while holding another lock for long.
    if (logBurst)
        gf_logWarning(qel::format("intake queue full at {} reports: the oldest are dropped until it drains", queued));
    return true;
}

}  // namespace

bool gf_handOverReport(FlightRecord& record) {
    return lf_handOver(record.point, [&] { g_flightReports.push_back(std::move(record)); });
}

bool gf_handOverReport(std::unique_ptr<FlightRecord>& record) {
    return lf_handOver(record->point, [&] { g_flightReports.exchangeBack(record); });
}

void gf_setAcceptReports(bool accept) {
    std::lock_guard lock(g_reportQueueMutex);
    g_acceptReports = accept;
}

uint64_t gf_droppedReportCount() {
    std::lock_guard lock(g_reportQueueMutex);
    return s_dropped;
}
