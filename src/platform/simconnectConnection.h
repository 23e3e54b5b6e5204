#pragma once
// One client connection of the simulated simulator: the messages waiting for dispatch, the packet
// counter and whether the connection has ended. Shared by the client calls (simconnect.cpp) and the
// simulator (simulator.cpp); nothing else uses it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/simconnect.h"

namespace simc {

class Simulator;

struct Connection {
    std::weak_ptr<Simulator> simulator;
    mutable std::mutex mutex;
    // Told of every message queued, every dispatch done and the end; _any, so that a client's wait
    // for a message also ends at once on its stop request.
    mutable std::condition_variable_any changed;
    std::deque<std::vector<std::byte>> inbox;
    bool dispatching = false;
    // A frame in progress (under the mutex): what it posts reaches the client together, at its end,
    // so that a frame of a thousand answers wakes the client once and not once a message.
    bool frameHeld = false;
    // Written under the mutex; atomic so that every client call can test and count without taking it.
    std::atomic<bool> ended{false};  // the simulator went away or the client closed: calls fail
    std::atomic<uint32_t> lastPacketId{0};

    // Queues one message for dispatch (dropped once the connection ended).
    void post(std::vector<std::byte> message);
    // Marks the connection ended; what is queued can still be dispatched.
    void end();
    // Holds what is posted from now on until releaseFrame, which tells the client of it.
    void holdFrame();
    void releaseFrame();
    // What waitForMessage waits for (under the mutex).
    bool messageReady() const;
    // Inbox empty and no dispatch running.
    bool idle() const;
};

}  // namespace simc
