#pragma once
// The intake queue: flight reports travel here from the traffic reader's thread to the AI cycle.
// The reader appends at the back, the AI cycle takes from the front; both hold g_reportQueueMutex.
//
// The queue is bounded: when the AI cycle stands still (the main loop waiting for RealTraffic to
// re-connect, a long stall), the oldest reports are dropped so that memory stays bounded; their due
// steps have passed anyway. The first drop of a burst is logged once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "core/flightRecord.h"

// A ring of report slots that grows up to the queue's bound and is then reused: after the first minutes of
// a run, queueing a report allocates nothing and taking one frees nothing. The interface is the part of
// a deque that the reader and the AI cycle use. Each slot owns its record, so that the reader can hand
// over a whole record by exchanging it with the free slot at the back (exchangeBack) instead of copying
// its fields.
class ReportRing {
public:
    // Positions in queue order (0 is the front).
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FlightRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = FlightRecord*;
        using reference = FlightRecord&;

        iterator() = default;
        iterator(ReportRing* ring, std::size_t position) : m_ring(ring), m_position(position) {}
        FlightRecord& operator*() const { return (*m_ring)[m_position]; }
        FlightRecord* operator->() const { return &(*m_ring)[m_position]; }
        iterator& operator++() { ++m_position; return *this; }
        iterator operator++(int) { iterator was = *this; ++m_position; return was; }
        iterator operator+(std::ptrdiff_t n) const { return {m_ring, m_position + static_cast<std::size_t>(n)}; }
        bool operator==(const iterator& other) const { return m_position == other.m_position; }
        std::size_t position() const { return m_position; }

    private:
        ReportRing* m_ring = nullptr;
        std::size_t m_position = 0;
    };

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_count}; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    FlightRecord& front() { return *m_slots[m_head]; }
    const FlightRecord& front() const { return *m_slots[m_head]; }
    FlightRecord& back() { return *m_slots[index(m_count - 1)]; }
    const FlightRecord& operator[](std::size_t i) const { return *m_slots[index(i)]; }
    FlightRecord& operator[](std::size_t i) { return *m_slots[index(i)]; }
    void pop_front();
    // The record's fields move into the next slot.
    void push_back(FlightRecord&& record);
    void push_back(const FlightRecord& record);
    // `filled` becomes the back of the queue as it is, and comes back holding the record of the free
    // slot it took: a report taken earlier, whose strings keep their capacity for the next one.
    void exchangeBack(std::unique_ptr<FlightRecord>& filled);
    void clear();
    // Removes [first, last), keeping the order of the rest.
    void erase(iterator first, iterator last);
    // Drops reports at the back, or appends empty ones.
    void resize(std::size_t count);

private:
    std::size_t index(std::size_t i) const
    {
        const std::size_t at = m_head + i;
        return at < m_slots.size() ? at : at - m_slots.size();
    }
    std::unique_ptr<FlightRecord>& nextSlot();

    std::vector<std::unique_ptr<FlightRecord>> m_slots;  // every slot holds a record
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

extern ReportRing g_flightReports;
// Guards g_flightReports and g_acceptReports together.
extern std::mutex g_reportQueueMutex;
// While false the reader drops every report instead of queueing it.
extern bool g_acceptReports;
// AI steps (10 ms each) since the start; the AI cycle raises it, the reader stamps due steps with it.
extern std::atomic<int32_t> g_aiTick;

// Reports that fit in the queue: far more than a full traffic radius sends in the 30 s hand-over.
inline constexpr std::size_t g_reportQueueLimit = 20000;
// A report falls due 30 seconds (3000 AI steps) after it arrived.
inline constexpr int32_t g_handOverSteps = 3000;

// Reader side: under the mutex, when reports are accepted, stamps record.point.dueTick and moves the
// record's fields into the queue (the record is left to be refilled), dropping the oldest report when
// the queue is full. Returns whether the report was queued.
bool gf_handOverReport(FlightRecord& record);
// The same for a record the reader filled in place: the record itself goes into the queue, and `record`
// comes back holding a free one (ReportRing::exchangeBack). Not queued, it stays as it was.
bool gf_handOverReport(std::unique_ptr<FlightRecord>& record);

// Under the mutex: from now on the reader queues reports (true) or drops them (false).
void gf_setAcceptReports(bool accept);

// Reports dropped because the queue was full, since the program started.
uint64_t gf_droppedReportCount();
