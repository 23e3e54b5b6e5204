// The command line of the scenery file generator: what goes to which stream, and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/bglReader.h"
#include "bglGen.h"
#include "support/tempDir.h"

namespace {

TEST(BglGenCommand, AnswersAndStreams)
{
    TempDir dir;
    // Nothing here creates the folder one, so the row that writes this file also needs the command
    // to make that folder.
    const std::string file = (dir.path() / "one/EGLL.bgl").string();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* outPart;  // "" for an empty standard output
        const char* errPart;  // "" for an empty standard error
    };
    // A malformed argument is refused like an unknown command, with status 2 and the usage on the
    // error stream. The three-letter row names the same file as the good row that follows it.
    const Row rows[] = {
        {"help", {"--help"}, 0, "usage: corvane-bglgen tree FOLDER", ""},
        {"short help", {"-h"}, 0, "corvane-bglgen seeds FOLDER", ""},
        {"no arguments", {}, 2, "", "usage: corvane-bglgen"},
        {"unknown command", {"forest", "x"}, 2, "", "usage: corvane-bglgen"},
        {"count that is no number", {"tree", (dir.path() / "t").string(), "many"}, 2, "", "usage"},
        {"code of three letters", {"file", file, "EGL"}, 2, "", "usage"},
        {"one file", {"file", file, "EGLL", "3"}, 0, "", ""},
        {"a tree", {"tree", (dir.path() / "t").string(), "6", "2"}, 0, "6 scenery files written below", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(bglgen::run(row.args, out, err), row.status);
        // An empty part needs its own branch: find with an empty text matches at 0 in any output
        // and would prove nothing.
        if (*row.outPart == '\0') EXPECT_EQ(out.str(), "");
        else EXPECT_NE(out.str().find(row.outPart), std::string::npos) << out.str();
        if (*row.errPart == '\0') EXPECT_EQ(err.str(), "");
        else EXPECT_NE(err.str().find(row.errPart), std::string::npos) << err.str();
    }
    // The file command prints nothing, so its result is checked on disk after the loop.
    EXPECT_TRUE(lf_hasAirportSection(file));
}

}  // namespace
