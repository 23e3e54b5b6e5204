#pragma once
// The user aircraft as the simulator reports it: position records (teleport check, stand under the
// aircraft, simulator time), the once-a-second on-ground packet (the program's one-second clock),
// title and ATC model (type and half wingspan), and the range list of AI aircraft.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/simconnect.h"
#include "simlink/records.h"

// The last position record; read with gf_userAircraft (own lock, never a torn copy).
UserAircraftData gf_userAircraft();
extern std::atomic<bool> g_userPositionKnown;
extern std::atomic<bool> g_userOnGround;
extern std::atomic<bool> g_secondTick;
// Simulator UTC, seconds since 1970-01-01, from every position record.
extern std::atomic<int64_t> g_simUtcSeconds;
// Half wingspan of the user's type in nautical miles; negative when unknown (emptied).
extern std::atomic<double> g_userHalfWingspan;
std::optional<double> gf_userHalfWingspan();
// At most 48 bytes; link's thread only while it runs.
std::string gf_userTitle();

// Latitude [0, 0.0009] together with longitude [0, 0.05]: no position yet.
bool gf_inNullBox(double latitude, double longitude);

// Asks for a position record (answer arrives later) and returns the current one.
UserAircraftData gf_requestUserPosition();
// Asks for title, then ATC model (nothing while g_simRequestError is set).
void gf_requestUserAircraftInfo();

// Handlers on the link's thread (exposed for tests).
void lf_onObjectData(const simc::RecvSimObjectData* message, std::size_t size);
void lf_onObjectDataByType(const simc::RecvSimObjectData* message, std::size_t size);
void lf_onUserPosition(const UserAircraftData& record, uint32_t objectId);
void lf_onUserTitle(std::string title);
void lf_onUserModel(const std::string& model);
// Unix seconds of a simulator date: year, day of year (1-based), seconds of the day.
int64_t gf_simUtcSeconds(int64_t year, int64_t dayOfYear, int64_t zuluSeconds);
// A text cut to at most maxBytes without splitting a UTF-8 sequence.
std::string gf_cutUtf8(std::string_view text, std::size_t maxBytes);
// Forgets the user aircraft (exit path).
void gf_resetUserAircraft();
