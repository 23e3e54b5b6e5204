/*
 * Checks the scramble and decrypt functions for type, airline and registration codes, first as
 * round trips and then against fixed expected texts. One table of function pointers drives the
 * round trips, so a single loop serves the three kinds of code. The second test hands the decrypt
 * functions lengths outside their table and reads the warnings back through the log of its
 * ProgramFolder.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "programFolder.h"
#include "refdata/codeScramble.h"

TEST(CodeScramble, RoundTripsKeepLengthAndHyphens)
{
    struct Row { const char* name; std::string (*scramble)(std::string_view); std::string (*decrypt)(const std::string&);
                 // The stored length equals the plain length for types and registrations; an
                 // airline doubles from 3 to 6 characters, as KLM to XWEAR4.
                 std::string plain; size_t storedLength; };
    const Row rows[] = {
        {"type of 4", gf_scrambleType, gf_decryptType, "A320", 4},
        {"type of 3", gf_scrambleType, gf_decryptType, "B06", 3},
        {"type of 2", gf_scrambleType, gf_decryptType, "Z9", 2},
        {"airline", gf_scrambleAirline, gf_decryptAirline, "KLM", 6},
        {"registration with hyphen", gf_scrambleRegcode, gf_decryptRegcode, "PH-BXA", 6},
        {"long registration", gf_scrambleRegcode, gf_decryptRegcode, "N12345ABCDEF", 12},
        {"empty registration", gf_scrambleRegcode, gf_decryptRegcode, "", 0},
    };
    ProgramFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stored = row.scramble(row.plain);
        EXPECT_EQ(stored.size(), row.storedLength);
        // For KLM this compares XWE with KLM. An empty text is left out because its empty prefix
        // would equal it.
        if (!row.plain.empty()) EXPECT_NE(stored.substr(0, row.plain.size()), row.plain);
        EXPECT_EQ(row.decrypt(stored), row.plain);
    }
    EXPECT_EQ(gf_scrambleRegcode("PH-BXA")[2], '-');
    // The documented examples of the code table.
    EXPECT_EQ(gf_scrambleType("A320"), "HM5S");
    EXPECT_EQ(gf_scrambleRegcode("PH-BXA"), "0L-SZ5");
    EXPECT_EQ(gf_scrambleAirline("KLM"), "XWEAR4");
}

TEST(CodeScramble, LengthsOutsideTheTable)
{
    ProgramFolder folder;
    // A type code of a length the table does not cover comes back unchanged, with a warning,
    // and nothing beyond its end is read.
    EXPECT_EQ(gf_decryptType("A"), "A");
    EXPECT_EQ(gf_decryptType("B7378"), "B7378");
    EXPECT_EQ(gf_decryptType(""), "");
    EXPECT_NE(folder.logText().find("type code B7378 of 5 characters cannot be unscrambled"), std::string::npos);

    EXPECT_EQ(gf_decryptAirline(""), "");
    EXPECT_EQ(gf_decryptAirline("KLM"), "KLM");
    EXPECT_NE(folder.logText().find("===> Unencrypted airline KLM in decrypt airl?"), std::string::npos);
    // An airline text of 0, 3 or 6 characters is accepted, so these rows take lengths 2, 4, 5 and
    // 7 around them.
    for (const std::string stored : {"KL", "KLMX", "KLMXY", "KLMXYZW"}) {
        SCOPED_TRACE(stored);
        try {
            gf_decryptAirline(stored);
            FAIL() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "decrypt airl \"" + stored + "\" error");
        }
    }
}
