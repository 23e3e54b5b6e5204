#pragma once
// What a run did to the simulator, from the trace the embedded simulated simulator writes (one JSON
// object per line): per tail number the objects created, their moves and removals, and the AI
// objects still there at the end.
#include <cstdint>
#include <istream>
#include <map>
#include <string>

namespace simtrace {

struct TailCounts {
    int64_t created = 0;
    int64_t moves = 0;
    int64_t removed = 0;
};

struct Summary {
    std::map<std::string, TailCounts> tails;  // by tail number (the ATC id the object was created with)
    int64_t objectsLeft = 0;                  // created and not removed
    int64_t entries = 0;                      // lines read
    int64_t skipped = 0;                      // lines that are no trace entry
};

// Reads the trace; a line that is no JSON object with a "kind" is counted as skipped.
Summary summarize(std::istream& trace);
// The table printed by corvane-simtrace.
std::string summaryText(const Summary& summary);

}  // namespace simtrace
