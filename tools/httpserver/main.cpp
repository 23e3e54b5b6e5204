// corvane-httpserver: serves a folder on the loopback address in place of the maker's download
// server (the demo, manual tests). Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "loopbackServer.h"

namespace {

void usage()
{
    std::cout << "usage: corvane-httpserver --root DIR [--port N] [--missing PATH] [--stall PATH] [--cut PATH]\n"
                 "                          [--redirect PATH]\n"
                 "  Serves the files below DIR at http://127.0.0.1:N/ (N = 0 or absent: a free port).\n"
                 "  --missing PATH  answer 404 for PATH (as in the URL, e.g. release/version.json)\n"
                 "  --stall PATH    send the headers and a few bytes of PATH, then nothing\n"
                 "  --cut PATH      announce the full length of PATH, send half of it, close\n"
                 "  --redirect PATH answer 302 with a Location below moved/\n"
                 "  Prints the base URL on its first line; use it as CORVANE_DOWNLOAD_BASE.\n";
}

}  // namespace

// Returns 0 after a stop signal or help, 1 when the server cannot start and 2 for a command line
// that cannot be used.
int main(int argc, char** argv)
{
    std::string root;
    // Kept wider than a port so the range test below sees the number as given; cast straight to 16
    // bits, 70000 would turn into 4464.
    long port = 0;
    // Collected here because the server is built only after all the options are known. When a path
    // is named twice, the later option wins, as setBehaviour overwrites the entry.
    std::vector<std::pair<std::string, httpserver::Behaviour>> behaviours;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--root" && hasValue) {
            root = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--missing" && hasValue) {
            behaviours.emplace_back(argv[++i], httpserver::Behaviour::NotFound);
        } else if (arg == "--stall" && hasValue) {
            behaviours.emplace_back(argv[++i], httpserver::Behaviour::Stall);
        } else if (arg == "--redirect" && hasValue) {
            behaviours.emplace_back(argv[++i], httpserver::Behaviour::Redirect);
        } else if (arg == "--cut" && hasValue) {
            behaviours.emplace_back(argv[++i], httpserver::Behaviour::Cut);
        } else {
            std::cerr << "corvane-httpserver: unknown or incomplete option " << arg << "\n";
            usage();
            return 2;
        }
    }
    if (root.empty() || port < 0 || port > 65535) {
        usage();
        return 2;
    }
    // SIGINT and SIGTERM are blocked in every thread and taken by sigwait below: a signal that
    // arrives before the wait still ends the server (a flag tested before pause() can miss it).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that creates them, so this must come before
    // server.start(). A thread started earlier could take the signal with its default action and
    // end the process without a stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    httpserver::LoopbackServer server(root, static_cast<uint16_t>(port));
    // Set before the start so that the first request already meets them.
    for (const auto& [path, behaviour] : behaviours) server.setBehaviour(path, behaviour);
    if (!server.start()) {
        std::cerr << "corvane-httpserver: cannot listen on 127.0.0.1:" << port << ": " << server.error() << "\n";
        return 1;
    }
    // Printed after the start, when a port of 0 has been replaced by the real one. std::endl
    // flushes, so a script reading through a pipe gets the line while the server keeps running.
    std::cout << server.baseUrl() << std::endl;
    // Goes to the error stream, which leaves the URL as the only line on standard output.
    std::cerr << "corvane-httpserver: serving " << root << " at " << server.baseUrl() << std::endl;
    int signal = 0;
    // Blocks the main thread until one of the two signals is pending and takes it; the requests
    // are served by the server's own threads meanwhile.
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
