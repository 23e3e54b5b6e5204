#pragma once
// What the simulator link reports about AI objects to the live traffic. The link posts on its own
// thread; the live traffic takes the list over once per AI step, holding g_simNotificationMutex
// while it processes (lock order: g_simNotificationMutex before g_simConnectMutex; the link never
// holds g_simConnectMutex while it posts).
#include <cstdint>
#include <mutex>
#include <vector>

enum class SimNotificationKind : uint32_t {
    LiveCreated,     // objectId, code = hexid, second = height above ground (feet)
    StaticCreated,   // objectId, code = hexid
    Removed,         // objectId
    GroundData,      // objectId, code = on ground 0/1, first = ground altitude, second = height above ground (feet)
    StaticCg,        // objectId, first = static CG to ground (feet), second = static pitch (radians)
    CreationFailed,  // code = hexid
};

struct SimNotification {
    uint32_t objectId = 0;
    uint32_t code = 0;
    int counter = 0;  // steps counted while a new object waits; -1 when finished
    SimNotificationKind kind = SimNotificationKind::Removed;
    double first = 0;
    double second = 0;
};

extern std::mutex g_simNotificationMutex;
// Posted and not yet processed; guarded by g_simNotificationMutex.
extern std::vector<SimNotification> g_simNotifications;

// Appends under g_simNotificationMutex.
void gf_postSimNotification(const SimNotification& notification);
