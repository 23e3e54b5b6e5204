/*
 * Checks the XML helpers: lenient reading of attributes, saving with a log entry, and indented
 * writing up to a depth limit. The save test uses real files in a temporary folder and compares
 * the bytes of both the XML and the log. The writing test works in memory and looks only at the
 * innermost line and the number of lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "core/log.h"
#include "core/xml.h"
#include "support/tempDir.h"

TEST(Xml, Attributes)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        R"(<p a="yes" b="True" c="0" d="no" e="  12.5kg" f="x" g="" h="1e3" i="Y"/>)"));
    const pugi::xml_node node = document.child("p");
    // A default-constructed node is empty; reading from it must give the same defaults as a
    // missing attribute.
    const pugi::xml_node missingNode;
    struct BoolRow { const char* name; bool expected; };
    // Upper and lower case both count as true, and the first letter alone is enough for "Y". Empty
    // and absent ("zz") attributes read as false.
    const BoolRow bools[] = {{"a", true}, {"b", true}, {"i", true}, {"c", false}, {"d", false}, {"g", false}, {"zz", false}};
    for (const BoolRow& row : bools) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_attributeAsBool(node, row.name), row.expected);
    }
    struct DoubleRow { const char* name; double expected; };
    // Leading spaces and a trailing unit are tolerated, so "  12.5kg" gives 12.5. Text without a
    // number gives 0 and no error.
    const DoubleRow doubles[] = {{"e", 12.5}, {"h", 1000.0}, {"f", 0.0}, {"g", 0.0}, {"zz", 0.0}};
    for (const DoubleRow& row : doubles) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_attributeAsDouble(node, row.name), row.expected);
    }
    EXPECT_EQ(gf_attribute(node, "a"), "yes");
    // The text form is returned untrimmed, unlike the numeric reading of the same attribute.
    EXPECT_EQ(gf_attribute(node, std::string("e")), "  12.5kg");
    EXPECT_EQ(gf_attribute(node, "zz"), "");
    EXPECT_EQ(gf_attribute(missingNode, "a"), "");
    EXPECT_FALSE(gf_attributeAsBool(missingNode, "a"));
    EXPECT_EQ(gf_attributeAsDouble(missingNode, "e"), 0.0);
}

TEST(Xml, SaveLogsAndKeepsTheOldFileOnFailure)
{
    TempDir dir;
    gf_openLogAt(dir / "Log.txt");
    pugi::xml_document document;
    document.append_child("parameters").append_child("parameter").append_attribute("name") = "RANDOM";
    const auto path = dir / "parameters.xml";
    ASSERT_TRUE(gf_saveXml(document, path));
    EXPECT_EQ(readFile(path), "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"RANDOM\" />\n</parameters>\n");

    // The target cannot be replaced (a folder of that name): the save fails and is logged.
    writeFile(dir / "busy.xml" / "inside", "kept");
    EXPECT_FALSE(gf_saveXml(document, dir / "busy.xml"));
    // A second way to fail: the parent folder does not exist and is not created by the save.
    EXPECT_FALSE(gf_saveXml(document, dir / "missing" / "p.xml"));
    // Closed before the log is read back, so that its text is complete on disk.
    gf_closeLog();
    EXPECT_EQ(readFile(dir / "busy.xml" / "inside"), "kept");
    const std::string log = readFile(dir / "Log.txt");
    EXPECT_NE(log.find("\r\n\"" + path.string() + "\" saved\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\ncould not save to \"" + (dir / "busy.xml").string() + "\"\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\ncould not save to \"" + (dir / "missing" / "p.xml").string() + "\"\r\n"), std::string::npos);
}

TEST(Xml, IndentationStopsBeyondTheDepthLimit)
{
    // Elements `levels` deep, one inside the other; the innermost line shows the indentation.
    struct Row { int levels; std::string innermostLine; };
    // At the limit, the innermost element has one tab for each of its parents. One level more and
    // the innermost line has no tabs.
    const Row rows[] = {
        {g_maxIndentedDepth, std::string(g_maxIndentedDepth - 1, '\t') + "<g />"},
        {g_maxIndentedDepth + 1, "<g />"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levels);
        pugi::xml_document document;
        pugi::xml_node node = document;
        for (int level = 0; level < row.levels; ++level) node = node.append_child("g");
        std::ostringstream out;
        gf_writeXml(document, out);
        const std::string text = out.str();
        const size_t innermost = text.find("<g />");
        ASSERT_NE(innermost, std::string::npos);
        // Cuts out the line around the innermost element: from after the line break before it up
        // to the one behind it.
        EXPECT_EQ(text.substr(text.rfind('\n', innermost) + 1, text.find('\n', innermost) - text.rfind('\n', innermost) - 1),
                  row.innermostLine);
        // One declaration, levels - 1 opening tags, the innermost element and levels - 1 closing
        // tags. With 3 levels that is 1 + 2 + 1 + 2 = 6 lines.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * row.levels);  // still one element per line
    }
}
