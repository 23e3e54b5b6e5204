// corvane-simtrace: prints what a run did to the simulated simulator, from its trace.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "simTrace.h"

// Summarizes the one trace named on the command line in a single pass, exiting with 0 after the
// table or the help, 1 for an unreadable file and 2 for a wrong argument count.
int main(int argc, char** argv)
{
    // The count is tested first, so strcmp never sees the null argv[1] of a call without
    // arguments.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "Usage: corvane-simtrace TRACE\n\n"
                     "Prints, per tail number, the AI objects created, their moves and removals, and the\n"
                     "objects left, from the JSON-lines trace of the embedded simulated simulator\n"
                     "(the file CORVANE_SIM_TRACE names when Corvane ends).\n");
        return argc == 2 ? 0 : 2;
    }
    std::ifstream trace(argv[1]);
    if (!trace) {
        std::fprintf(stderr, "corvane-simtrace: %s cannot be read\n", argv[1]);
        return 1;
    }
    std::cout << simtrace::summaryText(simtrace::summarize(trace));
    return 0;
}
