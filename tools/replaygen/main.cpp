// corvane-replaygen: writes a replay recording from a description of flights.
#include <fstream>
#include <iostream>
#include <string_view>

#include "replayGen.h"

namespace {
// Reads a description of flights, generates their datagrams in memory and writes them as one
// recording, to a file or to standard output. Parsing comes first and settles the runways and
// stands that are needed, so generating has no error path here. The exit status is 0 when done, 1
// when a file or the description fails and 2 for a wrong number of arguments.
constexpr const char* g_usage = R"(Usage: corvane-replaygen DESCRIPTION [RECORDING]

Writes a recording for corvane-replay (one traffic datagram per line with its send time) from a
description of flights at one airport; without RECORDING it writes to standard output.
Every aircraft reports every 2 seconds (the "interval" item changes it).

Description items, one per line ('#' starts a comment):
  start 1767225600                        timestamp of second 0 of the recording
  interval 2                              seconds between two reports of one aircraft
  airport EHAM 52.3086 4.7639 -11         code, latitude, longitude, elevation (ft)
  runway 18R 52.3628 4.7117 183 3800      name, threshold lat, lon, heading (deg), length (m)
  stand G3 52.3105 4.7713 270             id, lat, lon, heading (deg) of a parked aircraft
  arrival CALLSIGN TYPE REG HEXID at=S runway=R stand=ID [from=ICAO]
      approach from 10 nm on a 3 degree path, landing, roll-out, taxi to the stand
  departure CALLSIGN TYPE REG HEXID at=S stand=ID runway=R [to=ICAO] [roll=M]
      push back, taxi to the runway, take-off (lift-off after M metres, default 1800),
      climb to 8000 ft
  A negative at=S starts a flight before the recording: it is seen from second 0 on.
  overflight CALLSIGN TYPE REG HEXID at=S lat=L lon=L heading=H alt=FT gs=KT duration=S

Options:
  --help   this text
)";
}  // namespace

int main(int argc, char** argv) {
    // The count is tested before argv[1] is touched, so a call without arguments never reads it.
    // Both cases print the usage, but only a wrong count gives status 2.
    if (argc < 2 || argc > 3 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::cout << g_usage;
        return argc < 2 || argc > 3 ? 2 : 0;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 1;
    }
    replaygen::Description description;
    std::string error;
    if (!replaygen::parseDescription(in, description, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    auto lines = replaygen::gf_generate(description);
    if (argc == 3) {
        std::ofstream out(argv[2]);
        replaygen::gf_writeRecording(out, lines);
        // A stream that failed to open stays failed through the writes, so this one test covers
        // both.
        if (!out) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
    } else {
        replaygen::gf_writeRecording(std::cout, lines);
    }
    // The counts go to standard error because standard output may be carrying the recording
    // itself.
    std::cerr << lines.size() << " datagrams from " << description.flights.size() << " flights\n";
    return 0;
}
