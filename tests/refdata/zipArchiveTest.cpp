/*
 * Tests ZipArchive and gf_plainEntryStem with small packages that datagen::writeZip creates in a
 * ProgramFolder. The path is the same in most tests: write a package, open it, then pass an
 * element of entries() to readText or readChunks, which is why open() is asserted before entries()
 * is touched. Failure shows in three forms: open() returns false, readText gives an empty
 * optional, and readChunks gives -1. The limits live in the global g_zipLimits, so a test that
 * changes them holds a ZipLimitsGuard.
 */
#include <gtest/gtest.h>

#include "datagen.h"
#include "programFolder.h"
#include "refdata/zipArchive.h"

namespace {

class ZipLimitsGuard {
public:
    // Copies the whole limits struct, and the destructor puts it back even when a failed ASSERT
    // leaves the test early, so later tests in the same process keep their limits.
    ZipLimitsGuard() : m_saved(g_zipLimits) {}
    ~ZipLimitsGuard() { g_zipLimits = m_saved; }

private:
    ZipLimits m_saved;
};

}  // namespace

TEST(ZipArchive, EntriesTextAndChunks)
{
    ProgramFolder folder;
    const std::string big(1000, 'x');
    ASSERT_TRUE(datagen::writeZip("p.zip", {{"sub/", ""}, {"sub/EHAM.xml", "<a/>"}, {"big.bin", big}}));
    ZipArchive zip("p.zip");
    ASSERT_TRUE(zip.open());
    ASSERT_EQ(zip.entries().size(), 3u);
    EXPECT_TRUE(zip.entries()[0].isFolder());
    EXPECT_EQ(zip.entries()[1].name, "sub/EHAM.xml");
    EXPECT_EQ(zip.readText(zip.entries()[1]), "<a/>");
    std::string chunks;
    int calls = 0;
    // The last argument caps a chunk at 64 bytes: 1000 bytes make 15 full chunks (960 bytes) and
    // one of 40, hence 16 calls below.
    EXPECT_EQ(zip.readChunks(zip.entries()[2], [&](const char* data, size_t bytes) {
        chunks.append(data, bytes);
        ++calls;
        return true;
    }, 64), 0);
    EXPECT_EQ(chunks, big);
    EXPECT_EQ(calls, 16);
    // A callback that returns false stops the reading, and the caller sees that as -1 instead of
    // 0.
    EXPECT_EQ(zip.readChunks(zip.entries()[2], [](const char*, size_t) { return false; }), -1);

    // A package that cannot be written is reported (and its archive freed).
    EXPECT_FALSE(datagen::writeZip("no/such/folder/p.zip", {{"a.xml", "<a/>"}}));

    writeFile("garbage.zip", "this is no zip");
    EXPECT_FALSE(ZipArchive("garbage.zip").open());
    EXPECT_FALSE(ZipArchive("missing.zip").open());
}

TEST(ZipArchive, EntryCountAndSizeCaps)
{
    ProgramFolder folder;
    ZipLimitsGuard guard;
    ASSERT_TRUE(datagen::writeZip("p.zip", {{"a.xml", std::string(20, 'a')}, {"b.xml", "b"}, {"c.xml", "c"}}));
    g_zipLimits.maxEntries = 2;
    EXPECT_FALSE(ZipArchive("p.zip").open());
    // The cap is inclusive: three entries are refused at a maximum of 2 and accepted at 3.
    g_zipLimits.maxEntries = 3;
    g_zipLimits.maxEntryBytes = 10;
    ZipArchive zip("p.zip");
    ASSERT_TRUE(zip.open());
    // The size cap works per entry and only on reading: the 20 bytes of a.xml exceed 10, yet the
    // package opens and b.xml stays readable.
    EXPECT_FALSE(zip.readText(zip.entries()[0]));
    EXPECT_EQ(zip.readText(zip.entries()[1]), "b");
    EXPECT_NE(folder.logText().find("holds 3 entries, more than 2"), std::string::npos);
}

TEST(ZipArchive, PlainEntryStems)
{
    struct Row { const char* name; std::optional<std::string> stem; };
    const Row rows[] = {
        {"EHAM.txt", "EHAM"},
        {"sub/EHAM.xml", "EHAM"},
        {"my_simaddon2024/KJFK.txt", "KJFK"},
        {"EHAM", "EHAM"},
        {"EHAM.tar.gz", std::nullopt},          // stem "EHAM.tar"
        {"../../evil.txt", std::nullopt},
        {"sub/../../EGLC.txt", std::nullopt},
        {"/abs/EGKK.txt", std::nullopt},
        {"..\\LOWW.txt", std::nullopt},
        {"C:EDDM.txt", std::nullopt},
        {"readme with blanks.txt", std::nullopt},
        {"AB.txt", std::nullopt},
        {"ABCDEFGHI.txt", std::nullopt},
        {".txt", std::nullopt},
        // Device names would write to a device on Windows, not into the folder.
        {"CON.txt", std::nullopt},
        {"sub/com1.xml", std::nullopt},
        {"LPT9", std::nullopt},
        {"nul.txt", std::nullopt},
        {"CONX.txt", "CONX"},
        {"COM10.txt", "COM10"},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_plainEntryStem(row.name), row.stem);
    }
}

TEST(ZipArchive, AlteredEntryIsNotRead)
{
    ProgramFolder folder;
    const std::string content = "Qx7#pL2!vR9@kM4$";  // too short to compress: stored as it is
    ASSERT_TRUE(datagen::writeZip("p.zip", {{"a.xml", content}}));
    std::string bytes = readFile("p.zip");
    // Finding the content in the raw file works only because it is stored uncompressed; the
    // assertion below guards that assumption.
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // Replaces '#' by '$' in place, so the lengths and offsets in the package still fit and just
    // the data differs.
    bytes[at + 3] = '$';  // the checksum no longer fits
    writeFile("p.zip", bytes);
    ZipArchive zip("p.zip");
    ASSERT_TRUE(zip.open());
    EXPECT_FALSE(zip.readText(zip.entries()[0]));
}

TEST(ZipArchive, TruncatedPackagesFailCleanly)
{
    ProgramFolder folder;
    std::string content;
    for (int i = 0; i < 2000; ++i) content += "<db reg=\"X" + std::to_string(i) + "\"/>\n";
    ASSERT_TRUE(datagen::writeZip("full.zip", {{"dbase.xml", content}, {"b.xml", "b"}}));
    const std::string bytes = readFile("full.zip");
    // Every cut of a package either does not open or reads back nothing but the true bytes.
    for (size_t length = 0; length < bytes.size(); length += 97) {
        SCOPED_TRACE(length);
        writeFile("cut.zip", bytes.substr(0, length));
        ZipArchive zip("cut.zip");
        if (!zip.open()) continue;
        for (const ZipEntry& entry : zip.entries()) {
            const std::optional<std::string> text = zip.readText(entry);
            // An empty optional is a valid outcome for a cut package; partial text is not.
            if (text) EXPECT_TRUE(*text == content || *text == "b");
        }
    }
}
