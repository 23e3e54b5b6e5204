// corvane-datagen: builds the download server's folder and input/fixes.xml from the source
// files in tools/datagen/source (see SOURCES.md there).
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "datagen.h"

namespace {

// Goes to standard output, which the option errors share: there the message naming the option goes
// to the error stream and this text follows it.
void usage()
{
    std::cout << "usage: corvane-datagen --out SERVERDIR [--source DIR] [--fixes FILE] [--program-version X.Y.Z]\n"
                 "                      [--installer] [--mysimaddon-version X.Y.Z] [--check-airports airports.csv]\n"
                 "  Writes release/version.json, mysimaddon24/version.json and my_simaddon2024.zip,\n"
                 "  dbase/dbase.zip and aig/AIG-regcodes.zip below SERVERDIR; with --installer also\n"
                 "  release/setup_Corvane_vX.Y.Z.zip; with --fixes the program's input/fixes.xml.\n"
                 "  --program-version defaults to the program's own version (no update offered).\n"
                 "  --check-airports lists the source's airport codes missing from an OurAirports file.\n";
}

}  // namespace

// Exit codes: 0 for success or help, 2 for a command line that cannot be used, 1 when the work
// itself throws.
int main(int argc, char** argv)
{
    // An empty path means the option was not given. Only the source folder has a default; out must
    // be filled by the command line.
    std::filesystem::path out, source = datagen::defaultSourceFolder(), fixes, airportsCsv;
    datagen::PackageOptions options;
    // Set before the loop so that --program-version can replace it.
    options.programVersion = g_programVersion;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails its own branch and falls through to the
        // final else, which is why the message there says "unknown or incomplete".
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--source" && hasValue) {
            source = argv[++i];
        } else if (arg == "--fixes" && hasValue) {
            fixes = argv[++i];
        } else if (arg == "--program-version" && hasValue) {
            options.programVersion = gf_parseVersion(argv[++i]);
        } else if (arg == "--mysimaddon-version" && hasValue) {
            options.mySimaddonVersion = gf_parseVersion(argv[++i]);
        } else if (arg == "--installer") {
            options.installer = true;
        } else if (arg == "--check-airports" && hasValue) {
            airportsCsv = argv[++i];
        } else {
            std::cerr << "corvane-datagen: unknown or incomplete option " << arg << "\n";
            usage();
            return 2;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    try {
        const datagen::DataSource data = datagen::loadSource(source);
        // The airport check only reports: missing codes go to the error stream, and the packages
        // are still written with the exit code unchanged.
        if (!airportsCsv.empty()) {
            for (const std::string& code : datagen::unknownAirports(data, airportsCsv))
                std::cerr << "corvane-datagen: airport " << code << " is not in " << airportsCsv.string() << "\n";
        }
        // Comes before the fixes file, so when writing that file fails the server folder is
        // already in place although the program returns 1.
        datagen::writeServerFolder(data, out, options);
        if (!fixes.empty()) {
            // A bare file name such as fixes.xml has an empty parent path, so "." stands in for
            // it; the folder of out/input/fixes.xml would be out/input.
            std::filesystem::create_directories(fixes.parent_path().empty() ? "." : fixes.parent_path());
            std::ofstream stream(fixes, std::ios::binary | std::ios::trunc);
            stream << datagen::fixesXml(data);
            // The stream buffers its output, so a full disk may show only at the flush. Testing
            // the flush also catches a failed open, because the stream is then already in a failed
            // state.
            if (!stream.flush()) throw std::runtime_error("cannot write " + fixes.string());
        }
        std::cout << "corvane-datagen: packages written to " << out.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "corvane-datagen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
