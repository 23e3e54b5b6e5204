// The client calls: each checks its connection, takes a packet id and hands the call to the
// simulator; dispatch delivers the queued messages in order, with no lock held during the callback.
#include "platform/simconnect.h"

#include <utility>

#include "platform/simconnectConnection.h"
#include "platform/simulator.h"

namespace simc {

// Messages arriving after the end are dropped. While a frame is held they queue up without waking
// anyone; releaseFrame then wakes the waiters for all of them together.
void Connection::post(std::vector<std::byte> message) {
    std::lock_guard lock(mutex);
    if (ended) return;
    inbox.push_back(std::move(message));
    if (!frameHeld) changed.notify_all();
}

// Lifts a frame hold and wakes the waiters, so none stays blocked on a dead connection. The inbox
// is left as it is: callDispatch can still deliver what was queued before the end.
void Connection::end() {
    std::lock_guard lock(mutex);
    ended = true;
    frameHeld = false;
    changed.notify_all();
}

// Holds back waitForMessage, not callDispatch, which takes queued messages whether or not a frame
// is held.
void Connection::holdFrame() {
    std::lock_guard lock(mutex);
    frameHeld = true;
}

void Connection::releaseFrame() {
    std::lock_guard lock(mutex);
    frameHeld = false;
    changed.notify_all();
}

// Reads the inbox, so the caller must hold the mutex. An ended connection counts as ready even
// with an empty inbox, which lets a waiter return and find out.
bool Connection::messageReady() const {
    return (!inbox.empty() && !frameHeld) || ended.load();
}

// An empty inbox is not enough: the last message may have been taken out while its callback is
// still running, and `dispatching` covers that time. Call with the mutex held.
bool Connection::idle() const {
    return inbox.empty() && !dispatching;
}

// The data record begins directly behind the fixed part of the message; recordSize tells how many
// bytes of it there are.
const std::byte* recordOf(const RecvSimObjectData* message) {
    return reinterpret_cast<const std::byte*>(message) + sizeof(RecvSimObjectData);
}

std::size_t recordSize(const RecvSimObjectData* message, std::size_t messageSize) {
    (void)message;
    // The sizes are unsigned, so for a message no longer than the fixed part a plain subtraction
    // could wrap to a huge number; such a message gives 0.
    return messageSize > sizeof(RecvSimObjectData) ? messageSize - sizeof(RecvSimObjectData) : 0;
}

namespace {

// Runs one client call: the connection must be live; the call gets the next packet id.
template <typename Body>
Result lf_forward(const Handle& handle, std::string_view callName, Body&& body) {
    if (!handle) return FAIL;
    // The connection does not keep the simulator alive; this local pointer does so until the call
    // has returned.
    std::shared_ptr<Simulator> simulator = handle->simulator.lock();
    if (handle->ended || !simulator) return FAIL;
    // fetch_add returns the old value: with 4 stored, this call gets 5 and 5 is stored. The id is
    // taken before the failure check below, so a call made to fail there still uses one up.
    const uint32_t packetId = handle->lastPacketId.fetch_add(1) + 1;
    if (simulator->clientCallFails(callName)) return FAIL;
    return body(*simulator, *handle, packetId);
}

}  // namespace

// The handle is emptied first and set only after the simulator has accepted the connection, so it
// is empty after any failure. Resetting only drops this reference; it does not call close for an
// earlier connection.
Result open(Handle& handle, std::string_view applicationName) {
    handle.reset();
    std::shared_ptr<Simulator> simulator = Simulator::installed();
    if (!simulator || !simulator->isOpen() || simulator->clientCallFails("open")) return FAIL;
    auto connection = std::make_shared<Connection>();
    connection->simulator = simulator;
    if (!succeeded(simulator->clientOpen(connection, applicationName))) return FAIL;
    handle = std::move(connection);
    return OK;
}

// Closing a connection the simulator already ended (it quit) still succeeds: nothing is left open.
Result close(const Handle& handle) {
    if (!handle) return FAIL;
    // A failure reported here leaves the connection open and its inbox untouched, so close can be
    // called again.
    if (std::shared_ptr<Simulator> simulator = handle->simulator.lock()) {
        if (simulator->clientCallFails("close")) return FAIL;
        simulator->clientClose(*handle);
    }
    // end() locks the mutex itself, so it has to run before the lock below is taken.
    handle->end();
    std::lock_guard lock(handle->mutex);
    // Undelivered messages are discarded, so the next callDispatch finds an empty inbox on an
    // ended connection and fails.
    handle->inbox.clear();
    handle->changed.notify_all();
    return OK;
}

// Runs until the inbox is empty, including messages that arrive during the callbacks. An ended
// connection is reported only by a call that delivered nothing: with two messages left, the first
// call delivers both and returns OK, the next returns FAIL.
Result callDispatch(const Handle& handle, DispatchProc proc, void* context) {
    if (!handle || !proc) return FAIL;
    bool delivered = false;
    for (;;) {
        std::vector<std::byte> message;
        {
            std::lock_guard lock(handle->mutex);
            if (handle->inbox.empty()) {
                handle->dispatching = false;
                handle->changed.notify_all();
                if (!delivered && handle->ended) return FAIL;
                return OK;
            }
            message = std::move(handle->inbox.front());
            handle->inbox.pop_front();
            // Set under the same lock that removes the message, so idle() cannot see an empty
            // inbox before the callback has run.
            handle->dispatching = true;
        }
        // Clears `dispatching` if the callback throws; without it idle() would stay false. After a
        // normal return it is disarmed, and the flag stays set until the loop finds the inbox
        // empty.
        struct Done {
            Connection& c;
            bool active = true;
            ~Done() {
                if (!active) return;
                std::lock_guard lock(c.mutex);
                c.dispatching = false;
                c.changed.notify_all();
            }
        } done{*handle};
        // The bytes belong to the local `message` and are gone after this round, so the callback
        // must copy whatever it wants to keep.
        proc(reinterpret_cast<const RecvHeader*>(message.data()), static_cast<uint32_t>(message.size()), context);
        done.active = false;
        delivered = true;
    }
}

// Blocks until a message is ready, the connection ends or a stop is requested. OK may therefore
// mean that the connection ended, which callDispatch then reports; FAIL on a valid handle means a
// stop with nothing ready.
Result waitForMessage(const Handle& handle, const std::stop_token& stop) {
    if (!handle) return FAIL;
    std::unique_lock lock(handle->mutex);
    const bool ready = handle->changed.wait(lock, stop, [&] { return handle->messageReady(); });
    return ready ? OK : FAIL;
}

// Does not go through lf_forward, so asking takes no id itself. Ask right after the call in
// question, since any further call on this connection moves the number on. On failure `packetId`
// is left unchanged.
Result getLastSentPacketId(const Handle& handle, uint32_t& packetId) {
    if (!handle) return FAIL;
    std::shared_ptr<Simulator> simulator = handle->simulator.lock();
    if (simulator && simulator->clientCallFails("getLastSentPacketId")) return FAIL;
    std::lock_guard lock(handle->mutex);
    if (handle->ended) return FAIL;
    packetId = handle->lastPacketId;
    return OK;
}

Result subscribeToSystemEvent(const Handle& h, uint32_t eventId, std::string_view eventName) {
    return lf_forward(h, "subscribeToSystemEvent",
                      [&](Simulator& s, Connection& c, uint32_t) { return s.clientSubscribe(c, eventId, eventName); });
}

Result unsubscribeFromSystemEvent(const Handle& h, uint32_t eventId) {
    return lf_forward(h, "unsubscribeFromSystemEvent",
                      [&](Simulator& s, Connection& c, uint32_t) { return s.clientUnsubscribe(c, eventId); });
}

Result addToDataDefinition(const Handle& h, uint32_t defineId, std::string_view datumName, std::string_view unitsName,
                           DataType type, float, uint32_t) {
    return lf_forward(h, "addToDataDefinition", [&](Simulator& s, Connection& c, uint32_t) {
        return s.clientAddToDefinition(c, defineId, datumName, unitsName, type);
    });
}

Result clearDataDefinition(const Handle& h, uint32_t defineId) {
    return lf_forward(h, "clearDataDefinition",
                      [&](Simulator& s, Connection& c, uint32_t) { return s.clientClearDefinition(c, defineId); });
}

// Of the timing arguments only `period` reaches the simulator; the four unnamed ones are accepted
// and ignored.
Result requestDataOnSimObject(const Handle& h, uint32_t requestId, uint32_t defineId, ObjectId objectId, Period period,
                              uint32_t, uint32_t, uint32_t, uint32_t) {
    return lf_forward(h, "requestDataOnSimObject", [&](Simulator& s, Connection& c, uint32_t) {
        return s.clientRequestData(c, requestId, defineId, objectId, period);
    });
}

Result requestDataOnSimObjectType(const Handle& h, uint32_t requestId, uint32_t defineId, uint32_t radiusMetres,
                                  ObjectType type) {
    return lf_forward(h, "requestDataOnSimObjectType", [&](Simulator& s, Connection& c, uint32_t) {
        return s.clientRequestDataByType(c, requestId, defineId, radiusMetres, type);
    });
}

Result setDataOnSimObject(const Handle& h, uint32_t defineId, ObjectId objectId, uint32_t, uint32_t,
                          uint32_t unitSize, const void* data) {
    // Checked before lf_forward, so a null pointer fails without using up a packet id. The null
    // checks on the strings of the aircraft calls below work the same way.
    if (!data) return FAIL;
    return lf_forward(h, "setDataOnSimObject", [&](Simulator& s, Connection& c, uint32_t packet) {
        return s.clientSetData(c, defineId, objectId, unitSize, data, packet);
    });
}

Result mapClientEventToSimEvent(const Handle& h, uint32_t eventId, std::string_view eventName) {
    return lf_forward(h, "mapClientEventToSimEvent",
                      [&](Simulator& s, Connection& c, uint32_t) { return s.clientMapEvent(c, eventId, eventName); });
}

Result addClientEventToNotificationGroup(const Handle& h, uint32_t groupId, uint32_t eventId, bool maskable) {
    return lf_forward(h, "addClientEventToNotificationGroup", [&](Simulator& s, Connection& c, uint32_t) {
        return s.clientAddToGroup(c, groupId, eventId, maskable);
    });
}

Result setNotificationGroupPriority(const Handle& h, uint32_t groupId, uint32_t priority) {
    return lf_forward(h, "setNotificationGroupPriority", [&](Simulator& s, Connection& c, uint32_t) {
        return s.clientGroupPriority(c, groupId, priority);
    });
}

// The packet id is handed on with the event, unlike in the subscribe and definition calls, which
// leave it unused. The last argument is ignored.
Result transmitClientEvent(const Handle& h, ObjectId objectId, uint32_t eventId, uint32_t data, uint32_t groupId,
                           uint32_t) {
    return lf_forward(h, "transmitClientEvent", [&](Simulator& s, Connection& c, uint32_t packet) {
        return s.clientTransmitEvent(c, objectId, eventId, data, groupId, packet);
    });
}

Result aiCreateNonAtcAircraft(const Handle& h, const char* containerTitle, const char* tailNumber,
                              const InitPosition& position, uint32_t requestId) {
    if (!containerTitle || !tailNumber) return FAIL;
    return lf_forward(h, "aiCreateNonAtcAircraft", [&](Simulator& s, Connection& c, uint32_t packet) {
        return s.clientCreateAircraft(c, containerTitle, tailNumber, position, requestId, packet);
    });
}

Result aiReleaseControl(const Handle& h, ObjectId objectId, uint32_t) {
    return lf_forward(h, "aiReleaseControl",
                      [&](Simulator& s, Connection& c, uint32_t packet) { return s.clientReleaseControl(c, objectId, packet); });
}

Result aiRemoveObject(const Handle& h, ObjectId objectId, uint32_t) {
    return lf_forward(h, "aiRemoveObject",
                      [&](Simulator& s, Connection& c, uint32_t packet) { return s.clientRemoveObject(c, objectId, packet); });
}

Result aiSetAircraftFlightPlan(const Handle& h, ObjectId objectId, const char* planPath, uint32_t) {
    if (!planPath) return FAIL;
    return lf_forward(h, "aiSetAircraftFlightPlan",
                      [&](Simulator& s, Connection& c, uint32_t packet) {
        return s.clientSetFlightPlan(c, objectId, planPath, packet);
    });
}

}  // namespace simc
