/*
 * Passes the link's questions to the installed hooks, testing each one first because calling an
 * empty std::function throws std::bad_function_call.
 */
#include "simlink/hooks.h"

SimLinkHooks g_simLinkHooks;

std::string lf_userStand(double latitude, double longitude) {
    return g_simLinkHooks.userStand ? g_simLinkHooks.userStand(latitude, longitude) : std::string();
}

void lf_keepReservedStand(const std::string& stand) {
    if (g_simLinkHooks.keepReservedStand) g_simLinkHooks.keepReservedStand(stand);
}

double lf_halfWingspan(const std::string& type) {
    // Callers cannot tell a missing hook from a type without a value: both give 0.
    return g_simLinkHooks.halfWingspan ? g_simLinkHooks.halfWingspan(type) : 0.0;
}

int lf_typeCategory(const std::string& type) {
    return g_simLinkHooks.typeCategory ? g_simLinkHooks.typeCategory(type) : 0;
}

double lf_maxHalfWingspan() {
    return g_simLinkHooks.maxHalfWingspan ? g_simLinkHooks.maxHalfWingspan() : 0.0;
}

std::string lf_categoryName(int category) {
    // Without the hook, category 3 gives "3".
    return g_simLinkHooks.categoryName ? g_simLinkHooks.categoryName(category) : std::to_string(category);
}
