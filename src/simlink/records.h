#pragma once
// The records the program exchanges with the simulator, each with the datums that define it, in
// order. The definition registration (lf_registerDefinitions) and the readers of received records
// use these tables, so a record's layout and its definition cannot drift apart.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/simconnect.h"

struct DatumSpec {
    std::string_view name;
    std::string_view units;  // empty: no units
    simc::DataType type;
};

// DEF_USER_AIRCRAFT: position, attitude, speeds, simulator time and lights of the user aircraft.
struct UserAircraftData {
    double latitude;           // degrees
    double longitude;          // degrees
    double pitch;              // radians; negative is nose up
    double bank;               // radians
    double heading;            // radians, true
    double altitude;           // feet
    double heightAboveGround;  // feet
    double groundSpeed;        // knots
    int64_t zuluTime;          // seconds of the day
    int64_t dayOfYear;         // 1 to 366
    int64_t year;
    int64_t lightStates;       // bit mask
};
static_assert(sizeof(UserAircraftData) == 96);

// DEF_AI_POSITION: the record sent for every moving AI aircraft on every frame.
struct AiPositionData {
    double latitude;       // degrees
    double longitude;      // degrees
    double pitch;          // radians
    double bank;           // radians
    double heading;        // radians, true
    double altitude;       // feet
    double verticalSpeed;  // feet per second
    double airspeed;       // knots, true
};
static_assert(sizeof(AiPositionData) == 64);

// DEF_AI_GROUND: one AI aircraft of the range list.
struct AiGroundData {
    double heightAboveGround;  // feet
    double groundAltitude;     // feet
    int64_t onGround;          // 0 or 1
    std::string atcId;         // wire: 32 bytes, NUL-padded
};
inline constexpr std::size_t AI_GROUND_WIRE_SIZE = 56;

// DEF_STATIC_CG.
struct StaticCgData {
    double cgToGround;  // feet
    double pitch;       // radians
};
static_assert(sizeof(StaticCgData) == 16);

// DEF_CONTROLS: set on AI objects (percent).
struct ControlsData {
    double spoilersHandle;
    double throttle1;
    double throttle2;
};
static_assert(sizeof(ControlsData) == 24);

inline constexpr std::size_t ATC_MODEL_WIRE_SIZE = 32;
inline constexpr std::size_t ON_GROUND_WIRE_SIZE = 8;

// The datums of each definition, in record order.
std::span<const DatumSpec> gf_datumsOf(uint32_t defineId);

// Registers every system event, data definition, client event and the notification group on the
// connection, in the program's fixed order. The results of the single calls are not examined.
void lf_registerDefinitions(const simc::Handle& handle);

// Readers of received records: nothing when the record is shorter than its layout.
std::optional<UserAircraftData> gf_readUserAircraft(std::span<const std::byte> record);
std::optional<AiGroundData> gf_readAiGround(std::span<const std::byte> record);
std::optional<StaticCgData> gf_readStaticCg(std::span<const std::byte> record);
std::optional<int64_t> gf_readInt64(std::span<const std::byte> record);
// A fixed text field: the bytes up to the first NUL, at most the field's size.
std::string gf_readFixedText(std::span<const std::byte> record, std::size_t fieldSize);
// A variable text field: up to the first NUL within the record (the whole record without one).
std::string gf_readVariableText(std::span<const std::byte> record);
