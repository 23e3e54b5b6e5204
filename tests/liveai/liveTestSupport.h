#pragma once
// The live traffic's state back to a fresh start for one test: every container emptied, the
// settings it reads at their defaults, the reference data holding a few types, no simulator
// connection (queued commands stay in the link's queues for the test to read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airportdata/stands.h"
#include "core/flightRecord.h"
#include "liveai/liveAircraft.h"
#include "simlink/commandQueues.h"
#include "support/tempDir.h"

// Type, category, half wingspan in nm of the test types (B738 Large, B77W Heavy, C172 Light,
// E190 Buzjets, EC35 Rotorcraft, F16 HighPerf).
void gf_loadTestTypes();
// Everything the live traffic owns emptied and the settings it reads back at their defaults.
void gf_resetLiveTestState();

// A report as the traffic reader makes it.
FlightRecord gf_testReport(uint32_t hexid, const std::string& callsign, const std::string& type, double lat, double lon,
                           double altitude, double gs, double track, double timestamp, int32_t dueTick);
// A live aircraft in the given state with a two-point track at the position.
LiveAircraft& gf_addTestLive(uint32_t hexid, const std::string& callsign, int32_t simState, double lat = 52.0,
                             double lon = 4.0, double altitude = 0.0);
// A stand of the park airport (number = position in g_stands).
Stand& gf_addTestStand(const std::string& id, double lat, double lon, double headingDeg = 0.0, double radiusM = 30.0);
// Static parking's stand choice, faked as simply as it gets: the nearest free stand within the radius.
int32_t gf_nearestFreeTestStand(double lat, double lon, const StandAircraft& aircraft, double radiusNm, bool wide);

// The client events queued for the simulator since the last reset.
std::vector<ClientEventCommand> gf_queuedEvents();
std::vector<ClientEventCommand> gf_queuedEvents(uint32_t eventId);

class LiveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TempDir temp;
};
