// corvane-bglgen: scenery files and trees for trying the airports scan.
//   corvane-bglgen tree FOLDER [FILES [PARKINGS]] [--without ICAO,...]
//                                                   a packages folder (Community, Official) of FILES files,
//                                                   the airports named after --without left out
//   corvane-bglgen file PATH ICAO [PARKINGS]        one scenery file with one airport
//   corvane-bglgen seeds FOLDER                     the fuzz target's seeds
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "bglGen.h"

namespace {

int lf_usage()
{
    std::cerr << "usage: corvane-bglgen tree FOLDER [FILES [PARKINGS]] [--without ICAO,...]\n"
                 "       corvane-bglgen file PATH ICAO [PARKINGS]\n"
                 "       corvane-bglgen seeds FOLDER\n";
    return 2;
}

// A count argument: digits only, 0..1000000.
bool lf_count(const char* text, int& value)
{
    const std::string s = text;
    if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(s);
    return value <= 1000000;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return lf_usage();
    const std::string command = argv[1];
    try {
        if (command == "tree") {
            bglgen::TreeOptions options;
            int counts = 0;
            for (int a = 3; a < argc; ++a) {
                const std::string arg = argv[a];
                if (arg == "--without" && a + 1 < argc) {
                    std::string list = argv[++a];
                    for (size_t start = 0; start <= list.size();) {
                        const size_t comma = std::min(list.find(',', start), list.size());
                        if (comma > start) options.leaveOut.push_back(list.substr(start, comma - start));
                        start = comma + 1;
                    }
                } else if (counts == 0 && lf_count(argv[a], options.files)) {
                    ++counts;
                } else if (counts == 1 && lf_count(argv[a], options.parkings)) {
                    ++counts;
                } else {
                    return lf_usage();
                }
            }
            const auto files = bglgen::writeSceneryTree(argv[2], options);
            int scanned = 0;
            for (const auto& f : files) scanned += f.scanned ? 1 : 0;
            std::cout << files.size() << " scenery files written below " << argv[2] << ", " << scanned
                      << " with an airport the scan reads\n";
            return 0;
        }
        if (command == "file" && (argc == 4 || argc == 5)) {
            int parkings = 20;
            if (argc == 5 && !lf_count(argv[4], parkings)) return lf_usage();
            const std::string icao = argv[3];
            if (icao.size() != 4) return lf_usage();
            bglgen::File file;
            file.airports.push_back(bglgen::sampleAirport(icao, 51.47, -0.46, parkings, 1));
            bglgen::writeBglFile(argv[2], file);
            return 0;
        }
        if (command == "seeds" && argc == 3) {
            bglgen::writeFuzzSeeds(argv[2]);
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "corvane-bglgen: " << error.what() << "\n";
        return 1;
    }
    return lf_usage();
}
