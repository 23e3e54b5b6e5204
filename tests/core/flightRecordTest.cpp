/*
 * Pins the fixed-width texts that a FlightIdent produces for the log, the rules for its callsign,
 * and the independence of copied FlightRecord objects. The helper ident() fills an identity in one
 * call; the text tests then compare the resulting strings, so a change in padding or column order
 * shows at once.
 */
#include <gtest/gtest.h>

#include "core/flightRecord.h"

namespace {

FlightIdent ident(std::string callsign, std::string registration, std::string origin, std::string destination,
                  std::string airline, std::string type)
{
    FlightIdent id;
    id.callsign = std::move(callsign);
    id.registration = std::move(registration);
    id.origin = std::move(origin);
    id.destination = std::move(destination);
    id.airline = std::move(airline);
    id.type = std::move(type);
    return id;
}

TEST(FlightIdent, LogTexts)
{
    const FlightIdent klm = ident("KLM1234", "PHBXA", "AMS", "LHR", "KLM", "B738");
    EXPECT_EQ(klm.airlineTypeText(), "KLM B738");
    EXPECT_EQ(klm.routeText(), "AMS->LHR");
    EXPECT_EQ(klm.callsignText(), "KLM1234 ");
    EXPECT_EQ(klm.text(), "KLM1234  PHBXA    AMS->LHR KLM B738");
    EXPECT_EQ(klm.shortText(), "KLM1234  PHBXA KLM B738");
    EXPECT_EQ(klm.matchKey(), "KLM B738 PHBXA");

    const FlightIdent cessna = ident("N123AB", "", "", "", "", "C172");
    // Empty fields keep their columns: 8 for the callsign, then 23 blanks for registration, route
    // and airline with their separators, then the 4 of the type, which makes 35.
    EXPECT_EQ(cessna.text(), "N123AB  " + std::string(1 + 8 + 1 + 8 + 1 + 3 + 1, ' ') + "C172");
    EXPECT_EQ(cessna.text().size(), 35u);
    EXPECT_EQ(FlightIdent{}.airlineTypeText(), std::string(8, ' '));
    EXPECT_EQ(ident("", "", "AMS", "", "", "").routeText(), "AMS->   ");

    // Long values are written in full and shift the columns after them.
    EXPECT_EQ(ident("CALLSIGN99", "REGISTRATION", "", "", "", "").text().substr(0, 24), "CALLSIGN99 REGISTRATION ");
}

TEST(FlightIdent, CallsignTests)
{
    struct Row {
        const char* callsign;
        bool valid;
        const char* airline;  // nullptr: none taken
    };
    // The two checks are independent: nine characters are one too many for a valid callsign, yet
    // "KLM123456" still yields KLM. An airline needs exactly three capitals followed by a digit,
    // so "AB1234" and "KLMA123" give none.
    const Row rows[] = {
        {"KLM123", true, "KLM"},   {"AB1234", true, nullptr},      {"KLM", true, nullptr},
        {"KLMA123", true, nullptr}, {"klm123", true, nullptr},     {"KLM12345", true, "KLM"},
        {"KLM123456", false, "KLM"}, {"@@@@@@@@", false, nullptr}, {"", false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.callsign);
        FlightIdent id;
        id.callsign = row.callsign;
        // A marker value: where no airline is taken, it must stay as it is.
        id.airline = "old";
        EXPECT_EQ(id.hasValidCallsign(), row.valid);
        EXPECT_EQ(id.airlineFromCallsign(), row.airline != nullptr);
        EXPECT_EQ(id.airline, row.airline ? row.airline : "old");
    }
}

TEST(FlightRecord, CopiesAreIndependent)
{
    FlightRecord record;
    record.callsign = "DLH1";
    record.coupledSearched = true;
    record.point.heading = 1.5;
    record.hexid = 0x3c6444;
    // Taken before the changes, so shared storage would show up in the copy.
    FlightRecord copy = record;
    record.callsign = "changed";
    record.point.heading.reset();
    EXPECT_EQ(copy.callsign, "DLH1");
    EXPECT_TRUE(copy.coupledSearched);
    ASSERT_TRUE(copy.point.heading.has_value());
    EXPECT_EQ(*copy.point.heading, 1.5);
    EXPECT_EQ(copy.hexid, 0x3c6444u);
    EXPECT_FALSE(FlightIdent{}.coupledSearched);
}

}  // namespace
