// corvane-airportlist: writes the program's airport list and airport names from an OurAirports
// airports.csv (see SOURCES.md).
#include <iostream>
#include <string>
#include <vector>

#include "airportListGen.h"

int main(int argc, char** argv)
{
    return airportlist::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
