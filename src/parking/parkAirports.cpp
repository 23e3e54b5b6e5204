#include "parking/parkAirports.h"

std::list<ParkAirport> g_parkAirports;
std::recursive_mutex g_parkAirportsMutex;
