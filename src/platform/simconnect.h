#pragma once
// The simulator's client interface as the program uses it: open a connection by application name,
// register data definitions, system events and client events, request and set object data, create,
// release and remove AI aircraft, and receive every answer through dispatch.
//
// Our own layer: the types, numbers and names are ours. Behind it sits the embedded simulated
// simulator (platform/simulator.h), in-process.
//
// Thread safety: every call may be made from any thread. Answers are never delivered from inside a
// call; they queue on the connection in the order the simulator produced them and reach the program
// only through callDispatch, which holds no lock of this layer while it runs the callback (the
// callback may therefore make further calls, including on the same connection).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>

namespace simc {

// The result of a call: OK, or a failure (the call was not carried out).
using Result = int32_t;
inline constexpr Result OK = 0;
inline constexpr Result FAIL = -1;

inline constexpr bool succeeded(Result r) { return r >= 0; }

using ObjectId = uint32_t;
// Object id 0 in a request names the user aircraft.
inline constexpr ObjectId USER_OBJECT = 0;
inline constexpr uint32_t UNUSED = 0xFFFFFFFFu;

enum class DataType : uint32_t {
    Float64 = 1,  // 8 bytes
    Int64 = 2,    // 8 bytes
    String32 = 3, // 32 bytes, NUL-padded; a text of exactly 32 bytes has no NUL
    StringV = 4,  // variable length, NUL-terminated
};

enum class Period : uint32_t {
    Never = 0,
    Once = 1,
    Frame = 2,
    Second = 4,
};

enum class ObjectType : uint32_t {
    User = 0,
    All = 1,
    Aircraft = 2,
    Helicopter = 3,
    Boat = 4,
    Ground = 5,
};

inline constexpr uint32_t GROUP_PRIORITY_HIGHEST = 1;

// Message ids (RecvHeader::id).
enum RecvId : uint32_t {
    RECV_NULL = 0,
    RECV_EXCEPTION = 1,
    RECV_OPEN = 2,
    RECV_QUIT = 3,
    RECV_EVENT = 4,
    RECV_EVENT_OBJECT_ADDREMOVE = 5,
    RECV_EVENT_FILENAME = 6,
    RECV_EVENT_FRAME = 7,
    RECV_SIMOBJECT_DATA = 8,
    RECV_SIMOBJECT_DATA_BYTYPE = 9,
    RECV_ASSIGNED_OBJECT_ID = 12,
};

// Exception numbers (RecvException::exception).
enum ExceptionId : uint32_t {
    EXCEPTION_NONE = 0,
    EXCEPTION_ERROR = 1,
    EXCEPTION_SIZE_MISMATCH = 2,
    EXCEPTION_UNRECOGNIZED_ID = 3,
    EXCEPTION_VERSION_MISMATCH = 5,
    EXCEPTION_NAME_UNRECOGNIZED = 7,
    EXCEPTION_TOO_MANY_OBJECTS = 11,
    EXCEPTION_CREATE_OBJECT_FAILED = 22,
    EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23,
    EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE = 24,
};

// Every message starts with this header; size is the whole message in bytes.
struct RecvHeader {
    uint32_t size;
    uint32_t version;
    uint32_t id;
};

struct RecvException {
    RecvHeader header;
    uint32_t exception;
    uint32_t sendId;  // packet id of the call that failed
    uint32_t index;   // parameter index, or UNUSED
};

struct RecvOpen {
    RecvHeader header;
    char applicationName[256];  // NUL-terminated within the array
    uint32_t applicationVersionMajor;
    uint32_t applicationVersionMinor;
    uint32_t applicationBuildMajor;
    uint32_t applicationBuildMinor;
    uint32_t interfaceVersionMajor;
    uint32_t interfaceVersionMinor;
};

struct RecvQuit {
    RecvHeader header;
};

struct RecvEvent {
    RecvHeader header;
    uint32_t groupId;  // UNUSED for system events
    uint32_t eventId;  // the id the client subscribed or mapped it with
    uint32_t data;
};

struct RecvEventObjectAddRemove {
    RecvEvent event;     // data = object id
    uint32_t objectType;  // ObjectType
};

struct RecvEventFilename {
    RecvEvent event;
    char fileName[260];  // NUL-terminated within the array
    uint32_t flags;
};

struct RecvEventFrame {
    RecvEvent event;
    float frameRate;
    float simSpeed;
};

// Object data; the record (the definition's datums, packed in order) follows the fixed part.
struct RecvSimObjectData {
    RecvHeader header;
    uint32_t requestId;
    uint32_t objectId;
    uint32_t defineId;
    uint32_t flags;
    uint32_t entryNumber;  // 1-based, for answers by type
    uint32_t outOf;        // number of entries of the answer
    uint32_t defineCount;
};
// The record starts 8-byte aligned within a message (messages themselves are allocated aligned).
static_assert(sizeof(RecvSimObjectData) % 8 == 0);

struct RecvAssignedObjectId {
    RecvHeader header;
    uint32_t requestId;
    uint32_t objectId;
};

// The record bytes of an object data message of the given total size (empty when the size is
// smaller than the fixed part).
const std::byte* recordOf(const RecvSimObjectData* message);
std::size_t recordSize(const RecvSimObjectData* message, std::size_t messageSize);

// Initial position of a created aircraft; angles in degrees.
struct InitPosition {
    double latitude;
    double longitude;
    double altitude;  // feet
    double pitch;
    double bank;
    double heading;
    uint32_t onGround;
    uint32_t airspeed;  // knots
};

struct Connection;
// A connection; empty when none. Calls on an empty or closed connection fail.
using Handle = std::shared_ptr<Connection>;

using DispatchProc = void (*)(const RecvHeader* message, uint32_t size, void* context);

// Connects to the running simulator. Fails while none runs.
Result open(Handle& handle, std::string_view applicationName);
Result close(const Handle& handle);
// Runs the callback for every queued message, in order. Fails once the simulator has gone
// away and nothing is left to deliver.
Result callDispatch(const Handle& handle, DispatchProc proc, void* context);
// The part of the simulator's event handle: blocks until a message waits for dispatch or the
// connection ended (OK: dispatch now), or until stop is requested (FAIL; also for no connection).
// Returns at once while a message waits, so a message queued between a dispatch and this wait is
// never slept over; the messages of one simulator frame end the wait together, once the frame is done.
Result waitForMessage(const Handle& handle, const std::stop_token& stop);
// The packet id of the last call made on this connection.
Result getLastSentPacketId(const Handle& handle, uint32_t& packetId);

Result subscribeToSystemEvent(const Handle& handle, uint32_t eventId, std::string_view eventName);
Result unsubscribeFromSystemEvent(const Handle& handle, uint32_t eventId);

Result addToDataDefinition(const Handle& handle, uint32_t defineId, std::string_view datumName,
                           std::string_view unitsName, DataType type = DataType::Float64, float epsilon = 0,
                           uint32_t datumId = UNUSED);
Result clearDataDefinition(const Handle& handle, uint32_t defineId);

Result requestDataOnSimObject(const Handle& handle, uint32_t requestId, uint32_t defineId, ObjectId objectId,
                              Period period, uint32_t flags = 0, uint32_t origin = 0, uint32_t interval = 0,
                              uint32_t limit = 0);
Result requestDataOnSimObjectType(const Handle& handle, uint32_t requestId, uint32_t defineId,
                                  uint32_t radiusMetres, ObjectType type);
// Hands the data to the simulator and returns; only a call without data fails. The simulator carries
// it out before it does anything else, and reports an unknown definition or object, a size that is not
// the definition's, or the user aircraft with an exception naming the call's packet id.
Result setDataOnSimObject(const Handle& handle, uint32_t defineId, ObjectId objectId, uint32_t flags,
                          uint32_t arrayCount, uint32_t unitSize, const void* data);

Result mapClientEventToSimEvent(const Handle& handle, uint32_t eventId, std::string_view eventName);
Result addClientEventToNotificationGroup(const Handle& handle, uint32_t groupId, uint32_t eventId,
                                         bool maskable);
Result setNotificationGroupPriority(const Handle& handle, uint32_t groupId, uint32_t priority);
Result transmitClientEvent(const Handle& handle, ObjectId objectId, uint32_t eventId, uint32_t data,
                           uint32_t groupId, uint32_t flags);

Result aiCreateNonAtcAircraft(const Handle& handle, const char* containerTitle, const char* tailNumber,
                              const InitPosition& position, uint32_t requestId);
Result aiReleaseControl(const Handle& handle, ObjectId objectId, uint32_t requestId);
Result aiRemoveObject(const Handle& handle, ObjectId objectId, uint32_t requestId);
Result aiSetAircraftFlightPlan(const Handle& handle, ObjectId objectId, const char* planPath, uint32_t requestId);

}  // namespace simc
