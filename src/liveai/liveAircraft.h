#pragma once
// One live flight: the AI object head, the position record sent to the simulator every AI step, the
// track of reported points still to be flown and the motion state that flies it.
//
// phase: 0 push back, 1 waiting after push back, 2 taxi, 3 take-off and climb-out, 4 airborne,
// 5 bound for its stand, 6 parked, 7 new (not yet moving).
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "airportdata/standUse.h"
#include "core/bezier.h"
#include "core/flightRecord.h"
#include "core/geodesy.h"
#include "liveai/aiAircraft.h"
#include "liveai/trackPoints.h"
#include "simlink/records.h"

inline constexpr int32_t g_phasePushBack = 0;
inline constexpr int32_t g_phaseWaitAfterPush = 1;
inline constexpr int32_t g_phaseTaxi = 2;
inline constexpr int32_t g_phaseTakeOff = 3;
inline constexpr int32_t g_phaseAirborne = 4;
inline constexpr int32_t g_phaseToStand = 5;
inline constexpr int32_t g_phaseParked = 6;
inline constexpr int32_t g_phaseNew = 7;

// A synthetic point of a parked aircraft falls due one week of AI steps later.
inline constexpr int32_t g_weekOfTicks = 60480000;

struct LiveAircraft : AiAircraft {
    // What the AI step reads of every aircraft every 10 ms lies together, from the head's objectId
    // (which starts a cache line) to the track's view of its front point: three cache lines per
    // airborne aircraft (aiCycle.cpp checks it). Fields the step does not read stay out of these lines.
    bool onGround = false;
    bool approaching = false;
    bool noseLowering = false;
    bool headingTurn = false;
    bool curveOn = false;                 // the curve is flown (curveActive): set by setCurve and clearCurve
    int32_t phase = g_phaseNew;
    int32_t flareStage = 0;
    AiPositionData position{};            // sent to the simulator every step
    // Motion state.
    double latStep = 0.0;                 // degrees per step
    double lonStep = 0.0;
    double headingStep = 0.0;             // radians per step
    double pitchStep = 0.0;
    double bankStep = 0.0;
    double altitudeStep = 0.0;            // feet per step
    double targetVs = 0.0;                // feet per minute
    double targetAirspeed = 0.0;          // knots; negative while pushed back
    double agl = 2500.0;                  // feet, from the simulator's ground data
    TrackPoints track;                    // points still to be flown; the front is the target
    // The step's fields end with the track's view; what follows is read when a segment starts, on the
    // ground or by the other parts of the live traffic.
    int32_t previousPhase = g_phaseNew;
    bool reportAtStand = false;           // a report arrived while bound for or parked at its stand
    bool hasFlightPlan = false;           // a flight plan file was written for the object
    bool heldForUser = false;             // creation held back for a collision with the user
    bool recreate = false;                // being created again after a removal for re-creation
    double segmentCourse = 0.0;           // radians
    // Written only by setCurve and clearCurve, which keep curveOn.
    GroundCurve curve{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::quiet_NaN()};
    double curveT = 0.0;
    double curveTStep = 0.0;
    double lastReportTime = 0.0;          // timestamp (s) of the last report taken in
    double lastReportGs = 0.0;            // its ground speed (kt): synthetic points never stand in for it
    double parkedCheckLatitude = 0.0;     // position at the last test against static parked aircraft
    double parkedCheckLongitude = 0.0;
    int64_t standTime = 0;                // system clock (100 ns ticks) when it parked or last reported there
    int32_t syntheticPoints = 0;          // >0 synthetic points run (n-1 more may follow), -1 spent
    double curveTurnDeg = 0.0;
    TrackPoint pushAltPoint{};
    double standSearchLatitude = 0.0;     // last point for which an arrival stand was sought
    double standSearchLongitude = 0.0;
    int32_t earlyLimitTicks = 1000;
    int32_t lateLimitTicks = 1000;
    int32_t pushBackStep = 0;
    int32_t climbCounter = 1;
    int32_t standMoves = 0;
    double heightAboveField = 0.0;
    double touchdownHeading = 0.0;
    double phaseOneDistance = 0.0;        // nm
    double standDistanceFirst = 0.0;      // nm
    double standDistanceLast = 0.0;       // nm
    double headingTurnDeg = 0.0;
    std::optional<double> savedHeading;   // radians, kept for a re-creation
    bool pushTurnRight = false;
    bool pushTurnKnown = false;
    std::optional<double> fieldElevation;  // feet
    bool landedHere = false;
    bool towed = false;
    bool goAround = false;
    bool takeoffStarted = false;
    bool highLightsSet = false;
    bool lowLightsSet = false;
    bool landed = false;
    bool leftStand = false;

    LiveAircraft() = default;
    LiveAircraft(const TrackPoint& first, AircraftInfo info, double timestamp);

    // Phase changes keep the old phase in previousPhase (setting the same phase changes nothing).
    void setPhase(int32_t newPhase);
    bool curveActive() const { return curveOn; }
    void setCurve(const GroundCurve& newCurve);
    void clearCurve();
    // What stand choice and learning read of this aircraft.
    StandAircraft standView() const;

    // Intake.
    bool updateIdentity(const FlightRecord& report);
    void fillRoute(const FlightRecord& report);
    bool updateRoute(const FlightRecord& report);
    // Track point admission.
    void addTrackPoint(TrackPoint point);
    bool checkStationary(TrackPoint& point) const;
    bool checkTurnBack(TrackPoint& point);
    void vacateStand();
    void resetExtension();
    // Creation and guards.
    bool crossesUserPath() const;
    // This aircraft would hit the statically parked one: that one is removed (true).
    bool removeCollidingParked(AiAircraft& parked) const;
    void markCargoStand() const;
    void beginTakeOffRoll();
    // Track following and motion.
    void prepareLiveryChange();
    void moveOneFrame();
    bool extendTrack();
    void addSyntheticPoint(int32_t count);
    void retimeNextPoint(int32_t ticks);
    void airTiming();
    void groundTiming();
    void stationaryTiming();  // the ground rule for a stationary next point
    double segmentSpeed() const;
    double turnAtNextPoint() const;
    // Motion in the air.
    void airSegment();
    void descendToGroundPoints();
    bool skipToAirbornePoint(int32_t n);
    double approachDescentRate() const;
    void setBankStep(double turn, int32_t n);
    void cruiseConfiguration();
    void approachConfiguration();
    void climbOutStep();
    void flareStep();
    // Motion on the ground.
    void groundSegmentSetUp();
    void setGroundCurve();
    void splitOnSpeedChange();
    void takeOff();
    void landingRollStep();
    // Arrival and parking.
    bool findArrivalStand(bool wide);
    void addStandPath(double latitude, double longitude, double heading);
    void arriveAtStand();
    // Teaches the stand this aircraft as a real option of the slot (leaving: as it leaves the stand)
    // and remembers the half-hour learned for it; true when an option was added or updated.
    bool learnStand(WeekSlot slot, bool leaving);
};

// Where a track point and a live aircraft are, for the distance and bearing functions.
inline LatLon gf_pointAt(const TrackPoint& point) { return {point.lat, point.lon}; }
inline LatLon gf_positionOf(const LiveAircraft& live) { return {live.position.latitude, live.position.longitude}; }

// The live flights of the run, in the order they were made (run thread).
extern std::vector<LiveAircraft> g_liveAircraft;
// Hexids whose coupled callsigns are still to be searched (one a second).
extern std::deque<uint32_t> g_coupledSearchQueue;

// One live aircraft parked at a stand as handed to static parking.
struct LiveParkedEntry {
    std::string callsign;
    int32_t standNumber = 0;
    int32_t parkedMinutes = 0;
};
// Appended and sorted by the review of live parked aircraft, read and emptied by static parking.
extern std::vector<LiveParkedEntry> g_liveParkedList;

// A stand in log lines: its id, "sid==0?" for 0, "unknown" when no stand has the number.
std::string gf_standIdText(int32_t standNumber);
// The first live aircraft with this hexid / object id; nullptr when none.
LiveAircraft* gf_findLive(uint32_t hexid);
// Where the first live aircraft with this hexid lies in g_liveAircraft; g_noLiveIndex when none.
// An index by hexid answers without walking the list, each of its answers checked against the record
// it names; whatever changed the list (also a test assigning it whole), a miss is answered by the walk,
// which indexes the list again.
inline constexpr std::size_t g_noLiveIndex = static_cast<std::size_t>(-1);
std::size_t gf_liveIndexOf(uint32_t hexid);
LiveAircraft* gf_findLiveByObjectId(uint32_t objectId);
// Erase one record: its stand is freed (unless another live aircraft holds it) and the last element
// moves into its place.
void gf_eraseLiveAt(std::size_t index);
void gf_eraseStaticAt(std::size_t index);
// The system clock in 100 ns ticks (standTime); tests may replace it.
int64_t gf_standClockNow();
void gf_setStandClock(int64_t (*clock)());
