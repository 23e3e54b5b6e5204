// The command line of corvane-bglgen, in the library so that its answers can be tested.
#include <algorithm>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "bglGen.h"

namespace bglgen {

namespace {

const char* const g_usage =
    "usage: corvane-bglgen tree FOLDER [FILES [PARKINGS]] [--without ICAO,...]\n"
    "       corvane-bglgen file PATH ICAO [PARKINGS]\n"
    "       corvane-bglgen seeds FOLDER\n"
    "       corvane-bglgen --help\n";

// Returns the exit code itself, so a caller can print the usage and stop in one return statement.
int lf_usageError(std::ostream& err)
{
    err << g_usage;
    return 2;
}

// A count argument: digits only, 0..1000000.
bool lf_count(const std::string& text, int& value)
{
    // Seven digits are enough for 1000000 and always fit an int, so std::stoi cannot throw here.
    // "9999999" passes this test and is refused by the last line, after value has already been
    // overwritten.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value <= 1000000;
}

int lf_tree(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    TreeOptions options;
    int counts = 0;
    // Starts at 2 because args[0] is the command and args[1] the folder.
    for (size_t a = 2; a < args.size(); ++a) {
        const std::string& arg = args[a];
        // As the last argument, --without has no list to take; it then falls through to lf_count,
        // which refuses it, and the call ends in the usage error.
        if (arg == "--without" && a + 1 < args.size()) {
            const std::string& list = args[++a];
            // Without a further comma, std::min turns npos into the list's size, and start = size
            // + 1 then ends the loop. "EGLL,,EHAM" gives two codes, as the empty piece is skipped.
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = std::min(list.find(',', start), list.size());
                if (comma > start) options.leaveOut.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (counts == 0 && lf_count(arg, options.files)) {
            ++counts;
        } else if (counts == 1 && lf_count(arg, options.parkings)) {
            ++counts;
        } else {
            return lf_usageError(err);
        }
    }
    const std::vector<TreeFile> files = writeSceneryTree(args[1], options);
    int scanned = 0;
    for (const TreeFile& f : files) scanned += f.scanned ? 1 : 0;
    out << files.size() << " scenery files written below " << args[1] << ", " << scanned
        << " with an airport the scan reads\n";
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Tested before the size check, since --help comes alone and would otherwise count as a wrong
    // call.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << g_usage;
        return 0;
    }
    if (args.size() < 2) return lf_usageError(err);
    const std::string& command = args[0];
    try {
        if (command == "tree") return lf_tree(args, out, err);
        if (command == "file" && (args.size() == 3 || args.size() == 4)) {
            int parkings = 20;
            if (args.size() == 4 && !lf_count(args[3], parkings)) return lf_usageError(err);
            const std::string& icao = args[2];
            if (icao.size() != 4) return lf_usageError(err);
            File file;
            file.airports.push_back(sampleAirport(icao, 51.47, -0.46, parkings, 1));
            writeBglFile(args[1], file);
            return 0;
        }
        if (command == "seeds" && args.size() == 2) {
            writeFuzzSeeds(args[1]);
            return 0;
        }
    } catch (const std::exception& error) {
        err << "corvane-bglgen: " << error.what() << "\n";
        return 1;
    }
    // Reached by an unknown command and by file or seeds with the wrong number of arguments.
    return lf_usageError(err);
}

}  // namespace bglgen
