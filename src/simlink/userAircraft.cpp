// The user aircraft's records, the one-second packet, title and model, and the range list.
#include "simlink/userAircraft.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/status.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"
#include "simlink/ids.h"
#include "simlink/notifications.h"
#include "simlink/simClient.h"

// Turns true with the first on-ground packet that finds the stored position outside the null box,
// and false again in gf_resetUserAircraft.
std::atomic<bool> g_userPositionKnown{false};
// Means something only while g_userPositionKnown is true; before that it holds its start value or
// one left from before a reset.
std::atomic<bool> g_userOnGround{false};
// A flag and not a counter: packets that arrive before it is cleared merge into one tick.
std::atomic<bool> g_secondTick{false};
std::atomic<int64_t> g_simUtcSeconds{0};
// The start value -1 is what gf_userHalfWingspan turns into an empty result. An unknown type is
// stored as the largest half wingspan instead, so a reader can tell "not asked yet" from "not
// recognised".
std::atomic<double> g_userHalfWingspan{-1.0};

namespace {

constexpr std::size_t MAX_TITLE_BYTES = 48;
// Measured between two successive position records, not over time.
constexpr double TELEPORT_NM = 10;
constexpr int TELEPORT_RESTART_SECONDS = 45;
// Twice 10800 / pi, so one minute of arc is one nautical mile and one degree of latitude comes out
// as 60.
constexpr double TWICE_EARTH_RADIUS_NM = 6875.493541569878;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double METRES_PER_NM = 1852;
// For objects not on the just-added list: exactly 2500 still posts ground data, anything higher
// does not.
constexpr double GROUND_DATA_MAX_AGL_FT = 2500;
constexpr uint32_t STATIC_HEXID_LIMIT = 10000;  // hexids up to here are statically parked aircraft

// The user aircraft data and what is remembered between records, under one lock of their own so a
// reader never copies half of a record.
std::mutex g_userMutex;
UserAircraftData g_user{};
// The start pair 0, 0 lies in the null box, which keeps the first record after a start or reset
// from counting as a teleport.
double g_lastLatitude = 0;
double g_lastLongitude = 0;
// Empty when the last record found no stand under the aircraft.
std::string g_lastUserStand;
std::string g_userTitleText;

// The flag is stored before the panel is invalidated, so a repaint that follows finds the new
// value.
void lf_setUserAircraftKnown(bool known) {
    MainWindow::userAircraftKnown.store(known);
    gf_invalidatePanel(g_headerPanel);
}

// Great-circle distance by the haversine formula, from degrees. Rounding can push the inner term
// slightly outside 0 to 1, where the square root or the arcsine would give NaN and the teleport
// comparison would be false, hence the clamp.
double lf_distanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * RADIANS_PER_DEGREE, p2 = lat2 * RADIANS_PER_DEGREE;
    const double l1 = lon1 * RADIANS_PER_DEGREE, l2 = lon2 * RADIANS_PER_DEGREE;
    const double s1 = std::sin((p1 - p2) / 2), s2 = std::sin((l1 - l2) / 2);
    const double h = std::clamp(s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2, 0.0, 1.0);
    return TWICE_EARTH_RADIUS_NM * std::asin(std::sqrt(h));
}

// Days from 1970-01-01 to the given Gregorian date.
int64_t lf_daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as months of the year before, so the leap day falls at the end of
    // the shifted year. For 2024-01-01 this gives year 2023, era 5, year of era 23, day of year
    // 306 and day of era 8706; the result is 19723.
    y -= m <= 2;
    // Integer division truncates toward zero; the -399 makes it round down for negative years, so
    // the year of the era stays in 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Five months in a row from March have 153 days together; the formula yields the days before
    // the month, with March as month 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

void lf_logShortRecord(uint32_t requestId, std::size_t bytes) {
    gf_log(qel::format("! SimConnect record of request {} too short: {} bytes", requestId, bytes));
}

// The type the model names, by the ".0.text" rule or the 737 titles; the model itself otherwise.
// Nothing when not even the shortest candidate fits before the ".0.text" marker.
std::optional<std::string> lf_typeFromModel(const std::string& model, const std::string& title) {
    const std::size_t p = model.find(".0.text");
    if (p != std::string::npos) {
        if (p < 2) return std::nullopt;
        // The longest candidate goes first so that a full type wins over its own tail: "AC_MODEL
        // B738.0.text" has the marker at 13 and tries "B738" before "738" and "38". A half
        // wingspan of 0 means the table does not know the candidate.
        for (std::size_t length : {4u, 3u, 2u}) {
            if (length > p) continue;  // would start before the text
            const std::string candidate = model.substr(p - length, length);
            if (lf_halfWingspan(candidate) != 0) return candidate;
        }
        // This text has at least nine characters, so lf_deduceUserType will not look it up and
        // starts from the largest wingspan.
        return model;
    }
    // The bare model does not tell the variants apart, so the title has to.
    if (model == "737") {
        static constexpr std::pair<const char*, const char*> titles737[] = {
            {"DG 737-800", "B738"}, {"DG 737-700", "B737"}, {"DG 737-600", "B736"}, {"DG 737-900", "B739"}};
        for (const auto& [text, type] : titles737)
            if (title.find(text) != std::string::npos) return type;
    }
    return model;
}

// No aircraft to take a type from: the error stays shown and the largest wingspan is assumed; the
// link goes on (the user may still pick an aircraft, which loads a new flight).
void lf_reportNoAircraft() {
    lf_setUserAircraftKnown(false);
    g_userHalfWingspan.store(lf_maxHalfWingspan());
    // The exception object only supplies the numbered message text; nothing is thrown here.
    gf_showError(qel::UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle").what());
}

// Turns the model into a type and stores its half wingspan, the known flag and a log line. The
// title is read from what lf_onUserTitle stored, so it must have arrived before the model.
void lf_deduceUserType(const std::string& model) {
    const std::string title = gf_userTitle();
    const std::optional<std::string> named = lf_typeFromModel(model, title);
    if (!named) return lf_reportNoAircraft();
    std::string type = *named;
    std::string line = "SimConnect: User aircraft model: " + type;
    // Vehicles without a type of their own count as known and borrow the E190's wingspan; the
    // early return also skips the log line.
    if (type.find("camerapod") != std::string::npos || type.find("Crew Vessel") != std::string::npos) {
        lf_setUserAircraftKnown(true);
        g_userHalfWingspan.store(lf_halfWingspan("E190"));
        return;
    }
    // The largest half wingspan doubles as the mark of an unrecognised type: the comparison
    // further down treats this value as not known.
    const double maxHalf = lf_maxHalfWingspan();
    double half = type.size() <= 4 ? lf_halfWingspan(type) : maxHalf;
    if (half == 0) half = maxHalf;  // 0 is "no value", never a wingspan to check collisions with
    g_userHalfWingspan.store(half);
    bool known = half != maxHalf;
    // All three prefixes are exactly 13 characters long, the length that is compared at the start
    // of the title.
    if (!known && title.size() >= 13) {
        static constexpr std::pair<const char*, const char*> aerosoft[] = {
            {"Aerosoft A319", "A319"}, {"Aerosoft A320", "A320"}, {"Aerosoft A321", "A321"}};
        for (const auto& [prefix, deduced] : aerosoft) {
            if (title.compare(0, 13, prefix) != 0) continue;
            type = deduced;
            line = "SimConnect: User aircraft model deduced from title: " + type;
            half = lf_halfWingspan(type);
            known = half != 0;
            // If the table has no value for the deduced type either, the maximum stays in force
            // instead of 0.
            g_userHalfWingspan.store(known ? half : maxHalf);
            break;
        }
    }
    if (known) {
        lf_setUserAircraftKnown(true);
        // The stored value is in nautical miles and the log shows metres: 0.01 becomes 18.5.
        line += qel::format(", half wing span: {:.1F} meter", half * METRES_PER_NM);
    } else {
        lf_setUserAircraftKnown(false);
        gf_setStatus("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
    }
    line += qel::format(", category: {}", lf_categoryName(lf_typeCategory(type)));
    gf_logIndented(line);
}

}  // namespace

UserAircraftData gf_userAircraft() {
    std::lock_guard lock(g_userMutex);
    return g_user;
}

std::optional<double> gf_userHalfWingspan() {
    const double v = g_userHalfWingspan.load();
    if (v < 0) return std::nullopt;
    return v;
}

std::string gf_userTitle() {
    std::lock_guard lock(g_userMutex);
    return g_userTitleText;
}

bool gf_inNullBox(double latitude, double longitude) {
    return latitude >= 0 && latitude <= 0.0009 && longitude >= 0 && longitude <= 0.05;
}

// Only 1 January goes through the calendar; the day of the year is added as it is, less one
// because it starts at 1. Year 2024, day 1, second 3600 gives 19723 * 86400 + 3600 = 1704070800.
int64_t gf_simUtcSeconds(int64_t year, int64_t dayOfYear, int64_t zuluSeconds) {
    return (lf_daysFromCivil(year, 1, 1) + dayOfYear - 1) * 86400 + zuluSeconds;
}

std::string gf_cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // Back to the start of the sequence the cut would split; a sequence has at most three
    // continuation bytes, so a longer run is no UTF-8 and is cut where it stands.
    auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // The byte at the cut is the first one dropped; if it is a continuation byte, its sequence
    // began earlier. With a limit of 48 and a three-byte character at bytes 47 to 49, the cut
    // moves to 47 and the whole character goes.
    std::size_t cut = maxBytes;
    while (cut > 0 && maxBytes - cut < 3 && continuation(cut)) --cut;
    if (continuation(cut)) cut = maxBytes;
    return std::string(text.substr(0, cut));
}

UserAircraftData gf_requestUserPosition() {
    lf_request("SimConnect request user ac position fails", [] {
        return simc::requestDataOnSimObject(g_hSimConnect, REQ_USER_POSITION, DEF_USER_AIRCRAFT, simc::USER_OBJECT,
                                            simc::Period::Once);
    });
    return gf_userAircraft();
}

// Title first: the model deduction relies on the answers arriving in the order of the requests.
void gf_requestUserAircraftInfo() {
    lf_request("SimConnect request user ac title fails", [] {
        return simc::requestDataOnSimObject(g_hSimConnect, REQ_USER_TITLE, DEF_TITLE, simc::USER_OBJECT,
                                            simc::Period::Once);
    });
    lf_request("SimConnect reques user ac model fails", [] {
        return simc::requestDataOnSimObject(g_hSimConnect, REQ_USER_MODEL, DEF_ATC_MODEL, simc::USER_OBJECT,
                                            simc::Period::Once);
    });
}

// Sorts the answers by request id. The span only borrows the message's memory, so each case reads
// what it needs before returning; a record too short for its reader is logged.
void lf_onObjectData(const simc::RecvSimObjectData* message, std::size_t size) {
    const std::span<const std::byte> record(simc::recordOf(message), simc::recordSize(message, size));
    switch (message->requestId) {
    case REQ_STATIC_CG: {
        const auto cg = gf_readStaticCg(record);
        if (!cg) return lf_logShortRecord(message->requestId, record.size());
        gf_postSimNotification({.objectId = message->objectId,
                                .kind = SimNotificationKind::StaticCg,
                                .first = cg->cgToGround,
                                .second = cg->pitch});
        break;
    }
    case REQ_USER_TITLE: lf_onUserTitle(gf_readVariableText(record)); break;
    case REQ_USER_MODEL: lf_onUserModel(gf_readFixedText(record, ATC_MODEL_WIRE_SIZE)); break;
    case REQ_USER_ON_GROUND: {
        const auto onGround = gf_readInt64(record);
        // The packet carries no position, so the last position record decides whether the
        // on-ground value can be used yet.
        const UserAircraftData user = gf_userAircraft();
        if (!onGround) lf_logShortRecord(message->requestId, record.size());
        else if (!gf_inNullBox(user.latitude, user.longitude)) {
            // Stored before the known flag, so a reader that sees the flag true also finds an
            // on-ground value from a packet.
            g_userOnGround.store(*onGround != 0);
            g_userPositionKnown.store(true);
        }
        g_secondTick.store(true);  // the program's one-second clock, whatever the record held
        break;
    }
    case REQ_USER_POSITION: {
        const auto position = gf_readUserAircraft(record);
        if (!position) return lf_logShortRecord(message->requestId, record.size());
        lf_onUserPosition(*position, message->objectId);
        break;
    }
    default: break;
    }
}

// Stores the record, then derives the teleport check, the stand text and the simulator time from
// it. The lock is held just for the two short exchanges, not while logging, looking up the stand
// or updating the display.
void lf_onUserPosition(const UserAircraftData& received, uint32_t objectId) {
    UserAircraftData record = received;
    if (record.altitude < 0) record.altitude = 0;
    double lastLatitude, lastLongitude;
    {
        std::lock_guard lock(g_userMutex);
        g_user = record;
        lastLatitude = g_lastLatitude;
        lastLongitude = g_lastLongitude;
        g_lastLatitude = record.latitude;
        g_lastLongitude = record.longitude;
    }
    // The previous position must be a real one. A move of 0.2 degrees of latitude is 12 nautical
    // miles and asks for a restart; 0.1 degrees is 6 and does not. The rest of the record is still
    // processed after the request.
    if (!gf_inNullBox(lastLatitude, lastLongitude) &&
        lf_distanceNm(lastLatitude, lastLongitude, record.latitude, record.longitude) > TELEPORT_NM) {
        gf_log("Teleport");
        gf_requestExit(ExitReason::RESTART, TELEPORT_RESTART_SECONDS);
    }
    const std::string stand = lf_userStand(record.latitude, record.longitude);
    std::string lastStand;
    {
        std::lock_guard lock(g_userMutex);
        lastStand = std::exchange(g_lastUserStand, stand);
    }
    // The display is touched only on a change: a new stand replaces the text, leaving a stand
    // empties it, and staying put does nothing.
    if (!stand.empty() && stand != lastStand) gf_setDisplayText(MainWindow::userStandText, stand, g_headerPanel);
    else if (stand.empty() && !lastStand.empty()) gf_setDisplayText(MainWindow::userStandText, "", g_headerPanel);
    g_simUtcSeconds.store(gf_simUtcSeconds(record.year, record.dayOfYear, record.zuluTime));
    // lf_onObjectDataByType compares the range list against this id.
    g_userObjectId.store(objectId);
}

// Handles one object of the range list. An id on the just-added list is matched to its pending
// entry by callsign and reported as created; any other object yields at most ground data.
void lf_onObjectDataByType(const simc::RecvSimObjectData* message, std::size_t size) {
    if (message->requestId != REQ_AI_IN_RANGE) return;
    const uint32_t objectId = message->objectId;
    // Passes over the user aircraft itself and objects with a lower id.
    if (objectId <= g_userObjectId.load()) return;
    const auto ground = gf_readAiGround({simc::recordOf(message), simc::recordSize(message, size)});
    if (!ground) return lf_logShortRecord(message->requestId, simc::recordSize(message, size));
    auto added = std::find(g_justAddedIds.begin(), g_justAddedIds.end(), objectId);
    if (added == g_justAddedIds.end()) {
        // The empty check must come before back(), which is undefined on an empty string. A
        // callsign ending in '*' gets no ground data.
        if (ground->heightAboveGround <= GROUND_DATA_MAX_AGL_FT && !ground->atcId.empty() &&
            ground->atcId.back() != '*')
            gf_postSimNotification({.objectId = objectId,
                                    .code = static_cast<uint32_t>(ground->onGround),
                                    .kind = SimNotificationKind::GroundData,
                                    .first = ground->groundAltitude,
                                    .second = ground->heightAboveGround});
        return;
    }
    *added = g_justAddedIds.back();
    // The last id has just been copied over the found one, so dropping the end removes the entry
    // without shifting the others; the list's order is not kept.
    g_justAddedIds.pop_back();
    uint32_t hexid = 0;
    if (!ground->atcId.empty())
        if (auto index = lf_findPendingByCallsign(ground->atcId)) hexid = lf_takePending(*index).hexid;
    // 0 stands for no match. The id has already left the just-added list, so later answers for
    // this object take the ground data path above.
    if (hexid == 0) {
        gf_logWarning(qel::format("just created, but not by {}, oid: {}, callsign \"{}\" unknown", SIM_APPLICATION_NAME,
                                  objectId, ground->atcId));
        return;
    }
    lf_releaseAndFreezeAi(objectId);  // takes and releases g_simConnectMutex: never held while posting
    // Hexid 10000 is still a static aircraft and 10001 a live one; a static one is posted with
    // height 0 whatever the record says.
    const bool statics = hexid <= STATIC_HEXID_LIMIT;
    gf_postSimNotification({.objectId = objectId,
                            .code = hexid,
                            .kind = statics ? SimNotificationKind::StaticCreated : SimNotificationKind::LiveCreated,
                            .second = statics ? 0.0 : ground->heightAboveGround});
}

void lf_onUserTitle(std::string title) {
    if (title.empty()) {
        gf_log("! title of your ac is empty?");
        return;
    }
    // Cut before the comparison, because the stored title is cut too; an uncut long title would
    // look new each time.
    title = gf_cutUtf8(title, MAX_TITLE_BYTES);
    {
        std::lock_guard lock(g_userMutex);
        if (title == g_userTitleText) return;
        g_userTitleText = title;
    }
    gf_setDisplayText(MainWindow::userAircraftText, title, g_headerPanel);
    gf_logIndented("SimConnect: User aircraft title: " + title);
}

void lf_onUserModel(const std::string& model) {
    // An empty model cannot be looked up, so the CRJ7 stands in for it, and the largest wingspan
    // if the table has no CRJ7.
    if (model.empty()) {
        gf_setDisplayText(MainWindow::userAircraftText, "Unknown (encrypted?) aircraft", g_headerPanel);
        gf_setStatus("171: No model info from your user aircraft received in SimConnect, CRJ7 is taken instead", true);
        const double half = lf_halfWingspan("CRJ7");
        g_userHalfWingspan.store(half != 0 ? half : lf_maxHalfWingspan());
        return;
    }
    try {
        lf_deduceUserType(model);
    } catch (const qel::UserErrorException&) {
        throw;
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in lf_onUserModel: {}", e.what()));
        lf_reportNoAircraft();
    }
}

// Besides forgetting the aircraft, this puts back the values the handlers test: the zero position
// prevents a teleport on the next first record, and the empty title lets the same title be
// displayed again.
void gf_resetUserAircraft() {
    {
        std::lock_guard lock(g_userMutex);
        g_user = UserAircraftData{};
        g_lastLatitude = 0;
        g_lastLongitude = 0;
        g_lastUserStand.clear();
        g_userTitleText.clear();
    }
    g_userPositionKnown.store(false);
    g_userHalfWingspan.store(-1.0);
    gf_setDisplayText(MainWindow::userStandText, "", g_headerPanel);
}
