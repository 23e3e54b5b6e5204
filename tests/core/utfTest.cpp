/*
 * Converts valid texts to UTF-16 and back, then feeds broken sequences to both directions. A
 * broken one must throw an exception that names the direction, not yield a replacement character.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/utf.h"

TEST(Utf, RoundTrip)
{
    const std::string texts[] = {"", "plain", "Zürich Flughafen", "東京", "\xF0\x9F\x9B\xAB emoji"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gf_utf16ToUtf8(gf_utf8ToUtf16(text)), text);
    }
    // Pins down one actual value, because a round trip alone would miss two errors that cancel
    // each other out.
    EXPECT_EQ(gf_utf8ToUtf16("\xC3\xBC"), u"\u00FC");
    EXPECT_EQ(gf_utf8ToUtf16("\xF0\x9F\x9B\xAB").size(), 2u);  // a surrogate pair
}

TEST(Utf, StrictConversionReportsInvalidSequences)
{
    struct Row { const char* name; std::string utf8; };
    // The first literal is split before the b, since b is a hex digit and would otherwise become
    // part of the \x80 escape.
    const Row utf8Rows[] = {
        {"lone continuation byte", "a\x80" "b"},
        {"cut-off sequence", "ab\xE6\x9D"},
        {"overlong form", "\xC0\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"invalid byte", "\xFF"},
    };
    for (const Row& row : utf8Rows) {
        SCOPED_TRACE(row.name);
        try {
            gf_utf8ToUtf16(row.utf8);
            // Reached when nothing was thrown; without it a silent success would pass the test.
            ADD_FAILURE() << "no exception";
        } catch (const win32::Utf8ConversionException& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(e.errorCode, 1113u);
            // 0 marks UTF-8 to UTF-16, and 1 the way back.
            EXPECT_EQ(e.direction, 0);
        }
    }
    // A high surrogate at the end, a low one alone, and a high one followed by an ordinary
    // character.
    const std::u16string utf16Rows[] = {std::u16string(u"a") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)),
                                        std::u16string{char16_t(0xD800), u'x'}};
    for (const std::u16string& text : utf16Rows) {
        try {
            gf_utf16ToUtf8(text);
            ADD_FAILURE() << "no exception";
        } catch (const win32::Utf8ConversionException& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-16 sequence found in input string.");
            EXPECT_EQ(e.errorCode, 1113u);
            EXPECT_EQ(e.direction, 1);
        }
    }
}
