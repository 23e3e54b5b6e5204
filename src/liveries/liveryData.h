#pragma once
// One installed livery and the list of all of them, with the livery cache that lets a start-up
// skip the aircraft.cfg scan. A cache line:
//   <liv airl="KLM" type="B738" cargo="true" title="AIG B737-800 KLM PH-BXA" atcid="PH-BXA"/>
// cargo is written only when true; atcid always, empty when the livery has no registration.
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>

struct LiveryData {
    LiveryData() = default;
    // With checkUnique the title is claimed in g_liveryTitleSet; a title that is already claimed
    // gives an empty record (all texts empty, priority 0, cargo false), which the caller reports.
    LiveryData(int32_t priority, std::string airline, std::string model, bool cargo, std::string title,
               std::string atcId, bool checkUnique);

    std::string airline;   // ICAO airline code; "ZZZ" generic, "PVT" private
    std::string model;     // ICAO type designator
    std::string title;     // the name the simulator creates the AI object by
    std::string atcId;     // registration of the livery, may be empty
    int32_t priority = 0;  // rank of the scan folder, 1 first; 0 when read from the cache
    bool cargo = false;
};

// Title, airline, model, atcId and cargo equal; the folder priority does not count.
bool operator==(const LiveryData& a, const LiveryData& b);
// By airline, model, atcId, then title (byte order); priority and cargo do not count.
bool operator<(const LiveryData& a, const LiveryData& b);

// All liveries between the scan (or the cache read) and the building of the tables.
extern std::list<LiveryData> g_liveries;
// The titles claimed so far in a scan.
extern std::set<std::string> g_liveryTitleSet;
extern std::mutex g_liveryTitleMutex;

// Writes g_liveries to the cache (nothing when the list is empty).
void lf_writeLiveriesScanned();
// Replaces g_liveries by the cache's records, sorted and with equal neighbours removed; a record
// without a title is logged and skipped.
// Raises qel::UserErrorException 51 (missing, unreadable or a meta block that cannot be
// checked), 52 (no <liveries>) or 53 (no livery).
void lf_readLiveriesScanned();
