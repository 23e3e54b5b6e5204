/*
 * Turns planned parking entries into simulator objects one at a time and takes those objects away
 * again. Creation pops an entry from g_staticParkedList, tests it against live traffic and the
 * known stands, finds a livery, and then adds a record to g_staticParkedAircraft and a request to
 * g_staticCreateQueue under the same hexid. The record's simState steers the rest: removals act on
 * g_simReady records, and only the full clear-out also deals with g_simQueued ones. The twin check
 * must build its index before walking the live aircraft, because the index holds positions and
 * views into the list.
 */
#include "liveai/staticParked.h"

#include <algorithm>

#include "airportdata/stands.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "liveries/matching.h"
#include "liveai/simNotifications.h"
#include "refdata/dbase.h"

int32_t g_staticHexidCounter = 0;

namespace {
// A live aircraft bound for or parked at the stand, or at one of its neighbours; nullptr when none.
const LiveAircraft* lf_liveAtOrBeside(const Stand* stand, int32_t standNumber) {
    for (const LiveAircraft& live : g_liveAircraft) {
        // A live aircraft in another phase does not block the stand, even when its standId still
        // names it.
        if (live.phase != g_phaseToStand && live.phase != g_phaseParked) continue;
        if (live.standId == standNumber) return &live;
        if (stand != nullptr &&
            std::find(stand->neighbours.begin(), stand->neighbours.end(), live.standId) != stand->neighbours.end())
            return &live;
    }
    return nullptr;
}

// The day runs from 1 to 7 and the half-hour from 0 to 47. Signed numbers are needed, as the
// difference may fall below zero. Day 1, half-hour 3, less 5 gives -2, which becomes half-hour 46
// of day 7.
WeekSlot lf_slotBack(WeekSlot now, int32_t halfHours) {
    int32_t day = static_cast<int32_t>(gf_slotDay(now));
    int32_t halfHour = static_cast<int32_t>(gf_slotHalfHour(now)) - halfHours;
    // A loop rather than one correction, so that an offset of more than 48 half-hours goes back
    // several days.
    while (halfHour < 0) {
        halfHour += 48;
        day = day == 1 ? 7 : day - 1;
    }
    return gf_makeWeekSlot(static_cast<uint32_t>(day), static_cast<uint32_t>(halfHour));
}

bool lf_hexidInUse(uint32_t hexid) {
    return std::any_of(g_staticParkedAircraft.begin(), g_staticParkedAircraft.end(),
                       [&](const AiAircraft& parked) { return parked.hexid == hexid; });
}

// The next free static hexid (1 .. 9999, then 1 again: hexid 0 is no object of ours to the link); one
// still in use is passed over.
uint32_t lf_nextStaticHexid() {
    for (uint32_t tries = 0; tries < g_staticHexidLimit; ++tries) {
        // With a limit of 10000, 9998 is followed by 9999, and 9999 by 1.
        g_staticHexidCounter = g_staticHexidCounter + 1 >= static_cast<int32_t>(g_staticHexidLimit) ? 1
                                                                                                  : g_staticHexidCounter + 1;
        if (!lf_hexidInUse(static_cast<uint32_t>(g_staticHexidCounter))) break;
    }
    return static_cast<uint32_t>(g_staticHexidCounter);
}

const char* lf_groundText(bool onGround) { return onGround ? "on ground" : "airborne"; }
}  // namespace

std::string lf_staticCallsign(const StaticParkedEntry& entry) {
    // An aircraft that stays into the next half-hour is still the flight it arrived as; otherwise it
    // is named by the flight it leaves as, when that is known.
    std::string base = entry.staysNext || entry.csSuffix.empty() ? entry.csPrefix : entry.csSuffix;
    // The tail "_" gives way to the star, and a star already there is not doubled: "AB12_" and
    // "AB12*" both give "AB12*". An empty base gives "*" alone.
    if (!base.empty() && base.back() == '_') base.pop_back();
    if (base.empty() || base.back() != '*') base += '*';
    return base;
}

void gf_createNextStaticParked() {
    if (g_stands.empty() || g_staticParkedList.empty()) return;
    // Copied, because pop_back destroys the element. The entry leaves the list before any test, so
    // one that is refused below is not tried again by later calls.
    const StaticParkedEntry entry = g_staticParkedList.back();
    g_staticParkedList.pop_back();
    const std::string standText = gf_standIdText(entry.standNumber);
    const Stand* stand = gf_findStandByNumber(g_stands, entry.standNumber);
    if (const LiveAircraft* live = lf_liveAtOrBeside(stand, entry.standNumber)) {
        if (LOG.current) {
            if (live->standId == entry.standNumber)
                gf_log(qel::format("{:8}: no static parking for {}, live aircraft {} standing here", standText,
                                   entry.csPrefix, live->callsign));
            else
                gf_log(qel::format("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                                   standText, entry.csPrefix, live->callsign, gf_standIdText(live->standId)));
        }
        return;
    }
    if (stand == nullptr) {
        gf_logWarning(qel::format("stand with id {} not found", standText));
        return;
    }
    const uint32_t hexid = lf_nextStaticHexid();
    FlightIdent ident;
    ident.airline = entry.airline;
    ident.type = entry.type;
    // Without a first callsign the hexid makes the name: airline "XYZ" and hexid 17 give "XYZ17*".
    ident.callsign = entry.csPrefix.empty() ? qel::format("{}{}{}", entry.airline, hexid, "*") : lf_staticCallsign(entry);
    // Both planned callsigns are kept unshortened, as gf_parkedReplacedByLive compares a live
    // flight with each of them.
    ident.coupledCallsign1 = entry.csPrefix;
    ident.coupledCallsign2 = entry.csSuffix;
    ident.registration = entry.registration;
    AircraftInfo info(ident);
    info.category = gf_typeCategory(entry.type);
    info.hexid = hexid;
    AiAircraft parked(std::move(info), stand->number, stand->latitude, stand->longitude, stand->heading, stand->cargo);
    parked.liveHexid = static_cast<uint32_t>(entry.liveHexid);
    parked.standsInForLive = entry.standsInForLive;
    const std::string text = LOG.current ? parked.shortText() : std::string();
    LiveryAircraft request = parked.liveryRequest(text, text);
    if (!gf_matchParkedLivery(request, stand->id, stand->cargo) || request.liveryTitle.empty()) return;
    parked.liveryTitle = request.liveryTitle;
    parked.reverseOnTouchdown = request.reverseOnTouchdown;
    parked.parkedSlot = lf_slotBack(g_weekSlot.load(), entry.fitOffset);
    parked.simState = g_simQueued;
    AiCreateRequest create;
    create.initPosition = simc::InitPosition{stand->latitude, stand->longitude, 0.0, 0.0, 0.0,
                                             stand->heading * g_radToDeg, 1, 0};
    create.callsign = parked.callsign;
    create.liveryTitle = std::string(parked.liveryTitle);
    create.hexid = static_cast<int>(hexid);
    // The request had to copy its callsign and livery title first, since the move leaves parked
    // without dependable contents. Record and request share the hexid, by which
    // lf_countingObjectId later finds the created object.
    g_staticParkedAircraft.push_back(std::move(parked));
    g_staticCreateQueue.push_back(std::move(create));
}

bool gf_parkedReplacedByLive(const LiveAircraft& live, const AiAircraft& parked) {
    if (parked.simState != g_simReady) return false;
    // The empty test keeps size() - 1 from wrapping round. The cut text is compared only when the
    // last character is "_".
    const std::string shortened = live.callsign.empty() ? std::string() : live.callsign.substr(0, live.callsign.size() - 1);
    const char* ground = lf_groundText(live.onGround);
    const std::string standText = LOG.current ? gf_standIdText(parked.standId) : std::string();
    if (!live.registration.empty() && live.registration == parked.registration) {
        if (LOG.current)
            gf_log(qel::format("{:8}: {:8} {} removed, new {} {} has same regcode {}", standText, parked.callsign,
                               parked.registration, ground, live.callsign, live.registration));
        return true;
    }
    const auto isCoupled = [&](const std::string& cs) {
        return cs == parked.coupledCallsign1 || cs == parked.coupledCallsign2;
    };
    // A live "AB12_" also matches a static coupled to "AB12". An empty text would equal an empty
    // coupled callsign, hence the empty test on coupledCallsign2 here and on the callsign in
    // gf_removeReplacedParked.
    const bool match = isCoupled(live.callsign) || (!live.coupledCallsign2.empty() && isCoupled(live.coupledCallsign2)) ||
                       (!live.callsign.empty() && live.callsign.back() == '_' && isCoupled(shortened));
    if (!match) return false;
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign {}", standText,
                           parked.callsign, parked.coupledCallsign1, parked.coupledCallsign2, ground, live.callsign,
                           live.coupledCallsign1, live.coupledCallsign2,
                           parked.coupledCallsign1 == live.callsign ? "same" : "coupled", gf_currentTime()));
    return true;
}

void gf_removeReplacedParked(const LiveAircraft& live) {
    if (live.callsign.empty()) return;
    for (AiAircraft& parked : g_staticParkedAircraft)
        if (gf_parkedReplacedByLive(live, parked)) {
            gf_removeAiAircraft(parked);
            return;
        }
}

namespace {
// The object of a static whose creation the simulator has made and which still counts its steps
// before it is ready (the record learns its id only then); 0 when there is none.
uint32_t lf_countingObjectId(const AiAircraft& parked) {
    // The notification's code is the hexid given at creation, which links it to the record. The
    // list is shared, so it is read under the lock, and only the id leaves the function.
    std::lock_guard lock(g_simNotificationMutex);
    for (const SimNotification& entry : g_newSimObjects)
        if (entry.kind == SimNotificationKind::StaticCreated && entry.code == parked.hexid && entry.counter >= 0)
            return entry.objectId;
    return 0;
}
}  // namespace

void gf_removeStaticParked() {
    // A cancellation erases entries of the list walked: the callsigns are gathered first.
    std::vector<std::string> queued;
    for (AiAircraft& parked : g_staticParkedAircraft) {
        if (parked.simState == g_simReady) {
            gf_removeAiAircraft(parked);
        } else if (parked.simState == g_simQueued) {
            // An object already made goes now by its id: nothing may wait for its steps (at an
            // exit no step follows).
            if (const uint32_t objectId = lf_countingObjectId(parked); objectId != 0) {
                parked.objectId = objectId;
                gf_removeAiAircraft(parked);
            } else {
                queued.push_back(parked.callsign);
            }
        }
    }
    for (const std::string& callsign : queued) {
        // A withdrawal that succeeds settles the matter. Otherwise the record is looked up again
        // by callsign and flagged, provided that it is still queued.
        if (gf_cancelStaticCreation(callsign)) continue;
        for (AiAircraft& parked : g_staticParkedAircraft)
            if (parked.callsign == callsign && parked.simState == g_simQueued) parked.removeWhenCreated = true;
    }
}

void gf_clearReservedStand() {
    const Stand* reserved = g_reservedStand.empty() ? nullptr : gf_findStandById(g_stands, g_reservedStand);
    // Zero covers both no reserved stand and an id that is not among g_stands; either way nothing
    // is removed.
    const int32_t number = reserved != nullptr ? reserved->number : 0;
    if (number == 0) return;
    for (AiAircraft& parked : g_staticParkedAircraft)
        if (parked.standId == number && parked.simState == g_simReady) {
            gf_removeAiAircraft(parked);
            return;
        }
    // Reached only when no static in the simulator was found there. A live aircraft still on its
    // way to the stand is left alone.
    for (LiveAircraft& live : g_liveAircraft)
        if (live.standId == number && live.phase == g_phaseParked && live.simState == g_simReady) {
            gf_removeAiAircraft(live);
            return;
        }
}

void gf_removeParkedTwins() {
    // Looking every static up by key keeps the check linear in the live and the static aircraft.
    static ParkedTwinIndex s_index;
    // The index is static to reuse its memory between checks, so its old contents are stale here
    // and must be rebuilt before the first lookup.
    gf_indexParkedTwins(s_index);
    for (const LiveAircraft& live : g_liveAircraft) gf_removeParkedTwin(live, s_index);
}

void gf_indexParkedTwins(ParkedTwinIndex& index) {
    index.firstByCallsign.clear();
    index.firstByRegistration.clear();
    index.nextByCallsign.assign(g_staticParkedAircraft.size(), -1);
    index.nextByRegistration.assign(g_staticParkedAircraft.size(), -1);
    // From the back, so that each key leads to its first static and each chain runs in list order.
    const auto link = [](std::unordered_map<std::string_view, int32_t>& first, std::vector<int32_t>& next,
                         std::string_view key, int32_t i) {
        // With statics 2 and 5 under one key, 5 is entered first; 2 then finds it, stores 5 as its
        // successor and becomes the first. The chain reads 2, 5, -1.
        const auto [entry, inserted] = first.try_emplace(key, i);
        if (!inserted) {
            next[static_cast<std::size_t>(i)] = entry->second;
            entry->second = i;
        }
    };
    for (auto i = static_cast<int32_t>(g_staticParkedAircraft.size()) - 1; i >= 0; --i) {
        // Must stay a reference: the keys are views of this record's strings, and a copy's would
        // dangle. For the same reason the star is cut from a view, not with std::string::substr,
        // which returns a temporary.
        const AiAircraft& parked = g_staticParkedAircraft[static_cast<std::size_t>(i)];
        if (parked.simState != g_simReady) continue;
        // A live callsign followed by "*" is the static's callsign.
        if (!parked.callsign.empty() && parked.callsign.back() == '*')
            link(index.firstByCallsign, index.nextByCallsign,
                 std::string_view(parked.callsign).substr(0, parked.callsign.size() - 1), i);
        if (!parked.registration.empty())
            link(index.firstByRegistration, index.nextByRegistration, parked.registration, i);
    }
}

namespace {
// The first static of the key's chain still in the simulator (an earlier live aircraft may have
// removed some); -1 when none.
int32_t lf_firstTwinInSimulator(const std::unordered_map<std::string_view, int32_t>& first,
                                const std::vector<int32_t>& next, std::string_view key) {
    const auto entry = first.find(key);
    for (int32_t i = entry == first.end() ? -1 : entry->second; i >= 0; i = next[static_cast<std::size_t>(i)])
        if (g_staticParkedAircraft[static_cast<std::size_t>(i)].simState == g_simReady) return i;
    return -1;
}
}  // namespace

void gf_removeParkedTwin(const LiveAircraft& live, const ParkedTwinIndex& index) {
    // An airborne live aircraft leaves its static twin standing; the twin goes once the live one
    // is on the ground and ready in the simulator.
    if (!live.onGround || live.simState != g_simReady) return;
    const int32_t byCallsign = lf_firstTwinInSimulator(index.firstByCallsign, index.nextByCallsign, live.callsign);
    const int32_t byRegistration =
        live.registration.empty()
            ? -1
            : lf_firstTwinInSimulator(index.firstByRegistration, index.nextByRegistration, live.registration);
    // The first twin in list order, whichever key found it.
    const int32_t twin = byCallsign < 0 ? byRegistration
                         : byRegistration < 0 ? byCallsign
                                              : std::min(byCallsign, byRegistration);
    // With 7 found by callsign and 3 by registration, 3 goes; -1 means that neither key found one.
    // The removal must not shift list entries, as the index is used again for the next live
    // aircraft.
    if (twin >= 0) gf_removeAiAircraft(g_staticParkedAircraft[static_cast<std::size_t>(twin)]);
}
