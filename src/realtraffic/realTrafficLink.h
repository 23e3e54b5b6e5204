#pragma once
// The TCP link to RealTraffic on this PC. The program is the server, on the loopback address only
// (it sends the user's position to whoever connects); RealTraffic connects as the one client.
//
// Lines are ASCII, each ending in CR LF, one line per send:
//   to RealTraffic:   "Qs999=version"                      once per connection made by the handshake
//                     "Qs121=-5000;0;3.141593;35000000;250000;0.912938;0.083078"
//                                                          user position about once a second: pitch and
//                                                          bank (rad) x 100000, heading (rad), altitude (ft)
//                                                          x 1000, ground speed (kt) x 1000, lat, lon (rad)
//                     "Qs123=1767225600000"                simulator UTC in ms, professional edition only
//                     "exit"                               when the link is closed
//   from RealTraffic: {"version":"9.0.1","level":2}        the answer to "Qs999=version"; level 2 is
//                                                          the professional edition
//
// All calls run on the traffic run's thread, but for gf_closeRealTrafficLink, which the exit thread
// also calls: it wakes a thread blocked in the accept or the reply, waits for it to leave, then closes.
// One lock guards the sends and every change of the socket handles; it is never held while waiting.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/timeText.h"      // g_rtProfessional: RealTraffic reported its professional edition
#include "simlink/records.h"    // UserAircraftData

// A client is connected and its socket is valid.
extern std::atomic<bool> g_rtConnected;

// What the link needs from the layers above it; each may be left empty.
struct RealTrafficHooks {
    std::function<void()> removeLiveAircraft;  // RealTraffic went away: its live aircraft go
    std::function<void()> sendQueuedRemovals;  // ... and every queued removal goes to the simulator now
};
void gf_setRealTrafficHooks(RealTrafficHooks hooks);

// Opens the listening socket on the port text (PORT_NUMBER). Raises qel::SysErrorException 1 to 6.
void gf_openRealTrafficServer(std::string_view portText);
// The port listened on, 0 when closed (tests open port "0").
uint16_t gf_realTrafficServerPort();
// Accepts RealTraffic; true only for a new connection. Blocks until a client connects or the link closes.
bool waitForClient();
// Sends one line; false when the link broke (it is then closed and g_rtConnected cleared).
bool sendDataPacket(std::string_view line);
// The reply to the version query: read until a complete JSON object, at most timeoutMs.
std::string lf_receiveReply(int timeoutMs = 5000);
// The handshake: waits for RealTraffic, asks its version and edition.
void gf_connectRealTraffic();
// Edition and version from the reply; never raises.
void lf_readVersionReply(const std::string& reply);
// "Qs123=" with the seconds times 1000, when connected and seconds > 0.
void gf_sendSimTime(int64_t seconds);
// "Qs121=" with the position; on a failed send the loss handling, and while lost the re-connect wait.
void gf_sendUserPosition(const UserAircraftData& user);
// "exit" when connected; closes both sockets.
void gf_closeRealTrafficLink();

// The "Qs121=..." line with its CR LF.
std::string gf_userPositionLine(const UserAircraftData& user);
