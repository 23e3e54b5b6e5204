/*
 * Pins the exact texts that the error helpers produce. Socket codes are turned into a line of
 * text, which can in turn become an argument of a coded message; the coded messages form what the
 * user and system exceptions return from what(). The last test covers number parsing and bit
 * setting, whose exception texts have to be the same on every platform. Texts are compared letter
 * for letter, so a changed wording shows up here.
 */
#include <gtest/gtest.h>

#include <bitset>

#include "core/errors.h"

// The code always leads the text. Codes are looked up exactly: 10005 lies between known ones and
// still gets the fallback, as do 0 and negative values.
TEST(Errors, WinsockTexts)
{
    struct Row { const char* name; int32_t code; const char* expected; };
    const Row rows[] = {
        {"first of the table", 10004, "10004 Interrupted system call"},
        {"abort", 10053, "10053 Software caused connection abort"},
        {"refused", 10061, "10061 Connection refused"},
        {"texts as the program has them", 10040, "10040 Messenger too long"},
        {"last of the table", 11004, "11004 No host data of that type was found"},
        {"gap in the table", 10005, "10005 Unknown errror code"},
        {"beyond the table", 11002, "11002 Unknown errror code"},
        {"no error", 0, "0 Unknown errror code"},
        {"negative", -1, "-1 Unknown errror code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_winsockErrorText(row.code), row.expected);
    }
}

TEST(Errors, CodedMessagesFormTheExceptionTexts)
{
    // The text is held as a std::string because what() points into an exception that is gone once
    // its table entry has been built.
    struct Row { const char* name; std::string actual, expected; };
    // User errors read "code: text" and system errors "sys error code: text"; 99 shows the text
    // alone. For 81 the inner text is filled with MSFS first and then set into the outer one. An
    // argument is not formatted again, so the braces in "a {} b" survive. The heading 361.257 is
    // rounded to two decimals.
    const Row rows[] = {
        {"user error with two arguments", gf_userError(userErrors::wrongFolder, "Corvane", "Corvane").what(),
         "41: Corvane must be run from the Corvane folder!"},
        {"code 99 shows no code",
         gf_userError(userErrors::newVersionAvailable, "10.4.4", "C:\\setup.exe").what(),
         "New version 10.4.4 available. Exit here, and run as administrator:   \"C:\\setup.exe\""},
        {"81 wraps its inner text",
         gf_userError(userErrors::tooManyCreationFailures,
                      qel::format(qel::runtime(userErrors::tooManyCreationFailuresText), "MSFS")).what(),
         "81: there are too many liveries that could not be created by MSFS!, see Log.txt"},
        {"message is an error text", gf_userError(userErrors::folderNotEmptied, "a {} b").what(), "5: a {} b"},
        {"trailing blank kept", gf_userError(userErrors::emptyListEntry, "s", "e", "a").what(),
         "61: In an xml file section s e a is empty "},
        {"system error", gf_sysError(sysErrors::fileNotWritten, "Log.txt").what(),
         "sys error 40: Failed to write file Log.txt"},
        {"system error without arguments", gf_sysError(sysErrors::reuseAddressFailed).what(),
         "sys error 4: setsockopt(SO_REUSEADDR) failed"},
        {"socket message with the Winsock text", gf_sysError(sysErrors::bindFailed, 49005, gf_winsockErrorText(10048)).what(),
         "sys error 5: Bind failed at port 49005 with error 10048 Address already in use"},
        {"datagram field with a format", gf_sysError(sysErrors::trueHeadingValue, 361.257).what(),
         "sys error 746: true heading:361.26"},
        {"user error with code 0", qel::UserErrorException(0, "M").what(), "0: M"},
        {"negative code", qel::SysErrorException(-3, "M").what(), "sys error -3: M"},
        {"empty message", qel::UserErrorException(7, "").what(), "7: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// The standard leaves the what() text of std::stoi to each library, so gf_stoi has to supply its
// own. Leading blanks are skipped and parsing stops at the first character that is no digit, which
// makes "  42x" 42.
TEST(Errors, StandardTextsOnEveryPlatform)
{
    EXPECT_EQ(gf_stoi("  42x"), 42);
    EXPECT_EQ(gf_stoi("-7"), -7);
    struct Row { const char* name; std::string text; const char* expected; };
    // 2147483648 is one above the largest 32-bit int, and the longer number does not even fit a
    // 64-bit long. Both have to end in the same message, whatever the size of long.
    const Row rows[] = {
        {"no number", "x1", "invalid stoi argument"},
        {"empty", "", "invalid stoi argument"},
        {"above int", "2147483648", "stoi argument out of range"},
        {"far above long", "99999999999999999999999", "stoi argument out of range"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            gf_stoi(row.text);
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            // std::invalid_argument and std::out_of_range both derive from std::logic_error, so
            // one handler takes either and the text tells them apart.
            EXPECT_STREQ(e.what(), row.expected);
        }
    }
    // 48 bits have the positions 0 to 47, so 47 is the last that can be set and 48 the first that
    // throws.
    std::bitset<48> set;
    gf_setBit(set, 47);
    EXPECT_TRUE(set.test(47));
    try {
        gf_setBit(set, 48);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset position");
    }
}
