/*
 * Writes the meta block of info items into XML documents with pugixml, reads it back and checks
 * it. The fixture keeps a log open around each test, because the check reports a bad block there
 * as a warning and the tests search that text. Writing takes the simulator from the shared setting
 * MSFS_2020, which a test may switch.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "core/log.h"
#include "core/meta.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "support/tempDir.h"

namespace {

std::string infoValue(const pugi::xml_document& document, const char* name)
{
    // A query without a match gives an empty node, whose attribute reads as an empty text, so a
    // missing item yields "" and no crash.
    return document.select_node(gf_metaInfoXPath(name).c_str()).node().attribute("value").value();
}

class MetaBlock : public ::testing::Test {
protected:
    void SetUp() override { gf_openLogAt(m_dir / "Log.txt"); }
    void TearDown() override
    {
        gf_closeLog();
        // The setting is global and would otherwise carry over into the next test.
        MSFS_2020.current = MSFS_2020.defaultValue;
    }
    std::string logText()
    {
        // Flushed first, as plain lines may still sit in the buffer while the log is open.
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }
    TempDir m_dir;
};

TEST_F(MetaBlock, WrittenBlockReadsBackAndPassesWhateverTheSimulator)
{
    MSFS_2020.current = true;
    pugi::xml_document document;
    ASSERT_TRUE(gf_writeMetaInfo(document));
    document.append_child("parameters");
    const auto path = m_dir / "EDDF.xml";
    ASSERT_TRUE(document.save_file(path.c_str()));

    // Switched between writing and checking: a file made for 2020 must pass while 2024 is set.
    MSFS_2020.current = false;
    pugi::xml_document loaded;
    ASSERT_TRUE(loaded.load_file(path.c_str()));
    EXPECT_TRUE(gf_checkMetaInfo(loaded));
    EXPECT_EQ(infoValue(loaded, "author"), "Corvane");
    EXPECT_EQ(infoValue(loaded, "version"), "10.4.3");
    EXPECT_EQ(infoValue(loaded, "date"), gf_utcDateText());
    EXPECT_EQ(infoValue(loaded, "copyright"), META_COPYRIGHT.defaultValue);
    EXPECT_EQ(infoValue(loaded, "MSFS"), "2020");
    // The items in order, each with "name" first.
    std::string order;
    for (pugi::xml_node info : loaded.child("meta").children("info"))
        order += std::string(info.first_attribute().name()) + ":" + info.attribute("name").value() + " ";
    EXPECT_EQ(order, "name:author name:version name:date name:copyright name:MSFS ");
    EXPECT_EQ(loaded.first_child().name(), std::string("meta"));
    // The check does not touch the shared meta objects.
    EXPECT_EQ(META_DATE.get(), "");
    EXPECT_EQ(META_AUTHOR.get(), "Corvane");

    pugi::xml_document for2024;
    MSFS_2020.current = false;
    ASSERT_TRUE(gf_writeMetaInfo(for2024));
    EXPECT_EQ(infoValue(for2024, "MSFS"), "2024");
    EXPECT_EQ(logText().find("meta data incorrect?"), std::string::npos);
}

TEST_F(MetaBlock, CheckNeedsAuthorDateAndVersionAtTheTop)
{
    struct Row {
        const char* name;
        const char* xml;
        bool passes;
    };
    const Row rows[] = {
        {"without copyright and MSFS",
         "<meta><info name='author' value='x'/><info name='date' value=''/><info name='version' value='1'/></meta>", true},
        {"without date", "<meta><info name='author' value='x'/><info name='version' value='1'/></meta>", false},
        {"without meta", "<parameters/>", false},
        {"meta not at the top",
         "<root><meta><info name='author' value='x'/><info name='date' value='d'/><info name='version' value='1'/></meta></root>",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(row.xml));
        EXPECT_EQ(gf_checkMetaInfo(document), row.passes);
    }
    const std::string log = logText();
    size_t count = 0;
    for (size_t at = log.find("===> meta data incorrect?\r\n"); at != std::string::npos;
         at = log.find("===> meta data incorrect?\r\n", at + 1))
        ++count;
    // One warning for each of the three failing rows and none for the passing one.
    EXPECT_EQ(count, 3u);
}

TEST_F(MetaBlock, FailedQueryCountsAsMissing)
{
    pugi::xml_document document;
    ASSERT_TRUE(gf_writeMetaInfo(document));
    std::string value = "stale";
    // The apostrophe ends the quoted name inside the XPath early, so the query is malformed; the
    // old value must be cleared even so.
    EXPECT_FALSE(gf_readMetaInfo(document, "it's", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(gf_readMetaInfo(document, "author", value));
    EXPECT_EQ(value, "Corvane");
    // The library's description of the error is logged as a plain line.
    const std::string log = logText();
    EXPECT_NE(log.find("\r\n"), std::string::npos);
    EXPECT_EQ(log.find("===>"), std::string::npos);
}

TEST_F(MetaBlock, WriteFailsOnANodeThatTakesNoChild)
{
    pugi::xml_document document;
    // A text node cannot hold children, so the block has nowhere to go.
    pugi::xml_node text = document.append_child(pugi::node_pcdata);
    EXPECT_FALSE(gf_writeMetaInfo(text));
    EXPECT_EQ(gf_metaInfoXPath("date"), "/meta/info[@name='date']");
}

}  // namespace
