#pragma once
// The program's numbers on the simulator connection: system events, client events, the one
// notification group, data definitions and requests. The request id is also the id under which
// the answer arrives. Never shown to the user.
#include <cstdint>

// System events.
inline constexpr uint32_t EVT_SIM = 201;            // "Sim": data 1 = a flight runs, 0 = it stopped
inline constexpr uint32_t EVT_OBJECT_ADDED = 202;   // "ObjectAdded": data = object id
inline constexpr uint32_t EVT_OBJECT_REMOVED = 203; // "ObjectRemoved": data = object id
inline constexpr uint32_t EVT_FRAME = 204;          // "Frame": frame rate
inline constexpr uint32_t EVT_FLIGHT_LOADED = 205;  // "FlightLoaded": file name

// Client events, mapped to the simulator event of the same name and sent to AI objects.
inline constexpr uint32_t EVT_BEACON_LIGHTS_SET = 206;
inline constexpr uint32_t EVT_NAV_LIGHTS_SET = 207;
inline constexpr uint32_t EVT_TAXI_LIGHTS_SET = 208;
inline constexpr uint32_t EVT_STROBES_SET = 209;
inline constexpr uint32_t EVT_LANDING_LIGHTS_SET = 210;
inline constexpr uint32_t EVT_CABIN_LIGHTS_SET = 211;
inline constexpr uint32_t EVT_LOGO_LIGHTS_SET = 212;
inline constexpr uint32_t EVT_ALL_LIGHTS_TOGGLE = 213;
inline constexpr uint32_t EVT_FREEZE_LATITUDE_LONGITUDE_SET = 214;
inline constexpr uint32_t EVT_FREEZE_ALTITUDE_SET = 215;
inline constexpr uint32_t EVT_FREEZE_ATTITUDE_SET = 216;
inline constexpr uint32_t EVT_FLAPS_SET = 217;      // 0, 3072, 10240 or 16383
inline constexpr uint32_t EVT_SPOILERS_SET = 218;   // 0 or 16383
inline constexpr uint32_t EVT_GEAR_SET = 219;       // 0 up, 1 down
inline constexpr uint32_t EVT_ENGINE_AUTO_START = 220;     // mapped, not in GROUP_AI
inline constexpr uint32_t EVT_ENGINE_AUTO_SHUTDOWN = 221;
inline constexpr uint32_t EVT_THROTTLE_SET = 222;   // 0, 4914, 8191, 11468 or 16383

// Every client event is transmitted with this group (priority highest) and flags 0.
inline constexpr uint32_t GROUP_AI = 301;

// Data definitions (records in simlink/records.h).
inline constexpr uint32_t DEF_CONTROLS = 401;
inline constexpr uint32_t DEF_AI_POSITION = 402;
inline constexpr uint32_t DEF_USER_AIRCRAFT = 403;
inline constexpr uint32_t DEF_AI_GROUND = 404;
inline constexpr uint32_t DEF_STATIC_CG = 405;
inline constexpr uint32_t DEF_TITLE = 407;
inline constexpr uint32_t DEF_ATC_MODEL = 408;
inline constexpr uint32_t DEF_ON_GROUND = 409;

// Requests.
inline constexpr uint32_t REQ_AI_IN_RANGE = 101;     // by type, DEF_AI_GROUND, traffic radius
inline constexpr uint32_t REQ_STATIC_CG = 102;       // DEF_STATIC_CG, the new AI object, once
inline constexpr uint32_t REQ_RELEASE_CONTROL = 103;
inline constexpr uint32_t REQ_CREATE_AI = 104;
inline constexpr uint32_t REQ_REMOVE_AI = 105;
inline constexpr uint32_t REQ_USER_TITLE = 106;      // DEF_TITLE, user, once
inline constexpr uint32_t REQ_USER_MODEL = 107;      // DEF_ATC_MODEL, user, once
inline constexpr uint32_t REQ_USER_ON_GROUND = 108;  // DEF_ON_GROUND, user, every second
inline constexpr uint32_t REQ_USER_POSITION = 109;   // DEF_USER_AIRCRAFT, user, once
inline constexpr uint32_t REQ_FLIGHT_PLAN = 110;
