#pragma once
// What the simulator link needs from the layers above it (static parking, live traffic) and from
// the reference data, installed by the program once at start-up before the link's thread starts.
// Every hook left empty falls back to the harmless default noted beside it, which is what the
// link's own tests rely on.
#include <functional>
#include <string>
#include <string_view>

struct SimLinkHooks {
    // Static parking: the stand under a position (empty: none). Default: no stand.
    std::function<std::string(double latitude, double longitude)> userStand;
    // Static parking: keep the user's stand as the reserved stand of the park airport (head entry
    // of the park airport list, when it is the park airport and its reserved stand differs; the
    // list file is saved). Default: nothing.
    std::function<void(const std::string& stand)> keepReservedStand;
    // Reference data: half wingspan of a type in nautical miles (0: no value), the type's category
    // 0..5, the largest half wingspan. Defaults: 0, 0, 0.
    std::function<double(const std::string& type)> halfWingspan;
    std::function<int(const std::string& type)> typeCategory;
    std::function<double()> maxHalfWingspan;
    // Live traffic: the name of a category. Default: the number.
    std::function<std::string(int category)> categoryName;
};

extern SimLinkHooks g_simLinkHooks;

// The calls through the hooks, with their defaults.
std::string lf_userStand(double latitude, double longitude);
void lf_keepReservedStand(const std::string& stand);
double lf_halfWingspan(const std::string& type);
int lf_typeCategory(const std::string& type);
double lf_maxHalfWingspan();
std::string lf_categoryName(int category);
