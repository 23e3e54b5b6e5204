#pragma once
// The park airport list: the airports at which the user wants statically parked aircraft while
// flying, read from airports/my_park_airports.txt, one airport per line, optionally with the
// reserved stand (the user's own stand, kept free of static aircraft):
//   EGLL,A12
//   KJFK
// The airports whose files lie in airports/my_thirdparty (my_thirdparty2024) join the list. The head
// entry is the preferred park airport; its line is written back when its reserved stand changes.
#include <list>
#include <mutex>
#include <optional>
#include <string>

struct ParkAirport {
    std::string icao;           // as in the airport list; compared exactly
    std::string reservedStand;  // stand id, empty when none
    double latitude{};          // degrees
    double longitude{};         // degrees
    double distance{};          // nm to the user aircraft; 0 until the park airport choice measures it
};

// Every read or change of the list and every rewrite of its file holds g_parkAirportsMutex for
// the whole operation. It may be held while g_standsMutex is taken (the user's stand is looked up
// while the list changes), never the other way round. Recursive: an operation that holds it may
// call another of these (putting first saves the head entry).
extern std::list<ParkAirport> g_parkAirports;
extern std::recursive_mutex g_parkAirportsMutex;

// Empties the list, reads the file, then adds the my_thirdparty airports. False when a line named
// an airport the airport list does not know (shown on the status line).
bool gf_readParkAirports();

// Writes the head entry into the file: its line replaced, or a new line added, the lines sorted.
// Nothing when the list is empty. Takes g_parkAirportsMutex.
void gf_saveParkAirportEntry();

// Moves a listed airport to the front without touching the file; an unlisted one is added at the
// front and saved.
void gf_putParkAirportFirst(const std::string& icao, double latitude, double longitude);

// The Re-read button: reads the list again and, with applyReservedStand, takes over a changed
// reserved stand of the loaded park airport. The message to show is "park airports and stands are
// okay" or "reserved stand changed from \"{}\" to \"{}\""; false (nothing to show) when the read
// found an unknown airport.
bool gf_rereadParkAirports(bool applyReservedStand, std::string& message);

// A copy of the head entry, taken under the mutex (the main loop's automatic range reads it).
std::optional<ParkAirport> gf_parkAirportHead();

// The SimConnect thread's stand memory: when the head is the park airport and its reserved stand
// differs from the user's stand, the head takes the stand and its line is saved.
void gf_keepUserStandReserved(const std::string& standId);

// Steps of the reading, for the tests.
void lf_parseParkAirportLine(bool& result, const std::string& line);
bool lf_isParkAirportListed(const std::string& icao);
void lf_addThirdpartyParkAirports();
bool lf_updateParkAirportLine(std::string& line);
