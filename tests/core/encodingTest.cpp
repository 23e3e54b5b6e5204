/*
 * Checks how a text file's encoding is recognised and how its lines are then read. Detection looks
 * at the first bytes and yields the code that a caller passes on to gf_readEncodedLines, which
 * appends the lines to a list and reports failure by its return value. Each case writes its own
 * bytes to a temporary directory, so byte order, marks and line ends are exactly those in the
 * table.
 */
#include <gtest/gtest.h>

#include "core/encoding.h"
#include "core/log.h"
#include "support/tempDir.h"

using Lines = std::vector<std::string>;

namespace {

// UTF-16 bytes of a text of ASCII and two-byte characters, little or big endian.
std::string lf_utf16(const std::u16string& text, bool littleEndian)
{
    std::string bytes;
    for (char16_t unit : text) {
        // Each 16-bit unit is split on its own. A character outside the basic plane arrives as two
        // units, and these keep their order in either byte order.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

const std::string g_le = "\xFF\xFE";
const std::string g_be = "\xFE\xFF";

}  // namespace

TEST(Encoding, DetectedByTheByteOrderMark)
{
    struct Row { const char* name; std::string bytes; int32_t encoding; };
    // Only a complete mark counts; a file that is too short or breaks off within the mark is taken
    // as ANSI. The literal is split before the A because a hex escape would otherwise take that
    // letter in as another digit.
    const Row rows[] = {
        {"UTF-16 little endian", g_le + "a", Unicode},
        {"UTF-16 big endian", g_be, Unicode_big_endian},
        {"UTF-8 mark", "\xEF\xBB\xBFx", UTF8_with_BOM},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", UTF8_with_BOM},
        {"EF BB without BF is no mark", "\xEF\xBB" "A", ANSI},
        {"EF BB alone is no mark", "\xEF\xBB", ANSI},
        {"plain text", "title=x", ANSI},
        {"one byte", "\xFF", ANSI},
        {"empty", "", ANSI},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "f.cfg", row.bytes);
        EXPECT_EQ(gf_detectEncoding(dir / "f.cfg"), row.encoding);
    }
}

TEST(Encoding, MissingFileIsLoggedOnce)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    const auto missing = dir / "missing.cfg";
    EXPECT_EQ(gf_detectEncoding(missing), none_found);
    gf_closeLog();
    const std::string log = readFile(dir / "Log.txt");
    EXPECT_NE(log.find("\r\ncannot open file " + missing.string() + " for character encoding, err: 2\r\n"),
              std::string::npos);
    Lines lines;
    // Both the byte-wise and the UTF-16 way of reading fail on a missing file and leave the list
    // as it was.
    EXPECT_FALSE(gf_readEncodedLines(ANSI, missing, lines));
    EXPECT_FALSE(gf_readEncodedLines(Unicode, missing, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(Encoding, LinesReadAsUtf8)
{
    struct Row { const char* name; int32_t encoding; std::string bytes; Lines lines; };
    // A line feed ends a line, and a carriage return is removed only where there is one. A final
    // line end does not start another empty line. The UTF-8 mark is dropped from the first line
    // alone. ANSI bytes are passed on unconverted, so E9 stays a single byte and such lines need
    // not be valid UTF-8.
    const Row rows[] = {
        {"UTF-16 LE, CR LF removed, nothing else", Unicode, g_le + lf_utf16(u"ab\r\ncd\r\n", true), {"ab", "cd"}},
        {"UTF-16 LE, line without CR keeps its last character", Unicode, g_le + lf_utf16(u"ab\ncd", true), {"ab", "cd"}},
        {"UTF-16 LE, empty line stays empty", Unicode, g_le + lf_utf16(u"a\r\n\r\nb", true), {"a", "", "b"}},
        {"UTF-16 BE with umlauts", Unicode_big_endian, g_be + lf_utf16(u"Z\u00FCrich\r\n", false), {"Z\xC3\xBCrich"}},
        {"UTF-16 surrogate pair", Unicode, g_le + lf_utf16(u"\U0001F6EB\r\n", true), {"\xF0\x9F\x9B\xAB"}},
        {"UTF-16 mark only", Unicode, g_le, {}},
        {"UTF-16 odd last byte ignored", Unicode, g_le + lf_utf16(u"ab", true) + "x", {"ab"}},
        {"UTF-8 mark removed once", UTF8_with_BOM, "\xEF\xBB\xBFtitle=A\r\n\xEF\xBB\xBFx\r\n", {"title=A", "\xEF\xBB\xBFx"}},
        {"encoding 3 keeps a line that has no mark", UTF8_with_BOM, "\xEF\xBB" "Ab\r\n", {"\xEF\xBB" "Ab"}},
        {"ANSI as bytes", ANSI, "a\r\n\xE9t\xE9\r\n", {"a", "\xE9t\xE9"}},
        {"without mark like ANSI", UTF8_without_BOM, "a\nb", {"a", "b"}},
        {"empty UTF-8 file", UTF8_with_BOM, "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "aircraft.cfg", row.bytes);
        // The entry already in the list shows that reading appends and does not clear what the
        // caller had.
        Lines lines{"before"};
        EXPECT_TRUE(gf_readEncodedLines(row.encoding, dir / "aircraft.cfg", lines));
        Lines expected{"before"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(lines, expected);
    }
}

// Reading stops at the first line that cannot be converted. Nothing of that line is kept, not even
// the "bad" ahead of the broken character, and later lines are not read. The list is not empty
// after such a failure, so a caller has to look at the return value. 1113 is the Windows code for
// a character without a Unicode translation.
TEST(Encoding, MalformedUtf16FailsAndKeepsTheLinesRead)
{
    struct Row { const char* name; std::u16string text; };
    // The lone surrogates are added as numbers because a string literal may not name half a pair.
    const Row rows[] = {
        {"high surrogate without its partner", std::u16string(u"ok\r\nbad") + char16_t(0xD83D) + u"x\r\nlater\r\n"},
        {"lone low surrogate", std::u16string(u"ok\r\n") + char16_t(0xDC00) + u"\r\nlater"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "f.cfg", g_le + lf_utf16(row.text, true));
        gf_openLogAt(dir / "Log.txt");
        Lines lines;
        EXPECT_FALSE(gf_readEncodedLines(Unicode, dir / "f.cfg", lines));
        gf_closeLog();
        EXPECT_EQ(lines, Lines{"ok"});
        EXPECT_NE(readFile(dir / "Log.txt").find("conversion from error from utf16 to utf8, code: 1113"), std::string::npos);
    }
}
