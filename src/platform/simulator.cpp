// The embedded simulated simulator. One mutex guards its whole state; messages for a client are
// queued on the client's connection while that mutex is held (simulator before connection), and
// nothing of this file runs while a client dispatches. A client's SetData only queues a copy of its
// data, under a mutex of its own that is never held while another is taken; the simulator carries
// the queue out first whenever it takes its mutex (Impl::acquire), so every read, and every call that
// a SetData could change, after a SetData finds it done, in call order. Creations and events other
// than freezes leave it queued (Impl::acquireBesideQueue).
#include "platform/simulator.h"
#include "platform/threadName.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <unordered_map>

#include "platform/simconnectConnection.h"

namespace simc {

namespace {

// Objects keep latitude and longitude in degrees but pitch, bank and heading in radians. Places
// are converted with this factor inside the geometry functions, and a created aircraft's attitude
// once, in clientCreateAircraft.
constexpr double DEG = 0.017453292519943295;  // radians per degree
// With this radius a minute of arc is one nautical mile: one degree of latitude is 3437.75 *
// 0.0174533, about 60 NM.
constexpr double EARTH_RADIUS_NM = 3437.75;
constexpr double METRES_PER_NM = 1852.0;
// How long after a real-time frame the simulator carries out what its clients sent meanwhile.
constexpr auto PIPE_READ_AFTER_FRAME = std::chrono::milliseconds(2);

// The detour through unsigned char is needed because toupper is undefined for a negative char,
// which a byte above 127 can be.
std::string lf_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool lf_sameName(std::string_view a, std::string_view b) {
    return lf_upper(a) == lf_upper(b);
}

// Great-circle distance by the haversine formula, places in degrees. The haversine form stays
// accurate for the short distances between neighbouring aircraft.
double lf_distanceNm(double lat1, double lon1, double lat2, double lon2) {
    double p1 = lat1 * DEG, p2 = lat2 * DEG;
    double dp = p2 - p1, dl = (lon2 - lon1) * DEG;
    double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push h slightly past 1 for opposite points, and asin of that would be NaN.
    h = std::clamp(h, 0.0, 1.0);
    return 2 * EARTH_RADIUS_NM * std::asin(std::sqrt(h));
}

// Initial great-circle bearing in radians, clockwise from north, in the range 0 to 2 pi. From the
// equator due west atan2 gives -pi/2, which is returned as 3 pi/2.
double lf_bearing(double lat1, double lon1, double lat2, double lon2) {
    double p1 = lat1 * DEG, p2 = lat2 * DEG, dl = (lon2 - lon1) * DEG;
    double y = std::sin(dl) * std::cos(p2);
    double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double b = std::atan2(y, x);
    return b < 0 ? b + 2 * M_PI : b;
}

// Moves a place along a great circle; lat and lon are input and result, the bearing is in radians.
// 60 NM at bearing 0 from 0/0 gives latitude 1 within rounding. The longitude is not wrapped, so a
// step east across 180 gives a value above 180.
void lf_destination(double& lat, double& lon, double bearing, double distanceNm) {
    double d = distanceNm / EARTH_RADIUS_NM;
    double p1 = lat * DEG, l1 = lon * DEG;
    double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(bearing));
    // Uses the old latitude p1 as well as the new p2, which is why both results are written back
    // only after this line.
    double l2 = l1 + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    lat = p2 / DEG;
    lon = l2 / DEG;
}

// A zeroed message of type T with its header filled in, so a field that the caller does not set is
// 0. The size covers T plus extra; whoever appends bytes later has to correct header.size, as
// sendData does.
template <typename T>
std::vector<std::byte> lf_message(uint32_t id, std::size_t extra = 0) {
    std::vector<std::byte> bytes(sizeof(T) + extra);
    RecvHeader header{static_cast<uint32_t>(bytes.size()), 1, id};
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// Views the bytes as the message type they were made for. The pointer dies when the vector grows,
// so take it after the last append.
template <typename T>
T* lf_body(std::vector<std::byte>& bytes) {
    return reinterpret_cast<T*>(bytes.data());
}

// Cuts the text to leave room for the NUL: 300 bytes into a field of 260 keep the first 259. The
// capacity must be at least 1, or capacity - 1 wraps around.
void lf_copyText(char* target, std::size_t capacity, std::string_view text) {
    std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// A text as a JSON string. Texts come from clients (tail numbers are callsigns from outside): a byte
// that is no UTF-8 is written as U+FFFD instead of ending the whole trace with an exception.
std::string lf_jsonText(const std::string& text) {
    // The indent of -1 keeps the result on one line, and JSON escapes line breaks inside the text,
    // so one trace entry stays one line.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A number as JSON has it: shortest round-trip digits; null for what JSON cannot hold.
std::string lf_jsonNumber(double value) {
    return std::isfinite(value) ? fmt::format("{}", value) : std::string("null");
}

// One trace entry as a line of JSON, keys in name order. Formatted directly rather than through a
// JSON object: a traced run writes a line per moving object and second, under the simulator's lock.
void lf_writeTraceLine(std::ostream& out, const TraceEntry& e) {
    // Only these kinds are traced with a place. Other entries hold the default zeros, which would
    // read like a real position at 0/0.
    const bool place = e.kind == "created" || e.kind == "moved" || e.kind == "teleported";
    fmt::memory_buffer line;
    auto to = std::back_inserter(line);
    line.push_back('{');
    if (place) fmt::format_to(to, "\"altitude\":{},", lf_jsonNumber(e.altitude));
    fmt::format_to(to, "\"frame\":{},\"kind\":{},", e.frame, lf_jsonText(e.kind));
    if (place)
        fmt::format_to(to, "\"latitude\":{},\"longitude\":{},", lf_jsonNumber(e.latitude), lf_jsonNumber(e.longitude));
    fmt::format_to(to, "\"object\":{}", e.object);
    if (!e.text.empty()) fmt::format_to(to, ",\"text\":{}", lf_jsonText(e.text));
    fmt::format_to(to, ",\"time\":{}", lf_jsonNumber(e.time));
    // The value is an event's data or the packet id of an exception; for other kinds it is left
    // out.
    if (e.kind == "event" || e.kind == "exception") fmt::format_to(to, ",\"value\":{}", lf_jsonNumber(e.value));
    line.append(std::string_view("}\n"));
    // The whole line goes out in one write, after it was built in the memory buffer.
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// What a client's SetData can change on an object; resolved from the datum's name once, when the client
// defines it, so that setting data is a switch rather than a string comparison per datum and frame.
enum class SetField : uint8_t {
    // None marks a datum that SetData cannot change: its 8 bytes are still consumed from the
    // record, but nothing is stored.
    None, Latitude, Longitude, Altitude, Pitch, Bank, Heading, VerticalSpeed, Airspeed, Spoilers,
    Throttle1, Throttle2,
};

// Expects the name in upper case, as clientAddToDefinition passes it. A datum that can only be
// read, such as GROUND VELOCITY, gives None.
SetField lf_setFieldOf(std::string_view upperName) {
    static constexpr std::pair<std::string_view, SetField> fields[] = {
        {"PLANE LATITUDE", SetField::Latitude},
        {"PLANE LONGITUDE", SetField::Longitude},
        {"PLANE ALTITUDE", SetField::Altitude},
        {"PLANE PITCH DEGREES", SetField::Pitch},
        {"PLANE BANK DEGREES", SetField::Bank},
        {"PLANE HEADING DEGREES TRUE", SetField::Heading},
        {"VERTICAL SPEED", SetField::VerticalSpeed},
        {"AIRSPEED TRUE", SetField::Airspeed},
        {"SPOILERS HANDLE POSITION", SetField::Spoilers},
        {"GENERAL ENG THROTTLE LEVER POSITION:1", SetField::Throttle1},
        {"GENERAL ENG THROTTLE LEVER POSITION:2", SetField::Throttle2},
    };
    for (const auto& [name, field] : fields)
        if (name == upperName) return field;
    return SetField::None;
}

// One entry of a data definition. The order of the entries is the layout of the record, both for
// answers (writeDatum) and for SetData (applySetData).
struct DatumDef {
    std::string name;  // upper case
    std::string units;
    DataType type;
    SetField setField = SetField::None;
};

// Bytes the datum takes in an answer. The text matters only for StringV, where the NUL is counted:
// a text of 4 characters takes 5 bytes.
std::size_t lf_datumSize(const DatumDef& d, const std::string& text) {
    switch (d.type) {
    case DataType::Float64:
    case DataType::Int64: return 8;
    case DataType::String32: return 32;
    case DataType::StringV: return text.size() + 1;
    }
    return 0;
}

// The simulator's objects in id order (frames, traces and listings walk them so), with an index for the
// lookups by id that every SetData of every frame makes. Every change goes through these members, so the
// index never names an object that is gone.
class ObjectTable {
public:
    using Map = std::map<ObjectId, SimObject>;

    // Creates the object when the id is new. The address kept in the index stays good because a
    // std::map never moves its nodes when others are inserted or erased.
    SimObject& operator[](ObjectId id) {
        SimObject& o = m_byId[id];
        m_index[id] = &o;
        return o;
    }
    Map::iterator find(ObjectId id) { return m_byId.find(id); }
    Map::const_iterator find(ObjectId id) const { return m_byId.find(id); }
    // The quick lookup by hash; null for an unknown id. The user aircraft is not in the table, so
    // findObject is the one to use where it may be meant.
    SimObject* get(ObjectId id) {
        auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : it->second;
    }
    // Returns 1 when the object existed and 0 otherwise. Pointers and references to the object are
    // invalid afterwards.
    std::size_t erase(ObjectId id) {
        m_index.erase(id);
        return m_byId.erase(id);
    }
    void clear() {
        m_index.clear();
        m_byId.clear();
    }
    Map::iterator begin() { return m_byId.begin(); }
    Map::iterator end() { return m_byId.end(); }
    Map::const_iterator begin() const { return m_byId.begin(); }
    Map::const_iterator end() const { return m_byId.end(); }
    std::size_t size() const { return m_byId.size(); }
    bool empty() const { return m_byId.empty(); }

private:
    Map m_byId;
    // Points into the nodes of m_byId of this same table, so an entry must go whenever its node
    // does.
    std::unordered_map<ObjectId, SimObject*> m_index;
};

// A data request waiting for a frame. With byType set, radiusMetres and type select the objects;
// otherwise objectId names the one object and those two fields are ignored.
struct PendingRequest {
    uint32_t requestId;
    uint32_t defineId;
    ObjectId objectId;
    Period period;
    bool byType;
    uint32_t radiusMetres;
    ObjectType type;
    // Looked at for Period::Second only.
    double nextDue;  // simulated seconds
};

// SetData calls as clients made them, their data one after the other in bytes.
struct SetDataCall {
    const Connection* connection;  // compared with the clients' connections, never followed
    uint32_t defineId;
    ObjectId objectId;
    uint32_t packetId;
    uint32_t size;
    // An offset and not a pointer, because bytes may be reallocated while further calls are
    // appended.
    std::size_t offset;  // of the call's data in bytes
};

// Calls and bytes belong together and are filled and cleared as a pair. Two calls of 24 bytes each
// have the offsets 0 and 24.
struct SetDataCalls {
    std::vector<SetDataCall> calls;
    std::vector<std::byte> bytes;

    void clear() {
        calls.clear();
        bytes.clear();
    }
};

// What the simulator knows of one client, from clientOpen until clientClose or Simulator::close.
// It shares ownership of the connection, so messages can be posted to it as long as the client is
// listed.
struct ClientState {
    std::shared_ptr<Connection> connection;
    std::map<uint32_t, std::string> subscriptions;  // client event id -> system event name
    std::map<uint32_t, std::vector<DatumDef>> definitions;
    // Client event id to simulator event name; clientTransmitEvent needs the entry to know what an
    // event means.
    std::map<uint32_t, std::string> mappedEvents;
    std::map<uint32_t, std::vector<uint32_t>> groups;
    std::map<uint32_t, uint32_t> priorities;
    std::vector<PendingRequest> requests;
};

// How moveUser treats the user aircraft: Stand leaves it where it is, Taxi moves it straight along
// its heading, Air follows the path.
enum class UserMotion { Stand, Taxi, Air };

}  // namespace

// The whole state and the work on it. Client calls change the state, and data requests only wait
// here; runFrame then advances time, answers them and posts to the connections. Unless a method
// takes the mutex itself (acquire, acquireBesideQueue, onAiObject), it expects the caller to hold
// it, and must not take it again, as the mutex is not recursive.
struct Simulator::Impl {
    SimulatorConfig config;
    std::mutex mutex;  // taken through acquire() or acquireBesideQueue() only
    // Goes to false in close() and never back; from then on no frame runs and no client can open.
    bool open = true;
    bool flightRunning = false;
    uint64_t frame = 0;
    // Simulated seconds. It grows by one frame length per frame, so it is independent of the wall
    // clock when frames are run by runFrames.
    double time = 0;
    SimObject user;
    UserMotion motion = UserMotion::Stand;
    std::vector<PathPoint> path;
    // The path point the user aircraft heads for next; equal to path.size() once the last one is
    // reached.
    std::size_t pathIndex = 0;
    double motionKnots = 0;
    // The date and time that belong to simulated time 0; zuluNow adds the elapsed seconds.
    // zuluSeconds can be negative after setZuluTime.
    int64_t zuluYear = 2025, zuluDay = 1, zuluSeconds = 0;
    std::optional<double> groundElevation;  // feet; none: the ground of the place of creation
    std::vector<std::string> titles;
    ObjectTable objects;  // AI and foreign objects
    // Counts up only, so the id of a removed object is not given out again.
    ObjectId nextId = 100;
    std::vector<ClientState> clients;
    std::vector<TraceEntry> trace;  // when config.keepTrace
    std::ofstream traceFile;        // open when config.traceFile names one
    bool traceMoves = true;
    std::vector<std::string> callLog;
    // Call name to the number of its next calls that are to fail, counted down by clientCallFails.
    std::map<std::string, int, std::less<>> failures;
    std::atomic<bool> anyFailures{false};  // read without the lock on every client call
    // When set, valid SetData calls are counted but leave the objects unchanged.
    bool countSetDataOnly = false;
    uint64_t setDataCalls = 0;
    // The thread that runs frames in real time. stopRealTime moves it out of here so that it can
    // be joined without the mutex.
    std::jthread realTime;
    // The clients' side appends under queueMutex alone and the simulator takes the whole list at
    // once, so a SetData never waits for the simulator's work; both lists keep their capacity.
    std::mutex queueMutex;
    SetDataCalls queued;    // under queueMutex
    SetDataCalls applying;  // under mutex

    // The simulator's mutex, for everything it does and answers: the SetData calls queued until now
    // are carried out first.
    std::unique_lock<std::mutex> acquire() {
        // The mutex comes first, because carrying out the queue changes objects and posts to
        // clients.
        std::unique_lock lock(mutex);
        applyQueuedSetData();
        return lock;
    }

    // The simulator's mutex for a call whose effect neither depends on nor changes what a queued
    // SetData does (an object created, an event other than a freeze): the queue is left for the
    // simulator's own thread, as a simulator reads its pipe in its own time, so that a client's light
    // or engine event does not carry out, on the client's thread, the positions it sent just before.
    std::unique_lock<std::mutex> acquireBesideQueue() { return std::unique_lock(mutex); }

    // A call's connection is only compared: every SetData queued before a client closed is carried
    // out by clientClose's acquire, and one that came in beside the close is taken out (and dropped,
    // its client being gone) at the latest by the clientOpen of the next client, before that client
    // is listed. A later connection at the same address never takes over an earlier one's calls.
    void applyQueuedSetData() {
        {
            // Held for the swap only. The calls are carried out after it is released, so clients
            // can go on queueing meanwhile.
            std::lock_guard lock(queueMutex);
            if (queued.calls.empty()) return;
            // Relies on applying being empty, so that queued is empty after the swap.
            std::swap(queued, applying);
        }
        for (const SetDataCall& call : applying.calls)
            if (ClientState* s = client(call.connection)) setData(*s, call, applying.bytes.data() + call.offset);
        // Must happen before the next swap, which would otherwise put these calls back into the
        // queue and carry them out twice.
        applying.clear();
    }

    // What the simulator does with one SetData. What it cannot carry out reaches the client as an
    // exception naming the call's packet and the parameter at fault.
    void setData(ClientState& s, const SetDataCall& call, const std::byte* data) {
        // The checks run from the definition to the object, and the first that fails decides the
        // exception. The last argument counts setDataOnSimObject's parameters with the handle as
        // 0: defineId is 1, objectId 2 and unitSize 5.
        auto it = s.definitions.find(call.defineId);
        if (it == s.definitions.end()) return sendException(s, EXCEPTION_UNRECOGNIZED_ID, call.packetId, 1);
        // Every datum counts 8 bytes here, so a definition of three datums accepts exactly 24.
        // This check also keeps applySetData from reading past the call's data.
        if (call.size != it->second.size() * 8) return sendException(s, EXCEPTION_SIZE_MISMATCH, call.packetId, 5);
        SimObject* o = findObject(call.objectId);
        if (!o) return sendException(s, EXCEPTION_UNRECOGNIZED_ID, call.packetId, 2);
        if (o->isUser) return sendException(s, EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, call.packetId, 2);
        // Only calls that passed all checks are counted, whether or not they are then applied.
        ++setDataCalls;
        if (!countSetDataOnly) applySetData(*o, it->second, data);
    }

    // Under flat ground: the object's ground, and whether its altitude puts it on the ground. The
    // 1 ft margin keeps an aircraft that the client holds at ground + CG on the ground. An AI object
    // set lower rests on its wheels, as terrain would hold it: it never sinks into the ground.
    void settleOnGround(SimObject& o) const {
        // Without a set elevation the object keeps the ground altitude and ground flag it has.
        if (!groundElevation) return;
        o.groundAltitude = *groundElevation;
        // The altitude of the object's centre when its wheels touch. With ground at 100 ft and 10
        // ft from centre to ground this is 110: an AI object set to 105 is lifted to 110, at 111
        // it still counts as on the ground, at 112 it does not.
        const double resting = o.groundAltitude + o.staticCgToGround;
        if (!o.isUser && o.altitude < resting) o.altitude = resting;
        o.onGround = o.altitude <= resting + 1.0;
    }

    // Null when the connection is not listed, which is how calls of a closed client are
    // recognised. The pointer holds until clients changes, so it must not be kept beyond the lock.
    ClientState* client(const Connection* c) {
        for (ClientState& s : clients)
            if (s.connection.get() == c) return &s;
        return nullptr;
    }

    bool tracing() const { return config.keepTrace || traceFile.is_open(); }

    // The calls clients made, for tests: kept with the trace (an hour's creations add up otherwise).
    void logCall(std::string line) {
        if (config.keepTrace) callLog.push_back(std::move(line));
    }

    void addTrace(std::string kind, ObjectId object, std::string text = {}, double value = 0, double lat = 0,
                  double lon = 0, double alt = 0) {
        // Nothing is recorded without a trace, but the caller has built the arguments by then.
        if (!tracing()) return;
        TraceEntry entry{frame, time, std::move(kind), object, std::move(text), value, lat, lon, alt};
        // The file line comes first because the entry is moved into the list after it.
        if (traceFile.is_open()) lf_writeTraceLine(traceFile, entry);
        if (config.keepTrace) trace.push_back(std::move(entry));
    }

    void sendException(ClientState& s, uint32_t exception, uint32_t sendId, uint32_t index) {
        auto bytes = lf_message<RecvException>(RECV_EXCEPTION);
        auto* m = lf_body<RecvException>(bytes);
        m->exception = exception;
        m->sendId = sendId;
        m->index = index;
        s.connection->post(std::move(bytes));
        // The trace entry holds the exception number as text and the packet id as value; it names
        // no object.
        addTrace("exception", 0, std::to_string(exception), sendId);
    }

    // A system event to every client that subscribed to it.
    template <typename Fill>
    void sendSystemEvent(std::string_view name, uint32_t recvId, std::size_t size, Fill&& fill) {
        for (ClientState& s : clients)
            for (const auto& [eventId, subscribed] : s.subscriptions) {
                // Names are compared without regard to case. A client that subscribed to the same
                // event under two ids gets two messages.
                if (!lf_sameName(subscribed, name)) continue;
                // The size must be that of a message type that begins with RecvEvent, since the
                // common event fields are written through that type.
                std::vector<std::byte> bytes(size);
                RecvHeader header{static_cast<uint32_t>(size), 1, recvId};
                std::memcpy(bytes.data(), &header, sizeof header);
                auto* event = reinterpret_cast<RecvEvent*>(bytes.data());
                event->groupId = UNUSED;
                event->eventId = eventId;
                // Runs after the common fields are set, so fill only adds what is particular to
                // the event, such as data or a file name. It runs once per message.
                fill(bytes);
                s.connection->post(std::move(bytes));
            }
    }

    void sendSimpleEvent(std::string_view name, uint32_t data) {
        sendSystemEvent(name, RECV_EVENT, sizeof(RecvEvent),
                        [&](std::vector<std::byte>& b) { lf_body<RecvEvent>(b)->data = data; });
    }

    // Traced, taken out of the table and announced as removed.
    void removeObject(ObjectId id) {
        // The id must be in the table, as the pointer is not tested; both callers look the object
        // up first.
        SimObject& o = *objects.get(id);
        const ObjectType type = o.type;
        // Traced and the type copied while the object still exists; the announcement after the
        // erase needs only the id and that copy.
        addTrace("removed", id, o.atcId);
        objects.erase(id);  // o is gone from here on
        sendAddRemove("ObjectRemoved", id, type);
    }

    void sendAddRemove(std::string_view name, ObjectId id, ObjectType type) {
        sendSystemEvent(name, RECV_EVENT_OBJECT_ADDREMOVE, sizeof(RecvEventObjectAddRemove),
                        [&](std::vector<std::byte>& b) {
                            auto* m = lf_body<RecvEventObjectAddRemove>(b);
                            m->event.data = id;
                            m->objectType = static_cast<uint32_t>(type);
                        });
    }

    // An AI or foreign object, or the unrecognised-id exception for the call that named it.
    SimObject* aiObjectOrException(ClientState& s, ObjectId id, uint32_t packetId) {
        // Searches the table only, so the user aircraft is unknown here and cannot be released,
        // removed or given a flight plan.
        if (SimObject* o = objects.get(id)) return o;
        sendException(s, EXCEPTION_UNRECOGNIZED_ID, packetId, 1);
        return nullptr;
    }

    // A client call on one AI or foreign object, under the simulator's mutex: FAIL without a
    // client; the unrecognised-id exception (and OK, as the call itself went out) for an unknown
    // object; otherwise the body.
    template <typename Body>
    Result onAiObject(Connection& c, ObjectId id, uint32_t packetId, Body&& body) {
        // Held until the body returns. The body may therefore use the state freely but must not
        // call anything that takes the mutex.
        auto lock = acquire();
        ClientState* s = client(&c);
        if (!s) return FAIL;
        SimObject* o = aiObjectOrException(*s, id, packetId);
        if (!o) return OK;
        // The object is not touched after the body, which may have erased it, as
        // clientRemoveObject does.
        return body(*s, *o);
    }

    SimObject* findObject(ObjectId id) {
        // The user aircraft answers to two ids, 0 and the configured one.
        if (id == USER_OBJECT || id == config.userObjectId) return &user;
        return objects.get(id);
    }

    // Seconds of the day as the result, day of the year through the parameter. With zuluSeconds
    // 86390 and time 25.4 the total is 86415, which is one day more and second 15.
    int64_t zuluNow(int64_t& day) const {
        int64_t total = zuluSeconds + static_cast<int64_t>(std::floor(time));
        day = zuluDay + total / 86400;
        return total % 86400;
    }

    // The value of one datum of an object.
    void writeDatum(std::vector<std::byte>& out, const DatumDef& d, const SimObject& o) {
        // A name that matches nothing below, or a number asked for as text, is answered with 0 or
        // an empty text. The datum still takes its place, so those after it stay where the client
        // expects them.
        double number = 0;
        std::string text;
        const std::string& n = d.name;
        int64_t day = 0;
        int64_t zulu = zuluNow(day);
        // The literals are upper case because clientAddToDefinition stored the name that way.
        if (n == "PLANE LATITUDE") number = o.latitude;
        else if (n == "PLANE LONGITUDE") number = o.longitude;
        else if (n == "PLANE PITCH DEGREES") number = o.pitch;
        else if (n == "PLANE BANK DEGREES") number = o.bank;
        else if (n == "PLANE HEADING DEGREES TRUE") number = o.heading;
        else if (n == "PLANE ALTITUDE") number = o.altitude;
        else if (n == "PLANE ALT ABOVE GROUND") number = o.altitude - o.groundAltitude;
        else if (n == "GROUND ALTITUDE") number = o.groundAltitude;
        else if (n == "GROUND VELOCITY") number = o.groundSpeed;
        else if (n == "VERTICAL SPEED") number = o.verticalSpeed;
        else if (n == "AIRSPEED TRUE") number = o.airspeed;
        else if (n == "ZULU TIME") number = static_cast<double>(zulu);
        else if (n == "ZULU DAY OF YEAR") number = static_cast<double>(day);
        else if (n == "ZULU YEAR") number = static_cast<double>(zuluYear);
        else if (n == "LIGHT STATES") number = static_cast<double>(o.lightStates);
        else if (n == "SIM ON GROUND") number = o.onGround ? 1 : 0;
        else if (n == "STATIC CG TO GROUND") number = o.staticCgToGround;
        else if (n == "STATIC PITCH") number = o.staticPitch;
        else if (n == "SPOILERS HANDLE POSITION") number = o.spoilersHandle;
        else if (n == "GENERAL ENG THROTTLE LEVER POSITION:1") number = o.throttle1;
        else if (n == "GENERAL ENG THROTTLE LEVER POSITION:2") number = o.throttle2;
        else if (n == "TITLE") text = o.title;
        else if (n == "ATC MODEL") text = o.atcModel;
        else if (n == "ATC ID") text = o.atcId;
        std::size_t at = out.size();
        // The new bytes are zero, which supplies the padding of a String32 and the final NUL of a
        // StringV without writing them.
        out.resize(at + lf_datumSize(d, text));
        switch (d.type) {
        case DataType::Float64: std::memcpy(out.data() + at, &number, 8); break;
        case DataType::Int64: {
            // Cuts the fraction off towards zero: 12.9 becomes 12 and -12.9 becomes -12.
            int64_t v = static_cast<int64_t>(number);
            std::memcpy(out.data() + at, &v, 8);
            break;
        }
        // A longer text is cut at 32 bytes and then has no NUL.
        case DataType::String32: std::memcpy(out.data() + at, text.data(), std::min<std::size_t>(text.size(), 32)); break;
        case DataType::StringV: std::memcpy(out.data() + at, text.data(), text.size()); break;
        }
    }

    void sendData(ClientState& s, const PendingRequest& r, const SimObject& o, uint32_t entry, uint32_t outOf) {
        auto it = s.definitions.find(r.defineId);
        // Without the definition there is no layout to answer with, so the request passes
        // silently.
        if (it == s.definitions.end()) return;
        std::vector<std::byte> bytes = lf_message<RecvSimObjectData>(r.byType ? RECV_SIMOBJECT_DATA_BYTYPE
                                                                               : RECV_SIMOBJECT_DATA);
        // Each datum is appended behind the fixed part, which can move the buffer; that is why m
        // is taken only after this loop.
        for (const DatumDef& d : it->second) writeDatum(bytes, d, o);
        auto* m = lf_body<RecvSimObjectData>(bytes);
        // lf_message set the size of the fixed part alone. Three numbers make it 40 + 24 = 64.
        m->header.size = static_cast<uint32_t>(bytes.size());
        m->requestId = r.requestId;
        // An answer about the user aircraft carries the configured id even when the client asked
        // with 0.
        m->objectId = o.isUser ? config.userObjectId : o.id;
        m->defineId = r.defineId;
        m->entryNumber = entry;
        m->outOf = outOf;
        m->defineCount = 1;
        s.connection->post(std::move(bytes));
    }

    void answer(ClientState& s, const PendingRequest& r) {
        if (!r.byType) {
            // An object that does not exist (any more) gives no message and no exception. A
            // periodic request for it stays pending.
            if (const SimObject* o = findObject(r.objectId)) sendData(s, r, *o, 1, 1);
            return;
        }
        // Collected before anything is sent, because each message has to say how many there are.
        // The pointers are good while the mutex is held.
        std::vector<const SimObject*> found;
        auto inRange = [&](const SimObject& o) {
            if (r.type != ObjectType::All && o.type != r.type) return false;
            // The radius is measured from the user aircraft: an object 1 NM away is 1852 m away
            // and is included from a radius of 1852.
            return lf_distanceNm(user.latitude, user.longitude, o.latitude, o.longitude) * METRES_PER_NM <=
                   r.radiusMetres;
        };
        // The user aircraft passes the same test as the others and, if it matches, is the first
        // entry. When nothing matches, the client gets no message.
        if (inRange(user)) found.push_back(&user);
        for (const auto& [id, o] : objects)
            if (inRange(o)) found.push_back(&o);
        // Three matches are sent as entries 1, 2 and 3 of 3.
        for (std::size_t i = 0; i < found.size(); ++i)
            sendData(s, r, *found[i], static_cast<uint32_t>(i + 1), static_cast<uint32_t>(found.size()));
    }

    void moveUser(double dt) {
        // Knots times seconds over 3600 is the distance in NM: 20 knots for a frame of 1/30 s is
        // 0.000185 NM, about 34 cm. The heading stays as it was set.
        if (motion == UserMotion::Taxi) {
            lf_destination(user.latitude, user.longitude, user.heading, motionKnots * dt / 3600);
        } else if (motion == UserMotion::Air && pathIndex < path.size()) {
            double left = motionKnots * dt / 3600;
            // A loop, because one frame can pass several points that lie close together; what is
            // left of the distance carries over to the next leg.
            while (left > 0 && pathIndex < path.size()) {
                const PathPoint& p = path[pathIndex];
                double d = lf_distanceNm(user.latitude, user.longitude, p.latitude, p.longitude);
                // Takes in d == 0 too, since left is above 0 here. The division by d below
                // therefore never meets zero.
                if (d <= left) {
                    user.latitude = p.latitude;
                    user.longitude = p.longitude;
                    user.altitude = p.altitude;
                    left -= d;
                    ++pathIndex;
                    continue;
                }
                // Aimed afresh every frame, as the bearing changes along a great circle.
                user.heading = lf_bearing(user.latitude, user.longitude, p.latitude, p.longitude);
                // The altitude covers the same share of the rest as the distance does: 1 NM of the
                // remaining 10 takes a tenth of the difference.
                user.altitude += (p.altitude - user.altitude) * (left / d);
                lf_destination(user.latitude, user.longitude, user.heading, left);
                left = 0;
            }
            // At the end of the path the aircraft stops where it is. The motion stays Air, but the
            // next frames skip this branch.
            if (pathIndex >= path.size()) user.groundSpeed = 0;
            settleOnGround(user);
        }
    }

    void runFrame() {
        // Each client learns of the frame's messages once, when all of them are queued.
        struct HeldFrame {
            // A reference is enough: the mutex is held for the whole frame, so no client is added
            // or removed between hold and release.
            std::vector<ClientState>& clients;
            explicit HeldFrame(std::vector<ClientState>& c) : clients(c) {
                for (ClientState& s : clients) s.connection->holdFrame();
            }
            // In a destructor so that the clients are released on every way out of the frame; a
            // connection left held would not tell its client of the messages.
            ~HeldFrame() {
                for (ClientState& s : clients) s.connection->releaseFrame();
            }
        } held{clients};
        double dt = 1.0 / config.frameRate;
        ++frame;
        time += dt;
        // Time and the user aircraft advance before requests are answered, so the answers show the
        // state at the end of this frame.
        moveUser(dt);
        for (ClientState& s : clients) {
            // The requests are split first and answered after the list is replaced, so no answer
            // is sent while the list is walked.
            std::vector<PendingRequest> keep;
            std::vector<PendingRequest> due;
            for (PendingRequest& r : s.requests) {
                // Goes into due but not into keep, which ends the request with this answer.
                // Requests by type end here as well.
                if (r.period == Period::Once) {
                    due.push_back(r);
                    continue;
                }
                // The small tolerance is for rounding: adding 1/30 thirty times can end just below
                // 1.0, and the answer would come a frame late.
                if (r.period == Period::Frame || (r.period == Period::Second && time + 1e-9 >= r.nextDue)) {
                    due.push_back(r);
                    // Counted from the due time and not from now, so the answers stay on whole
                    // seconds and do not drift.
                    if (r.period == Period::Second) r.nextDue += 1.0;
                }
                keep.push_back(r);
            }
            s.requests = std::move(keep);
            // Data goes out ahead of the Frame event, so a client that handles that event has
            // already received this frame's data.
            for (const PendingRequest& r : due) answer(s, r);
        }
        float rate = static_cast<float>(config.frameRate);
        sendSystemEvent("Frame", RECV_EVENT_FRAME, sizeof(RecvEventFrame), [&](std::vector<std::byte>& b) {
            auto* m = lf_body<RecvEventFrame>(b);
            m->frameRate = rate;
            m->simSpeed = 1;
        });
    }

    void applySetData(SimObject& o, const std::vector<DatumDef>& datums, const std::byte* data) {
        bool moved = false;
        // Position in the record; it advances by 8 for every datum, including those that are then
        // ignored.
        std::size_t at = 0;
        for (const DatumDef& d : datums) {
            if (d.type != DataType::Float64 && d.type != DataType::Int64) return;  // texts are never set
            double v = 0;
            // Copied rather than read through a pointer, because the bytes carry no double to
            // point at.
            if (d.type == DataType::Float64) std::memcpy(&v, data + at, 8);
            else {
                int64_t i = 0;
                std::memcpy(&i, data + at, 8);
                v = static_cast<double>(i);
            }
            at += 8;
            switch (d.setField) {
            // Place, altitude and attitude are each taken only while the client has frozen them;
            // otherwise the value is dropped and does not count as a move.
            case SetField::Latitude: if (o.frozenLatLon) o.latitude = v, moved = true; break;
            case SetField::Longitude: if (o.frozenLatLon) o.longitude = v, moved = true; break;
            case SetField::Altitude: if (o.frozenAltitude) o.altitude = v, moved = true; break;
            case SetField::Pitch: if (o.frozenAttitude) o.pitch = v, moved = true; break;
            case SetField::Bank: if (o.frozenAttitude) o.bank = v, moved = true; break;
            case SetField::Heading: if (o.frozenAttitude) o.heading = v, moved = true; break;
            // Speeds and levers need no freeze and alone do not make the object moved, so they
            // neither settle it nor trace it.
            case SetField::VerticalSpeed: o.verticalSpeed = v; break;
            case SetField::Airspeed: o.airspeed = v; break;
            case SetField::Spoilers: o.spoilersHandle = v; break;
            case SetField::Throttle1: o.throttle1 = v; break;
            case SetField::Throttle2: o.throttle2 = v; break;
            case SetField::None: break;
            }
        }
        if (moved) {
            // Done once after all datums, so the order of the datums in the definition does not
            // matter.
            settleOnGround(o);
            ++o.positionsApplied;
            // One entry per object and simulated second keeps a long run's trace readable.
            if (traceMoves && tracing() && (o.positionsApplied == 1 || time - o.lastMoveTraced >= 1.0)) {
                // The first move is traced in any case. After one at 10.0 s the next is traced
                // from 11.0 s on, however many positions arrive between.
                o.lastMoveTraced = time;
                addTrace("moved", o.id, {}, 0, o.latitude, o.longitude, o.altitude);
            }
        }
    }
};

namespace {
// Guards only g_installed, not the simulator behind it.
std::mutex g_installMutex;
std::shared_ptr<Simulator> g_installed;
}  // namespace

Simulator::Simulator(SimulatorConfig config) : m(std::make_unique<Impl>()) {
    if (config.applicationName.empty())
        config.applicationName = config.kind == SimulatorKind::Msfs2020 ? "KittyHawk" : "SunRise";
    // runFrame and the real-time thread divide by the rate, so zero or less must not get through.
    if (config.frameRate <= 0) config.frameRate = 30;
    m->config = config;
    if (!config.traceFile.empty()) m->traceFile.open(config.traceFile, std::ios::binary | std::ios::trunc);
    // Keeps AI ids above the user's: with a first id of 1 and the user at 5, the first object gets
    // 6.
    m->nextId = std::max(config.firstAiObjectId, config.userObjectId + 1);
    m->user.id = config.userObjectId;
    m->user.isUser = true;
    m->user.title = "Airbus A320 Neo Asobo";
    m->user.atcModel = "TT:ATCCOM.AC_MODEL A320.0.text";
    m->user.atcId = "ASXGS";
}

Simulator::~Simulator() {
    // The thread uses the members of Impl. Left to their own destruction, the queue and its mutex,
    // declared after the thread, would go before it is joined.
    stopRealTime();
}

void Simulator::install(const std::shared_ptr<Simulator>& simulator) {
    std::lock_guard lock(g_installMutex);
    g_installed = simulator;
}

void Simulator::uninstall() {
    std::shared_ptr<Simulator> old;
    {
        std::lock_guard lock(g_installMutex);
        // Swapped out so that old is released after the lock. If it was the last reference, the
        // destructor runs then and waits for the frame thread without blocking install or
        // installed.
        old.swap(g_installed);
    }
}

std::shared_ptr<Simulator> Simulator::installed() {
    std::lock_guard lock(g_installMutex);
    return g_installed;
}

void Simulator::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        // Taken anew for each frame, so that clients can get in between two frames.
        auto lock = m->acquire();
        if (!m->open) return;
        m->runFrame();
    }
}

void Simulator::runSeconds(double seconds) {
    // Rounded to whole frames: 2.5 s at 30 frames per second are 75 frames.
    int frames = static_cast<int>(std::lround(seconds * m->config.frameRate));
    runFrames(frames);
}

void Simulator::startRealTime() {
    auto lock = m->acquire();
    // A second start while the thread exists does nothing.
    if (m->realTime.joinable()) return;
    m->realTime = std::jthread([this](std::stop_token stop) {
        platform::gf_setThreadName("sim-frames");
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            double rate;
            {
                auto inner = m->acquire();
                if (!m->open) return;
                m->runFrame();
                // Read under the lock and after each frame, so a change through setFrameRate sets
                // the pace from here on.
                rate = m->config.frameRate;
            }
            // 30 frames per second give 33333 microseconds.
            const auto frame = std::chrono::microseconds(static_cast<int64_t>(1e6 / rate));
            // The simulator reads its pipe between frames too: what clients send in answer to a frame
            // (the link's positions) is carried out here, on this thread, a moment after it, rather than
            // by whichever call or read another thread makes before the next frame.
            if (frame > 2 * PIPE_READ_AFTER_FRAME) {
                std::this_thread::sleep_until(next + PIPE_READ_AFTER_FRAME);
                // Taking the lock is all that is needed, since acquire carries out the queue; it
                // is released at once.
                auto inner = m->acquire();
            }
            // The schedule moves by the frame length and not from the current time, so a frame
            // that took long is caught up instead of delaying all later ones.
            next += frame;
            std::this_thread::sleep_until(next);
        }
    });
}

void Simulator::stopRealTime() {
    std::jthread thread;
    {
        auto lock = m->acquire();
        // Moved out under the lock, so of two callers only one gets the thread to join.
        thread = std::move(m->realTime);
    }
    if (thread.joinable()) {
        thread.request_stop();
        // Must run without the mutex, which the thread needs to finish its frame. The thread
        // notices the stop only after its current sleep, so this can take about a frame.
        thread.join();
    }
}

uint64_t Simulator::frameNumber() const {
    // Even a plain read carries out the queued SetData first, so it can change objects and post
    // exceptions. The same holds for the other getters that go through acquire.
    auto lock = m->acquire();
    return m->frame;
}

double Simulator::simulatedSeconds() const {
    auto lock = m->acquire();
    return m->time;
}

void Simulator::setFrameRate(double framesPerSecond) {
    auto lock = m->acquire();
    // Zero or less is ignored and the old rate stays.
    if (framesPerSecond > 0) m->config.frameRate = framesPerSecond;
}

void Simulator::setInstalledTitles(std::vector<std::string> titles) {
    auto lock = m->acquire();
    // Only a title in this list can be created by a client; the comparison is exact, including
    // case.
    m->titles = std::move(titles);
}

void Simulator::setUserAircraft(std::string title, std::string atcModel) {
    auto lock = m->acquire();
    m->user.title = std::move(title);
    m->user.atcModel = std::move(atcModel);
}

void Simulator::placeUserOnStand(double latitude, double longitude, double headingRadians) {
    auto lock = m->acquire();
    m->motion = UserMotion::Stand;
    m->user.latitude = latitude;
    m->user.longitude = longitude;
    m->user.heading = headingRadians;
    // Stands at the ground altitude known so far; setGroundElevation moves it when called later.
    m->user.altitude = m->user.groundAltitude;
    m->user.onGround = true;
    m->user.groundSpeed = 0;
}

void Simulator::setUserTaxiing(double latitude, double longitude, double headingRadians, double knots) {
    auto lock = m->acquire();
    m->motion = UserMotion::Taxi;
    // The speed moveUser works with; groundSpeed below is what clients read.
    m->motionKnots = knots;
    m->user.latitude = latitude;
    m->user.longitude = longitude;
    m->user.heading = headingRadians;
    m->user.altitude = m->user.groundAltitude;
    m->user.onGround = true;
    m->user.groundSpeed = knots;
}

void Simulator::flyUserAlong(std::vector<PathPoint> path, double knots) {
    auto lock = m->acquire();
    m->motion = UserMotion::Air;
    m->motionKnots = knots;
    m->path = std::move(path);
    m->pathIndex = 0;
    if (!m->path.empty()) {
        m->user.latitude = m->path[0].latitude;
        m->user.longitude = m->path[0].longitude;
        m->user.altitude = m->path[0].altitude;
        // The aircraft starts on the first point, so the second is the first one to fly to.
        m->pathIndex = 1;
    }
    m->user.onGround = false;
    m->user.groundSpeed = knots;
}

void Simulator::teleportUser(double latitude, double longitude) {
    auto lock = m->acquire();
    // Only the place jumps. Altitude and motion stay, so an aircraft on a path flies on from here
    // to the same next point.
    m->user.latitude = latitude;
    m->user.longitude = longitude;
    m->addTrace("teleported", m->user.id, {}, 0, latitude, longitude, m->user.altitude);
}

bool Simulator::removeAiObject(ObjectId id) {
    auto lock = m->acquire();
    auto object = m->objects.find(id);
    if (object == m->objects.end() || object->second.isUser) return false;
    m->removeObject(id);
    return true;
}

void Simulator::setUserPositionUnknown() {
    auto lock = m->acquire();
    m->motion = UserMotion::Stand;
    m->user.latitude = 0;
    m->user.longitude = 0;
    m->user.altitude = 0;
}

void Simulator::setZuluTime(int64_t year, int64_t dayOfYear, int64_t secondsOfDay) {
    auto lock = m->acquire();
    m->zuluYear = year;
    m->zuluDay = dayOfYear;
    // Stored as of simulated time 0. At time 100.7, setting 3600 stores 3500, and zuluNow gives
    // 3500 + 100 = 3600 again.
    m->zuluSeconds = secondsOfDay - static_cast<int64_t>(std::floor(m->time));
}

void Simulator::setGroundElevation(double feet) {
    auto lock = m->acquire();
    m->groundElevation = feet;
    // In flight the altitude is left alone; on a stand or taxiing the aircraft goes with the
    // ground.
    if (m->motion != UserMotion::Air) m->user.altitude = feet;
    m->settleOnGround(m->user);
    for (auto& [id, o] : m->objects) {
        // Remembered because settleOnGround overwrites the flag. When the ground falls from 100 to
        // 50 ft, an object resting at 110 is far above the new resting altitude of 60 and would
        // hang in the air; it is put down to 60 below. Rising ground is handled by settleOnGround
        // itself.
        const bool wasOnGround = o.onGround;
        m->settleOnGround(o);
        if (wasOnGround && !o.onGround) {  // a parked object stays on the ground that moved under it
            o.altitude = feet + o.staticCgToGround;
            o.onGround = true;
        }
    }
}

void Simulator::setUserLights(int64_t mask) {
    auto lock = m->acquire();
    m->user.lightStates = mask;
}

void Simulator::startFlight() {
    auto lock = m->acquire();
    // Kept as well as sent, because a client that subscribes later is told this state by
    // clientSubscribe.
    m->flightRunning = true;
    m->sendSimpleEvent("Sim", 1);
    m->addTrace("flightStarted", 0);
}

void Simulator::stopFlight() {
    auto lock = m->acquire();
    m->flightRunning = false;
    m->sendSimpleEvent("Sim", 0);
    m->addTrace("flightStopped", 0);
}

bool Simulator::flightRunning() const {
    auto lock = m->acquire();
    return m->flightRunning;
}

void Simulator::loadFlight(const std::string& fileName) {
    auto lock = m->acquire();
    m->sendSystemEvent("FlightLoaded", RECV_EVENT_FILENAME, sizeof(RecvEventFilename), [&](std::vector<std::byte>& b) {
        // The message holds at most 259 characters of the name; the trace entry gets all of it.
        lf_copyText(lf_body<RecvEventFilename>(b)->fileName, 260, fileName);
    });
    m->addTrace("flightLoaded", 0, fileName);
}

ObjectId Simulator::addForeignObject(ObjectType type, std::string title, std::string atcId, double latitude,
                                     double longitude, double altitude, bool onGround) {
    auto lock = m->acquire();
    SimObject o;
    o.id = m->nextId++;
    o.type = type;
    o.title = std::move(title);
    o.atcId = std::move(atcId);
    o.latitude = latitude;
    o.longitude = longitude;
    o.altitude = altitude;
    o.onGround = onGround;
    if (m->groundElevation) {
        m->settleOnGround(o);
        // An object placed on the ground stays so, even if its altitude lies more than the margin
        // above the set elevation.
        o.onGround = o.onGround || onGround;
    }
    ObjectId id = o.id;
    m->objects[id] = std::move(o);
    // Announced once the object is in the table.
    m->sendAddRemove("ObjectAdded", id, type);
    return id;
}

void Simulator::close() {
    {
        auto lock = m->acquire();
        if (!m->open) return;
        m->open = false;
        for (ClientState& s : m->clients) {
            // Posted before end(), because an ended connection drops what is posted.
            s.connection->post(lf_message<RecvQuit>(RECV_QUIT));
            s.connection->end();
        }
        // With no client listed, the calls that look up their client fail from now on.
        m->clients.clear();
        m->addTrace("closed", 0);
        if (m->traceFile.is_open()) m->traceFile.flush();
    }
    // Outside the block: stopRealTime takes the mutex itself, and the frame thread needs it to
    // finish.
    stopRealTime();
}

bool Simulator::isOpen() const {
    auto lock = m->acquire();
    return m->open;
}

void Simulator::failNextCalls(std::string_view call, int count) {
    auto lock = m->acquire();
    // Replaces a count left from an earlier call instead of adding to it.
    m->failures[std::string(call)] = count;
    // Stays true from here on; later client calls then look into the map under the lock.
    m->anyFailures = true;
}

void Simulator::raiseException(uint32_t exception, uint32_t sendId, uint32_t index) {
    auto lock = m->acquire();
    for (ClientState& s : m->clients) m->sendException(s, exception, sendId, index);
}

std::optional<SimObject> Simulator::object(ObjectId id) const {
    auto lock = m->acquire();
    auto it = m->objects.find(id);
    if (it == m->objects.end()) return std::nullopt;
    // A copy, so the caller can read it without the lock while the simulator goes on.
    return it->second;
}

std::vector<SimObject> Simulator::aiObjects() const {
    auto lock = m->acquire();
    std::vector<SimObject> out;
    for (const auto& [id, o] : m->objects) out.push_back(o);
    return out;
}

SimObject Simulator::user() const {
    auto lock = m->acquire();
    return m->user;
}

std::vector<TraceEntry> Simulator::trace() const {
    auto lock = m->acquire();
    return m->trace;
}

void Simulator::clearTrace() {
    auto lock = m->acquire();
    m->trace.clear();
}

void Simulator::setCountSetDataOnly(bool on) {
    auto lock = m->acquire();
    m->countSetDataOnly = on;
}

uint64_t Simulator::setDataCalls() const {
    auto lock = m->acquire();
    return m->setDataCalls;
}

std::size_t Simulator::queuedSetData() const {
    // Deliberately not through acquire, which would empty the queue first and make the answer 0.
    std::lock_guard lock(m->queueMutex);
    return m->queued.calls.size();
}

void Simulator::setTraceMoves(bool on) {
    auto lock = m->acquire();
    m->traceMoves = on;
}

void Simulator::writeTraceJsonLines(const std::filesystem::path& path) const {
    // trace() takes and releases the mutex, so the file is written from a copy without holding up
    // the simulator. Without keepTrace there is nothing to write.
    std::vector<TraceEntry> entries = trace();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const TraceEntry& e : entries) lf_writeTraceLine(out, e);
}

bool Simulator::tracingToFile() const {
    auto lock = m->acquire();
    return m->traceFile.is_open();
}

std::vector<std::string> Simulator::callLog() const {
    auto lock = m->acquire();
    return m->callLog;
}

void Simulator::clearCallLog() {
    auto lock = m->acquire();
    m->callLog.clear();
}

std::size_t Simulator::openConnections() const {
    auto lock = m->acquire();
    return m->clients.size();
}

bool Simulator::waitIdle(std::chrono::milliseconds timeout) const {
    // One deadline for all connections together, not one for each.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::shared_ptr<Connection>> connections;
    {
        auto lock = m->acquire();
        // Copied so that the waiting is done without the simulator's mutex, which a client's
        // callback may need for its own calls before its dispatch can end.
        for (const ClientState& s : m->clients) connections.push_back(s.connection);
    }
    for (const auto& c : connections) {
        std::unique_lock lock(c->mutex);
        if (!c->changed.wait_until(lock, deadline, [&] { return c->idle() || (c->ended && c->inbox.empty() && !c->dispatching); }))
            return false;
    }
    return true;
}

// --- client side ---

bool Simulator::clientCallFails(std::string_view call) {
    // The usual case ends here without a lock, so ordinary calls are not slowed by this test
    // feature.
    if (!m->anyFailures.load(std::memory_order_relaxed)) return false;
    auto lock = m->acquire();
    auto it = m->failures.find(call);
    if (it == m->failures.end() || it->second <= 0) return false;
    // With a count of 2 the next two calls of this name fail and the third goes through.
    --it->second;
    return true;
}

Result Simulator::clientOpen(const Handle& connection, std::string_view applicationName) {
    auto lock = m->acquire();
    if (!m->open) return FAIL;
    // Listed and greeted under the same lock, so no frame can post a message ahead of the Open
    // message.
    m->clients.push_back(ClientState{connection, {}, {}, {}, {}, {}, {}});
    m->logCall("open " + std::string(applicationName));
    auto bytes = lf_message<RecvOpen>(RECV_OPEN);
    auto* o = lf_body<RecvOpen>(bytes);
    // The simulator's own name; the name the client passed is only logged.
    lf_copyText(o->applicationName, sizeof o->applicationName, m->config.applicationName);
    o->applicationVersionMajor = m->config.versionMajor;
    o->applicationVersionMinor = m->config.versionMinor;
    o->applicationBuildMajor = m->config.buildMajor;
    o->applicationBuildMinor = m->config.buildMinor;
    o->interfaceVersionMajor = 11;
    o->interfaceVersionMinor = 0;
    connection->post(std::move(bytes));
    return OK;
}

void Simulator::clientClose(Connection& connection) {
    auto lock = m->acquire();
    auto it = std::find_if(m->clients.begin(), m->clients.end(),
                           [&](const ClientState& s) { return s.connection.get() == &connection; });
    if (it == m->clients.end()) return;
    // Takes the client's definitions, subscriptions and pending requests with it. Objects it
    // created stay in the simulator.
    m->clients.erase(it);
    m->logCall("close");
}

Result Simulator::clientSubscribe(Connection& c, uint32_t eventId, std::string_view name) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    // Subscribing again with the same id replaces the event name.
    s->subscriptions[eventId] = std::string(name);
    m->logCall("subscribe " + std::to_string(eventId) + " " + std::string(name));
    // "Sim" answers at once with the current state, so a client that connects while a flight
    // already runs learns it without waiting for the next start or stop.
    if (lf_sameName(name, "Sim")) {
        auto bytes = lf_message<RecvEvent>(RECV_EVENT);
        auto* event = lf_body<RecvEvent>(bytes);
        event->groupId = UNUSED;
        event->eventId = eventId;
        event->data = m->flightRunning ? 1 : 0;
        s->connection->post(std::move(bytes));
    }
    return OK;
}

Result Simulator::clientUnsubscribe(Connection& c, uint32_t eventId) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    m->logCall("unsubscribe " + std::to_string(eventId));
    // FAIL when nothing was subscribed under this id.
    return s->subscriptions.erase(eventId) ? OK : FAIL;
}

Result Simulator::clientAddToDefinition(Connection& c, uint32_t defineId, std::string_view datum,
                                        std::string_view units, DataType type) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    std::string upper = lf_upper(datum);
    // Resolved before the name is moved into the definition in the next statement.
    const SetField setField = lf_setFieldOf(upper);
    // Appends, so the order of these calls is the layout of the record; the first call for an id
    // creates the definition.
    s->definitions[defineId].push_back(DatumDef{std::move(upper), std::string(units), type, setField});
    // Indexed by the DataType value, which starts at 1; the remainder below keeps any value inside
    // the array.
    static constexpr const char* typeNames[] = {"?", "Float64", "Int64", "String32", "StringV"};
    m->logCall("define " + std::to_string(defineId) + " " + std::string(datum) + " | " +
                         std::string(units) + " | " + typeNames[static_cast<uint32_t>(type) % 5]);
    return OK;
}

Result Simulator::clientClearDefinition(Connection& c, uint32_t defineId) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    s->definitions.erase(defineId);
    // Requests that use the definition end with it, or they would stay pending without ever being
    // answered.
    std::erase_if(s->requests, [&](const PendingRequest& r) { return r.defineId == defineId; });
    m->logCall("clear " + std::to_string(defineId));
    return OK;
}

Result Simulator::clientRequestData(Connection& c, uint32_t requestId, uint32_t defineId, ObjectId objectId,
                                    Period period) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    // An unknown definition fails the call itself; no exception is posted.
    if (!s || !s->definitions.count(defineId)) return FAIL;
    // One request per id: a new one replaces the old, so the period can be changed. With
    // Period::Never this removal is the whole effect.
    std::erase_if(s->requests, [&](const PendingRequest& r) { return r.requestId == requestId && !r.byType; });
    if (period == Period::Never) return OK;
    // The first answer to a request by the second falls on the next whole second: asked for at 2.4
    // it is due at 3.0, then at 4.0.
    s->requests.push_back(PendingRequest{requestId, defineId, objectId, period, false, 0, ObjectType::Aircraft,
                                         std::floor(m->time) + 1.0});
    return OK;
}

Result Simulator::clientRequestDataByType(Connection& c, uint32_t requestId, uint32_t defineId,
                                          uint32_t radiusMetres, ObjectType type) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s || !s->definitions.count(defineId)) return FAIL;
    // Answered in the next frame and then gone. Unlike requests for one object, these do not
    // replace an earlier one with the same id.
    s->requests.push_back(PendingRequest{requestId, defineId, 0, Period::Once, true, radiusMetres, type, 0});
    return OK;
}

Result Simulator::clientSetData(Connection& c, uint32_t defineId, ObjectId objectId, uint32_t unitSize,
                                const void* data, uint32_t packetId) {
    const auto* bytes = static_cast<const std::byte*>(data);
    // Only the queue's mutex, so the caller does not wait for a running frame. Whether the
    // connection is a known client is found out when the queue is carried out.
    std::lock_guard lock(m->queueMutex);
    SetDataCalls& q = m->queued;
    // The offset is the length of bytes before this call's data is added, so this line has to come
    // before the insert.
    q.calls.push_back(SetDataCall{&c, defineId, objectId, packetId, unitSize, q.bytes.size()});
    // The data is copied, so the caller may reuse its buffer as soon as the call returns.
    q.bytes.insert(q.bytes.end(), bytes, bytes + unitSize);
    return OK;
}

Result Simulator::clientMapEvent(Connection& c, uint32_t eventId, std::string_view name) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    s->mappedEvents[eventId] = std::string(name);
    m->logCall("map " + std::to_string(eventId) + " " + std::string(name));
    return OK;
}

Result Simulator::clientAddToGroup(Connection& c, uint32_t groupId, uint32_t eventId, bool maskable) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    s->groups[groupId].push_back(eventId);
    m->logCall("group " + std::to_string(groupId) + " " + std::to_string(eventId) +
                         (maskable ? " maskable" : ""));
    return OK;
}

Result Simulator::clientGroupPriority(Connection& c, uint32_t groupId, uint32_t priority) {
    auto lock = m->acquire();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    s->priorities[groupId] = priority;
    m->logCall("priority " + std::to_string(groupId) + " " + std::to_string(priority));
    return OK;
}

Result Simulator::clientTransmitEvent(Connection& c, ObjectId objectId, uint32_t eventId, uint32_t data,
                                      uint32_t groupId, uint32_t packetId) {
    (void)groupId;
    auto lock = m->acquireBesideQueue();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    auto mapped = s->mappedEvents.find(eventId);
    // An event id that was never mapped fails the call; an unknown object, in contrast, is
    // reported by an exception and the call returns OK.
    if (mapped == s->mappedEvents.end()) return FAIL;
    std::string name = lf_upper(mapped->second);
    // A freeze decides whether a SetData moves the object: the ones sent before it are carried out first.
    if (name.starts_with("FREEZE_")) m->applyQueuedSetData();
    SimObject* o = m->findObject(objectId);
    if (!o) {
        m->sendException(*s, EXCEPTION_UNRECOGNIZED_ID, packetId, 1);
        return OK;
    }
    // Kept only with the trace, so a long run does not collect events on its objects.
    if (m->config.keepTrace) o->events.push_back(ReceivedEvent{name, data});
    // Any value other than 0 freezes and 0 releases. These flags decide which datums applySetData
    // accepts.
    if (name == "FREEZE_LATITUDE_LONGITUDE_SET") o->frozenLatLon = data != 0;
    else if (name == "FREEZE_ALTITUDE_SET") o->frozenAltitude = data != 0;
    else if (name == "FREEZE_ATTITUDE_SET") o->frozenAttitude = data != 0;
    m->addTrace("event", o->isUser ? m->config.userObjectId : o->id, name, data);
    return OK;
}

Result Simulator::clientCreateAircraft(Connection& c, std::string_view title, std::string_view tailNumber,
                                       const InitPosition& position, uint32_t requestId, uint32_t packetId) {
    auto lock = m->acquireBesideQueue();
    ClientState* s = m->client(&c);
    if (!s) return FAIL;
    // The client learns of an unknown title through the exception with its packet id, not through
    // the result: the call itself went out.
    if (std::find(m->titles.begin(), m->titles.end(), title) == m->titles.end()) {
        m->addTrace("createFailed", 0, std::string(title));
        m->sendException(*s, EXCEPTION_CREATE_OBJECT_FAILED, packetId, 1);
        return OK;
    }
    // Foreign objects are in the same table and count towards the limit.
    if (m->objects.size() >= m->config.maxAiObjects) {
        m->sendException(*s, EXCEPTION_TOO_MANY_OBJECTS, packetId, 0);
        return OK;
    }
    SimObject o;
    // Taken only after the checks, so a refused creation uses up no id.
    o.id = m->nextId++;
    o.title = std::string(title);
    o.atcId = std::string(tailNumber);
    o.latitude = position.latitude;
    o.longitude = position.longitude;
    o.altitude = position.altitude;
    // The position comes in degrees while objects keep radians: a heading of 90 is stored as about
    // 1.571.
    o.pitch = position.pitch * DEG;
    o.bank = position.bank * DEG;
    o.heading = position.heading * DEG;
    o.onGround = position.onGround != 0;
    // For an aircraft placed on the ground its own altitude is taken as the ground; a set
    // elevation replaces this just below.
    o.groundAltitude = o.onGround ? position.altitude : 0;
    if (m->groundElevation) {
        m->settleOnGround(o);
        o.onGround = o.onGround || position.onGround != 0;  // placed on the ground as asked
    }
    o.airspeed = position.airspeed;
    ObjectId id = o.id;
    // Before the move, which empties the title and tail number of o.
    m->addTrace("created", id, o.title + " | " + o.atcId, 0, o.latitude, o.longitude, o.altitude);
    m->objects[id] = std::move(o);
    auto bytes = lf_message<RecvAssignedObjectId>(RECV_ASSIGNED_OBJECT_ID);
    auto* a = lf_body<RecvAssignedObjectId>(bytes);
    a->requestId = requestId;
    a->objectId = id;
    // The creator gets the id before its own ObjectAdded message, so it can tell this object from
    // others when that arrives.
    s->connection->post(std::move(bytes));
    m->sendAddRemove("ObjectAdded", id, ObjectType::Aircraft);
    return OK;
}

Result Simulator::clientReleaseControl(Connection& c, ObjectId objectId, uint32_t packetId) {
    return m->onAiObject(c, objectId, packetId, [&](ClientState&, SimObject& o) {
        m->logCall("release " + std::to_string(objectId));
        // Releasing again is harmless and returns OK, but only the first release is traced.
        if (!o.aiReleased) m->addTrace("released", objectId);
        o.aiReleased = true;
        return OK;
    });
}

Result Simulator::clientRemoveObject(Connection& c, ObjectId objectId, uint32_t packetId) {
    return m->onAiObject(c, objectId, packetId, [&](ClientState&, SimObject&) {
        // Destroys the object that the lambda was handed, which is why its parameter is left
        // unnamed.
        m->removeObject(objectId);
        return OK;
    });
}

Result Simulator::clientSetFlightPlan(Connection& c, ObjectId objectId, std::string_view path, uint32_t packetId) {
    return m->onAiObject(c, objectId, packetId, [&](ClientState& s, SimObject& o) {
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // missing.
        if (!std::filesystem::exists(std::filesystem::path(std::string(path)), error)) {
            m->sendException(s, EXCEPTION_LOAD_FLIGHTPLAN_FAILED, packetId, 2);
            return OK;
        }
        o.flightPlan = std::string(path);
        m->addTrace("flightPlan", objectId, o.flightPlan);
        return OK;
    });
}

std::shared_ptr<Simulator> startEmbeddedSimulator(const SimulatorConfig& config, std::vector<std::string> titles,
                                                  double latitude, double longitude, double headingRadians) {
    auto simulator = std::make_shared<Simulator>(config);
    simulator->setInstalledTitles(std::move(titles));
    // Titles, place and flight are set before install, so a client that finds the simulator sees
    // it complete. startFlight reaches no client yet; a later subscription to Sim reports the
    // running flight.
    simulator->placeUserOnStand(latitude, longitude, headingRadians);
    simulator->startFlight();
    Simulator::install(simulator);
    // Last, so no real-time frame runs on a half-prepared state.
    simulator->startRealTime();
    return simulator;
}

}  // namespace simc
