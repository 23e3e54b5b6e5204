// corvane-packagetree: writes a simulator packages folder with AI traffic packages for the livery
// scan (see packageTree.h), and beside it the liveries and report lines the scan must give.
#include <charconv>
#include <iostream>
#include <stdexcept>
#include <string>

#include "packageTree.h"

namespace {

void usage()
{
    std::cout << "usage: corvane-packagetree --out DIR --sections N [--per-file M] [--seed S]\n"
                 "                           [--simulator 2020|2024] [--faults] [--usercfg FILE]\n"
                 "  Writes DIR/Community (AI traffic packages) and DIR/Official/OneStore (2020) or\n"
                 "  DIR/Official2024 (2024) with a stock aircraft; N fltsim sections, M per aircraft.cfg\n"
                 "  (default 4); the same tree for the same seed (default 1). --faults adds one aircraft\n"
                 "  per problem the scan reports; --usercfg writes a UserCfg.opt naming DIR.\n"
                 "  DIR/expected-liveries.txt and DIR/expected-reports.txt hold what the scan must give.\n"
                 "  DIR must be empty, missing or an earlier tree.\n";
}

// Accepts the text only when all of it is a number that fits T. "12x" stops at the x, so end is
// not the end of the text; empty text and 3000000000 for int32_t give an error code; "-1" is
// refused for uint32_t, since from_chars takes a minus only for signed types.
template <class T>
T number(const std::string& option, const std::string& text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error(option + " needs a number, not \"" + text + "\"");
    }
    return value;
}

}  // namespace

// Returns 0 when the tree is written or help is shown, 2 when the options are unknown or
// incomplete, and 1 for an exception.
int main(int argc, char** argv)
{
    packagetree::Options options;
    // Records that the option was present, whatever its number, so --sections 0 counts as given
    // and passes the test below.
    bool sectionsGiven = false;
    // Encloses the option loop as well, because number throws for a bad value; that ends with a
    // message and code 1, not with the usage text.
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            if (arg == "--help" || arg == "-h") {
                usage();
                return 0;
            } else if (arg == "--out" && hasValue) {
                options.out = argv[++i];
            } else if (arg == "--sections" && hasValue) {
                // The option's own name is passed along so that the error can say which option had
                // the bad value.
                options.sections = number<int32_t>(arg, argv[++i]);
                sectionsGiven = true;
            } else if (arg == "--per-file" && hasValue) {
                options.perFile = number<int32_t>(arg, argv[++i]);
            } else if (arg == "--seed" && hasValue) {
                options.seed = number<uint32_t>(arg, argv[++i]);
            } else if (arg == "--simulator" && hasValue) {
                // Only checked for being a number here; the value goes on to writeTree as it is.
                options.simulator = number<int32_t>(arg, argv[++i]);
            } else if (arg == "--faults") {
                options.faults = true;
            } else if (arg == "--usercfg" && hasValue) {
                options.userCfg = argv[++i];
            } else {
                usage();
                return 2;
            }
        }
        // The two options without which nothing is written; the others keep the values that
        // Options starts with.
        if (options.out.empty() || !sectionsGiven) {
            usage();
            return 2;
        }
        // All the writing happens in this call; the result is used only for the summary line.
        const packagetree::Tree tree = packagetree::writeTree(options);
        std::cout << tree.records.size() << " liveries in " << tree.files << " aircraft.cfg files below "
                  << tree.community.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "corvane-packagetree: " << e.what() << "\n";
        return 1;
    }
}
