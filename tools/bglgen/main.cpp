// corvane-bglgen: scenery files and trees for trying the airports scan.
//   corvane-bglgen tree FOLDER [FILES [PARKINGS]] [--without ICAO,...]
//                                                   a packages folder (Community, Official) of FILES files,
//                                                   the airports named after --without left out
//   corvane-bglgen file PATH ICAO [PARKINGS]        one scenery file with one airport
//   corvane-bglgen seeds FOLDER                     the fuzz target's seeds
//   corvane-bglgen --help                           this usage, on standard output
#include <iostream>
#include <string>
#include <vector>

#include "bglGen.h"

int main(int argc, char** argv)
{
    return bglgen::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
