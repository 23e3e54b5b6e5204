#include "airportdata/parkAirport.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

TEST(ParkAirportTest, SetElevationAndReset)
{
    gf_resetParkAirport();
    EXPECT_FALSE(gf_parkAirportView().isSet());
    gf_setParkAirport("EGLL", "LHR", 51.4706, -0.4619, 83);
    gf_setParkElevation(80);
    gf_setParkAirport("EGLL", "LHR", 51.4706, -0.4619, 83);  // choosing again keeps the file's elevation
    ParkAirportView view = gf_parkAirportView();
    EXPECT_EQ(view.icao, "EGLL");
    EXPECT_EQ(view.iata, "LHR");
    EXPECT_EQ(view.elevationFt, 83);
    EXPECT_EQ(view.parkElevationFt, std::optional<double>(80));
    gf_clearParkElevation();
    EXPECT_FALSE(gf_parkAirportView().parkElevationFt.has_value());
    gf_resetParkAirport();
    view = gf_parkAirportView();
    EXPECT_TRUE(view.icao.empty() && view.iata.empty());
    EXPECT_EQ(view.latitude, 0);
    EXPECT_EQ(view.elevationFt, 0);
}

// The traffic reader reads the view on its own thread while the run thread changes airports: a
// copy never mixes the code of one airport with the position or elevation of the other.
TEST(ParkAirportTest, ReadersNeverSeeHalfAnUpdate)
{
    gf_resetParkAirport();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            if (i % 2 == 0) {
                gf_setParkAirport("EGLL", "LHR", 51.4706, -0.4619, 83);
                gf_setParkElevation(83);
            } else {
                gf_setParkAirport("KDEN", "DEN", 39.8561, -104.6737, 5434);
                gf_setParkElevation(5434);
            }
        }
    });
    int mixed = 0;
    for (int i = 0; i < 20000; ++i) {
        const ParkAirportView view = gf_parkAirportView();
        if (view.icao == "EGLL" && (view.latitude != 51.4706 || view.elevationFt != 83))
            ++mixed;
        if (view.icao == "KDEN" && (view.longitude != -104.6737 || view.iata != "DEN"))
            ++mixed;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
    gf_resetParkAirport();
}
