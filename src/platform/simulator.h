#pragma once
// The embedded simulated simulator behind platform/simconnect.h: a user aircraft, a flight that
// runs or not, frames at a fixed rate, a catalogue of installed aircraft titles, AI objects, and
// a trace of what its clients did. Tests step it frame by frame (time injected); the program's
// demo runs it on a frame thread of its own in real time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/simconnect.h"

namespace simc {

enum class SimulatorKind {
    Msfs2020,  // application name "KittyHawk"
    Msfs2024,  // application name "SunRise"
};

struct SimulatorConfig {
    SimulatorKind kind = SimulatorKind::Msfs2024;
    std::string applicationName;  // empty: the kind's own name
    uint32_t versionMajor = 11;
    uint32_t versionMinor = 0;
    uint32_t buildMajor = 282174;
    uint32_t buildMinor = 999;
    double frameRate = 30;          // frames per simulated second
    ObjectId userObjectId = 1;
    ObjectId firstAiObjectId = 100;
    // Room for the program's live traffic and a full airport of statically parked aircraft beside it.
    std::size_t maxAiObjects = 2000;
    // The trace: kept in memory for trace() (what tests read), and written to traceFile as it
    // happens when one is named (one JSON object per line, as writeTraceJsonLines writes it). With
    // neither, nothing is recorded. The call log and each object's received events are kept with
    // the in-memory trace only: a long run then holds no record of what its clients did.
    bool keepTrace = true;
    std::filesystem::path traceFile;
};

// One client event as an object received it.
struct ReceivedEvent {
    std::string name;  // the simulator event it was mapped to
    uint32_t data;
};

// The simulator's view of one object. Angles in radians, lengths in feet, speeds in knots.
struct SimObject {
    ObjectId id = 0;
    ObjectType type = ObjectType::Aircraft;
    bool isUser = false;
    std::string title;
    std::string atcId;
    std::string atcModel;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double groundAltitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    double groundSpeed = 0;
    double verticalSpeed = 0;  // feet per second
    double airspeed = 0;
    bool onGround = true;
    double staticCgToGround = 8;
    double staticPitch = 0.01;
    int64_t lightStates = 0;
    bool aiReleased = false;
    bool frozenLatLon = false;
    bool frozenAltitude = false;
    bool frozenAttitude = false;
    double spoilersHandle = 0;
    double throttle1 = 0;
    double throttle2 = 0;
    std::string flightPlan;
    uint64_t positionsApplied = 0;
    double lastMoveTraced = 0;  // simulated seconds
    std::vector<ReceivedEvent> events;  // every one received, kept only with the trace (keepTrace)
};

// One step of the user's airborne path.
struct PathPoint {
    double latitude;
    double longitude;
    double altitude;  // feet
};

// One thing a client did to the simulator, or the simulator did on its own.
struct TraceEntry {
    uint64_t frame;
    double time;       // simulated seconds since the simulator started
    std::string kind;  // created, createFailed, moved, removed, event, released, flightPlan, exception,
                       // flightStarted, flightStopped, flightLoaded, teleported, closed
    ObjectId object = 0;
    std::string text;  // title / tail number / event name, as the kind needs
    double value = 0;  // event data
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

class Simulator : public std::enable_shared_from_this<Simulator> {
public:
    explicit Simulator(SimulatorConfig config = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The simulator that open() connects to; none by default. Installing replaces the previous one.
    static void install(const std::shared_ptr<Simulator>& simulator);
    static void uninstall();
    static std::shared_ptr<Simulator> installed();

    // --- time ---
    // Runs frames of 1 / frameRate simulated seconds each.
    void runFrames(int count);
    void runSeconds(double seconds);
    // A frame thread of its own, in real time (program and demo). Stopped by stopRealTime or close.
    void startRealTime();
    void stopRealTime();
    uint64_t frameNumber() const;
    double simulatedSeconds() const;
    void setFrameRate(double framesPerSecond);

    // --- scenario ---
    void setInstalledTitles(std::vector<std::string> titles);
    void setUserAircraft(std::string title, std::string atcModel);
    // On a stand: on the ground, standing still.
    void placeUserOnStand(double latitude, double longitude, double headingRadians);
    // On the ground, rolling straight ahead at the speed given.
    void setUserTaxiing(double latitude, double longitude, double headingRadians, double knots);
    // Airborne, flying the points in order at the speed given (stays at the last one).
    void flyUserAlong(std::vector<PathPoint> path, double knots);
    // Jumps the user aircraft to another place (as the simulator's own teleport does).
    void teleportUser(double latitude, double longitude);
    // Reports the user at (0, 0), as the simulator does before a flight is loaded.
    void setUserPositionUnknown();
    void setZuluTime(int64_t year, int64_t dayOfYear, int64_t secondsOfDay);
    // Flat ground at this elevation (feet) under the user and every object, from now on: an object is
    // on the ground while its altitude is at most the ground plus its static CG height plus 1 ft, an AI
    // object set lower than ground plus CG height is held there (never below the ground), and
    // SIM ON GROUND, GROUND ALTITUDE and PLANE ALT ABOVE GROUND follow each applied altitude. Without
    // it an object keeps the on-ground state and the ground of the place where it was created.
    void setGroundElevation(double feet);
    void setUserLights(int64_t mask);
    void startFlight();
    void stopFlight();
    bool flightRunning() const;
    // A new flight file: FlightLoaded (file name) to the subscribers.
    void loadFlight(const std::string& fileName);
    // Another program's object (not created through a client).
    ObjectId addForeignObject(ObjectType type, std::string title, std::string atcId, double latitude,
                              double longitude, double altitude, bool onGround);
    // The simulator removes an AI object on its own (as it does for a crash or a despawn): ObjectRemoved
    // to the subscribers. False when no AI object has the id.
    bool removeAiObject(ObjectId id);
    // The simulator quits: QUIT to every client; the connections end.
    void close();
    bool isOpen() const;
    // The next count calls of the named client call fail (e.g. "transmitClientEvent").
    void failNextCalls(std::string_view call, int count);
    // Sends an exception message to every client (as the simulator does for its own reasons).
    void raiseException(uint32_t exception, uint32_t sendId, uint32_t index);

    // --- inspection ---
    std::optional<SimObject> object(ObjectId id) const;
    std::vector<SimObject> aiObjects() const;
    SimObject user() const;
    std::vector<TraceEntry> trace() const;
    void clearTrace();
    // The config's trace file is open (entries go to it as they happen).
    bool tracingToFile() const;
    // Also records "moved" entries, at most one per object and simulated second (on by default).
    void setTraceMoves(bool on);
    // Benchmarks of the program's own part: SetData calls are checked and counted, not applied.
    void setCountSetDataOnly(bool on);
    uint64_t setDataCalls() const;
    // The SetData calls that clients made and the simulator has not carried out yet; the one read
    // that carries none of them out.
    std::size_t queuedSetData() const;
    // One JSON object per line.
    void writeTraceJsonLines(const std::filesystem::path& path) const;
    // The calls clients made, one text each ("subscribe 201 Sim", "define 403 Plane Latitude degree
    // Float64", "map 219 GEAR_SET", "release 100", ...), in order.
    std::vector<std::string> callLog() const;
    void clearCallLog();
    std::size_t openConnections() const;
    // Waits until every client's messages were dispatched and no dispatch runs (false on timeout).
    bool waitIdle(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

    // --- the client side (used by platform/simconnect.cpp; each call already has its packet id) ---
    Result clientOpen(const Handle& connection, std::string_view applicationName);
    void clientClose(Connection& connection);
    Result clientSubscribe(Connection& c, uint32_t eventId, std::string_view name);
    Result clientUnsubscribe(Connection& c, uint32_t eventId);
    Result clientAddToDefinition(Connection& c, uint32_t defineId, std::string_view datum, std::string_view units,
                                 DataType type);
    Result clientClearDefinition(Connection& c, uint32_t defineId);
    Result clientRequestData(Connection& c, uint32_t requestId, uint32_t defineId, ObjectId objectId, Period period);
    Result clientRequestDataByType(Connection& c, uint32_t requestId, uint32_t defineId, uint32_t radiusMetres,
                                   ObjectType type);
    // Queues a copy of the data and answers OK, as a message into the simulator's pipe does; the
    // simulator carries it out before anything else it does next (a frame, a call, a read), and tells
    // the client of what it cannot carry out with an exception.
    Result clientSetData(Connection& c, uint32_t defineId, ObjectId objectId, uint32_t unitSize, const void* data,
                         uint32_t packetId);
    Result clientMapEvent(Connection& c, uint32_t eventId, std::string_view name);
    Result clientAddToGroup(Connection& c, uint32_t groupId, uint32_t eventId, bool maskable);
    Result clientGroupPriority(Connection& c, uint32_t groupId, uint32_t priority);
    Result clientTransmitEvent(Connection& c, ObjectId objectId, uint32_t eventId, uint32_t data, uint32_t groupId,
                               uint32_t packetId);
    Result clientCreateAircraft(Connection& c, std::string_view title, std::string_view tailNumber,
                                const InitPosition& position, uint32_t requestId, uint32_t packetId);
    Result clientReleaseControl(Connection& c, ObjectId objectId, uint32_t packetId);
    Result clientRemoveObject(Connection& c, ObjectId objectId, uint32_t packetId);
    Result clientSetFlightPlan(Connection& c, ObjectId objectId, std::string_view path, uint32_t packetId);
    // True when the named call is to fail now (failNextCalls).
    bool clientCallFails(std::string_view call);

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

// The program's simulator on a machine without one: a simulator of the given kind with these
// installed titles, the user aircraft on a stand at the position given and a flight running,
// installed (so open() connects to it) and running frames in real time on its own thread.
std::shared_ptr<Simulator> startEmbeddedSimulator(const SimulatorConfig& config, std::vector<std::string> titles,
                                                  double latitude, double longitude, double headingRadians);

}  // namespace simc
