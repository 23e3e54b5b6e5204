/*
 * Turns a flight's identity fields into column texts and derives the airline from the callsign.
 * The longer texts are built from the short ones, so a changed width in airlineTypeText also
 * changes matchKey.
 */
#include "core/flightRecord.h"

#include "core/format.h"

std::string FlightIdent::airlineTypeText() const
{
    // Widths are minimums: "KL" is padded to three, a longer value runs over uncut.
    return qel::format("{:3} {:4}", airline, type);
}

std::string FlightIdent::routeText() const
{
    if (origin.empty() && destination.empty())
        return std::string(8, ' ');
    return qel::format("{:3}->{:3}", origin, destination);
}

std::string FlightIdent::callsignText() const
{
    return qel::format("{:8}", callsign);
}

std::string FlightIdent::text() const
{
    return qel::format("{} {:8} {} {}", callsignText(), registration, routeText(), airlineTypeText());
}

std::string FlightIdent::shortText() const
{
    return callsignText() + qel::format(" {} {}", registration, airlineTypeText());
}

std::string FlightIdent::matchKey() const
{
    return airlineTypeText() + " " + registration;
}

bool FlightIdent::hasValidCallsign() const
{
    return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

bool FlightIdent::airlineFromCallsign()
{
    // ASCII tests of the C locale, whatever locale the program runs in.
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length test comes first so that index 3 exists: "KLM12" gives "KLM", "KLM" alone changes
    // nothing.
    if (callsign.size() <= 3 || !upper(callsign[0]) || !upper(callsign[1]) || !upper(callsign[2]) ||
        !digit(callsign[3]))
        return false;
    airline = callsign.substr(0, 3);
    return true;
}
