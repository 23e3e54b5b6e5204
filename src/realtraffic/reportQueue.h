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
#include <deque>
#include <mutex>

#include "core/flightRecord.h"

extern std::deque<FlightRecord> g_flightReports;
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

// Reader side: under the mutex, when reports are accepted, stamps record.point.dueTick and appends a
// copy, dropping the oldest report when the queue is full. Returns whether the report was queued.
bool gf_handOverReport(FlightRecord& record);

// Under the mutex: from now on the reader queues reports (true) or drops them (false).
void gf_setAcceptReports(bool accept);

// Reports dropped because the queue was full, since the program started.
uint64_t gf_droppedReportCount();
