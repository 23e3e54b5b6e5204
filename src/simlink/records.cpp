// The datum tables of every definition and the registration that uses them, with the readers of
// the records the simulator sends. Record layouts are checked against the tables at compile time
// where they are plain structs, and every received record against its size.
#include "simlink/records.h"

#include <cstring>

#include "simlink/ids.h"

namespace {

using simc::DataType;

// Row order is the order of the values in the record. The size checks further down compare totals
// only, so swapping two rows of equal size still compiles but exchanges spoiler and throttle
// values.
constexpr DatumSpec kControls[] = {
    {"SPOILERS HANDLE POSITION", "percent", DataType::Float64},
    {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", DataType::Float64},
    {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", DataType::Float64},
};
constexpr DatumSpec kAiPosition[] = {
    {"Plane Latitude", "degree", DataType::Float64},
    {"Plane Longitude", "degree", DataType::Float64},
    {"Plane Pitch degrees", "radians", DataType::Float64},
    {"Plane Bank degrees", "radians", DataType::Float64},
    {"Plane Heading degrees true", "radians", DataType::Float64},
    {"Plane Altitude", "feet", DataType::Float64},
    {"Vertical Speed", "feet per second", DataType::Float64},
    {"Airspeed True", "knots", DataType::Float64},
};
// Eight doubles followed by four 64-bit integers, 96 bytes in all. The time, date and light rows
// ask for Int64 because UserAircraftData copies them straight into int64_t members.
constexpr DatumSpec kUserAircraft[] = {
    {"Plane Latitude", "degree", DataType::Float64},
    {"Plane Longitude", "degree", DataType::Float64},
    {"Plane Pitch degrees", "radians", DataType::Float64},
    {"Plane Bank degrees", "radians", DataType::Float64},
    {"Plane Heading degrees true", "radians", DataType::Float64},
    {"Plane Altitude", "feet", DataType::Float64},
    {"Plane Alt Above Ground", "feet", DataType::Float64},
    {"Ground Velocity", "knots", DataType::Float64},
    {"ZULU TIME", "Seconds", DataType::Int64},
    {"ZULU DAY OF YEAR", "Number", DataType::Int64},
    {"ZULU YEAR", "Number", DataType::Int64},
    {"LIGHT STATES", "Mask", DataType::Int64},
};
// These rows put the fields at bytes 0, 8, 16 and 24. gf_readAiGround uses those offsets as
// literals, so inserting or moving a row here means changing that reader too.
constexpr DatumSpec kAiGround[] = {
    {"Plane Alt Above Ground", "feet", DataType::Float64},
    {"Ground Altitude", "feet", DataType::Float64},
    {"SIM ON GROUND", "Bool", DataType::Int64},
    {"ATC ID", "", DataType::String32},
};
constexpr DatumSpec kStaticCg[] = {
    {"Static CG to Ground", "feet", DataType::Float64},
    {"Static Pitch", "radians", DataType::Float64},
};
// A StringV field has no fixed length, so this table has no size check below, and such a record is
// cut by its received size instead.
constexpr DatumSpec kTitle[] = {{"TITLE", "", DataType::StringV}};
constexpr DatumSpec kAtcModel[] = {{"ATC MODEL", "", DataType::String32}};
constexpr DatumSpec kOnGround[] = {{"SIM ON GROUND", "Bool", DataType::Int64}};

// Adds up the bytes of a record: 32 for a String32, 8 for anything else. kAiGround gives 3 * 8 +
// 32 = 56. A StringV row would also count as 8, so the function suits only tables of fixed-size
// fields.
constexpr std::size_t lf_fixedSize(std::span<const DatumSpec> datums) {
    std::size_t size = 0;
    for (const DatumSpec& d : datums) size += d.type == DataType::String32 ? 32 : 8;
    return size;
}

// Comparing with sizeof works because the members of these structs are all 8 bytes wide, which
// leaves no padding between them.
static_assert(lf_fixedSize(kControls) == sizeof(ControlsData));
static_assert(lf_fixedSize(kAiPosition) == sizeof(AiPositionData));
static_assert(lf_fixedSize(kUserAircraft) == sizeof(UserAircraftData));
// AiGroundData holds a std::string, so its sizeof says nothing about the received record. The
// table is compared with the wire size constant instead.
static_assert(lf_fixedSize(kAiGround) == AI_GROUND_WIRE_SIZE);
static_assert(lf_fixedSize(kStaticCg) == sizeof(StaticCgData));
static_assert(lf_fixedSize(kAtcModel) == ATC_MODEL_WIRE_SIZE);
static_assert(lf_fixedSize(kOnGround) == ON_GROUND_WIRE_SIZE);

// SimConnect lays out a record in the order its datums are added, so walking the table from front
// to back is what makes the record match the struct. An id without a table gives an empty span and
// adds nothing.
void lf_define(const simc::Handle& handle, uint32_t defineId) {
    for (const DatumSpec& d : gf_datumsOf(defineId))
        simc::addToDataDefinition(handle, defineId, d.name, d.units, d.type, 0, simc::UNUSED);
}

struct ClientEventName {
    uint32_t id;
    const char* name;
};

// In the order they are mapped.
constexpr ClientEventName kClientEvents[] = {
    {EVT_GEAR_SET, "GEAR_SET"},
    {EVT_ENGINE_AUTO_START, "ENGINE_AUTO_START"},
    {EVT_ENGINE_AUTO_SHUTDOWN, "ENGINE_AUTO_SHUTDOWN"},
    {EVT_THROTTLE_SET, "THROTTLE_SET"},
    {EVT_FLAPS_SET, "FLAPS_SET"},
    {EVT_SPOILERS_SET, "SPOILERS_SET"},
    {EVT_NAV_LIGHTS_SET, "NAV_LIGHTS_SET"},
    {EVT_BEACON_LIGHTS_SET, "BEACON_LIGHTS_SET"},
    {EVT_LANDING_LIGHTS_SET, "LANDING_LIGHTS_SET"},
    {EVT_TAXI_LIGHTS_SET, "TAXI_LIGHTS_SET"},
    {EVT_STROBES_SET, "STROBES_SET"},
    {EVT_LOGO_LIGHTS_SET, "LOGO_LIGHTS_SET"},
    {EVT_CABIN_LIGHTS_SET, "CABIN_LIGHTS_SET"},
    {EVT_ALL_LIGHTS_TOGGLE, "ALL_LIGHTS_TOGGLE"},
    {EVT_FREEZE_LATITUDE_LONGITUDE_SET, "FREEZE_LATITUDE_LONGITUDE_SET"},
    {EVT_FREEZE_ALTITUDE_SET, "FREEZE_ALTITUDE_SET"},
    {EVT_FREEZE_ATTITUDE_SET, "FREEZE_ATTITUDE_SET"},
};

// The members of GROUP_AI, in the order they are added (ENGINE_AUTO_START is not one).
constexpr uint32_t kGroupMembers[] = {
    EVT_NAV_LIGHTS_SET, EVT_BEACON_LIGHTS_SET, EVT_LANDING_LIGHTS_SET, EVT_TAXI_LIGHTS_SET,
    EVT_STROBES_SET, EVT_LOGO_LIGHTS_SET, EVT_CABIN_LIGHTS_SET, EVT_ALL_LIGHTS_TOGGLE,
    EVT_FLAPS_SET, EVT_SPOILERS_SET, EVT_GEAR_SET, EVT_ENGINE_AUTO_SHUTDOWN,
    EVT_THROTTLE_SET, EVT_FREEZE_LATITUDE_LONGITUDE_SET, EVT_FREEZE_ALTITUDE_SET, EVT_FREEZE_ATTITUDE_SET,
};

// Copies the bytes instead of casting the pointer, since a received record need not be aligned for
// a double. The caller must have checked that 8 bytes are there.
double lf_double(const std::byte* at) {
    double v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

int64_t lf_int64(const std::byte* at) {
    int64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

}  // namespace

// The spans point at constant tables that live as long as the program, so callers may keep them.
// An unknown id yields an empty span, not an error.
std::span<const DatumSpec> gf_datumsOf(uint32_t defineId) {
    switch (defineId) {
    case DEF_CONTROLS: return kControls;
    case DEF_AI_POSITION: return kAiPosition;
    case DEF_USER_AIRCRAFT: return kUserAircraft;
    case DEF_AI_GROUND: return kAiGround;
    case DEF_STATIC_CG: return kStaticCg;
    case DEF_TITLE: return kTitle;
    case DEF_ATC_MODEL: return kAtcModel;
    case DEF_ON_GROUND: return kOnGround;
    default: return {};
    }
}

// Client events are mapped to their simulator names before the group loop refers to them by id. An
// event added to kGroupMembers therefore needs a row in kClientEvents as well.
void lf_registerDefinitions(const simc::Handle& handle) {
    simc::subscribeToSystemEvent(handle, EVT_SIM, "Sim");
    simc::subscribeToSystemEvent(handle, EVT_OBJECT_ADDED, "ObjectAdded");
    simc::subscribeToSystemEvent(handle, EVT_OBJECT_REMOVED, "ObjectRemoved");
    simc::subscribeToSystemEvent(handle, EVT_FLIGHT_LOADED, "FlightLoaded");
    // The Frame event drives lf_onFrame, which flushes the command queues. Without this
    // subscription that flush would not run.
    simc::subscribeToSystemEvent(handle, EVT_FRAME, "Frame");
    for (uint32_t id : {DEF_TITLE, DEF_ATC_MODEL, DEF_ON_GROUND, DEF_AI_POSITION, DEF_USER_AIRCRAFT, DEF_STATIC_CG,
                        DEF_AI_GROUND})
        lf_define(handle, id);
    for (const ClientEventName& e : kClientEvents) simc::mapClientEventToSimEvent(handle, e.id, e.name);
    lf_define(handle, DEF_CONTROLS);
    for (uint32_t id : kGroupMembers) simc::addClientEventToNotificationGroup(handle, GROUP_AI, id, true);
    simc::setNotificationGroupPriority(handle, GROUP_AI, simc::GROUP_PRIORITY_HIGHEST);
}

std::optional<UserAircraftData> gf_readUserAircraft(std::span<const std::byte> record) {
    // Only a short record is refused. A longer one is accepted and its extra bytes are ignored.
    if (record.size() < sizeof(UserAircraftData)) return std::nullopt;
    UserAircraftData data;
    std::memcpy(&data, record.data(), sizeof data);
    return data;
}

std::optional<AiGroundData> gf_readAiGround(std::span<const std::byte> record) {
    if (record.size() < AI_GROUND_WIRE_SIZE) return std::nullopt;
    // Filled field by field, because copying raw bytes over the struct would overwrite the
    // internals of its std::string.
    AiGroundData data;
    data.heightAboveGround = lf_double(record.data());
    data.groundAltitude = lf_double(record.data() + 8);
    data.onGround = lf_int64(record.data() + 16);
    // The size check guarantees 32 bytes from offset 24 on. A field with "AB12" and 28 NULs gives
    // a text of 4 characters.
    data.atcId = gf_readFixedText(record.subspan(24), 32);
    return data;
}

std::optional<StaticCgData> gf_readStaticCg(std::span<const std::byte> record) {
    if (record.size() < sizeof(StaticCgData)) return std::nullopt;
    return StaticCgData{lf_double(record.data()), lf_double(record.data() + 8)};
}

std::optional<int64_t> gf_readInt64(std::span<const std::byte> record) {
    if (record.size() < 8) return std::nullopt;
    return lf_int64(record.data());
}

std::string gf_readFixedText(std::span<const std::byte> record, std::size_t fieldSize) {
    // The smaller of the two sizes bounds the search, so a 32-byte field in a 10-byte record is
    // read for 10 bytes at most.
    std::size_t n = std::min(fieldSize, record.size());
    const char* text = reinterpret_cast<const char*>(record.data());
    const void* nul = std::memchr(text, '\0', n);
    // A field filled to its last byte has no NUL, and its full n characters are then taken.
    return std::string(text, nul ? static_cast<const char*>(nul) - text : n);
}

std::string gf_readVariableText(std::span<const std::byte> record) {
    // Passing the record's own size as the field size leaves the end of the record as the only
    // limit besides a NUL.
    return gf_readFixedText(record, record.size());
}
