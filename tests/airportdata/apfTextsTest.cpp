#include "airportdata/apfTexts.h"

#include <gtest/gtest.h>

#include "core/format.h"
#include "support/tempDir.h"

namespace {

const std::string g_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<meta><info name=\"author\" value=\"Corvane\"/><info name=\"version\" value=\"10.4.3\"/></meta>\n"
    "<parameters><parameter name=\"airport_name\" value=\"Sydney &amp; Kingsford\"/>"
    "<parameter name=\"altitude\" value=\"21\"/></parameters>\n";

const std::string g_plainStands =
    "<parkpositions>\n"
    "<parkpos id=\"A1\" latitude=\"51.47\" longitude=\"-0.46\" heading=\"90.0\" radius=\"30.0\" cargo=\"false\">\n"
    "  <opt reg=\"G-EUUA\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"14,15\" cs=\"BAW1:BAW2\"/>\n"
    "  <opt reg=\"\" airl=\"EZY\" type=\"A319\" soft=\"yes\" day=\"2\" hh=\"3\" cs=\"EZY1\"></opt>\n"
    "</parkpos>\n"
    "<parkpos id=\"A2\" latitude=\"51.4703\" longitude=\"-0.46\" radius_change=\"true\" radius=\"40\"/>\n"
    "</parkpositions>\n";

// Every text and count, to compare two readings in one assertion.
std::string lf_dump(const ParkPositionTexts& texts)
{
    std::string dump;
    for (const ParkPosTexts& p : texts.parkPositions)
        dump += qel::format("parkpos id={} lat={} lon={} hdg={} r={} cargo={} ramp={} heli={} manual={} rc={} cc={} opts={}+{}\n",
                            p.id, p.latitude, p.longitude, p.heading, p.radius, p.cargo, p.ramp, p.heli, p.manual,
                            p.radiusChange, p.cargoChange, p.firstOpt, p.optCount);
    for (const OptTexts& o : texts.opts)
        dump += qel::format("opt cs={} reg={} airl={} type={} soft={} hh={} day={}\n", o.cs, o.reg, o.airl, o.type, o.soft,
                            o.hh, o.day);
    return dump;
}

// The meta and parameters of a document, as the reader asks for them.
std::string lf_head(const pugi::xml_document& document)
{
    std::string dump;
    for (const char* element : {"meta", "parameters"})
        for (pugi::xml_node child : document.child(element).children())
            dump += qel::format("{}={}\n", child.attribute("name").value(), child.attribute("value").value());
    return dump;
}

class ApfTextsTest : public ::testing::Test {
protected:
    // Loads the text through lf_loadApf and through pugixml alone; expects the same outcome.
    void expectAsPugixml(const std::string& text, bool scanned)
    {
        SCOPED_TRACE(text);
        const auto file = dir / "EGLL.xml";
        writeFile(file, text);

        std::string bytes = text;
        ParkPositionTexts scan;
        std::string rest;
        EXPECT_EQ(lf_scanParkPositions(bytes, scan, rest), scanned);

        pugi::xml_document whole;
        const pugi::xml_parse_result wholeResult = whole.load_file(file.c_str());
        ParkPositionTexts walked;
        if (wholeResult)
            lf_collectParkPositions(whole, walked);

        LoadedApf loaded;
        const pugi::xml_parse_result result = lf_loadApf(file, loaded);
        EXPECT_EQ(result.status, wholeResult.status);
        EXPECT_STREQ(result.description(), wholeResult.description());
        EXPECT_EQ(lf_dump(loaded.texts), lf_dump(walked));
        EXPECT_EQ(lf_head(loaded.document), lf_head(whole));
    }

    TempDir dir;
};

TEST_F(ApfTextsTest, PlainFilesAreScannedWithTheTextsPugixmlGives)
{
    const std::vector<std::string> taken = {
        g_head + g_plainStands,
        // Without declaration, meta after the stands, a byte-order mark.
        g_plainStands + g_head.substr(g_head.find("<meta>")),
        "\xEF\xBB\xBF" + g_head + g_plainStands,
        // Comments, single quotes holding double ones, a repeated name (the first counts), empty and
        // missing values, values that are no plain numbers, bytes beyond ASCII.
        g_head + "<parkpositions><!-- first --><parkpos id='B \"1\"' latitude='1e1' heading=\"-5\">"
                 "<!-- an opt: <opt reg=\"X\"/> -->"
                 "<opt reg=\"D-A\" reg=\"D-B\" day=\" 7\" hh=\"\" cs=\"DLH\xC3\xA4:\"/>"
                 "<opt day=\"0x3\"/><opt day=\"-2\"/><opt day=\"99999999999\"/><opt/>"
                 "</parkpos></parkpositions>",
        // Only direct children count: an opt below another element is not the stand's, nor is a
        // parkpos outside the first parkpositions.
        g_head + "<parkpositions><parkpos id=\"C\"><group><opt reg=\"N1\"/></group><opt reg=\"N2\"><opt reg=\"N3\"/></opt>"
                 "</parkpos><other><parkpos id=\"D\"/></other></parkpositions>\n<parkpositions><parkpos id=\"E\"/>"
                 "</parkpositions>",
        // Blanks around "=" and before the end of a tag; "&" in text and in values not read.
        g_head + "<parkpositions note=\"a &amp; b\">\n<parkpos\n id = \"F\"\tradius=\"3\" >x &amp; y</parkpos ></parkpositions>",
        // No stands at all.
        g_head,
    };
    for (const std::string& text : taken)
        expectAsPugixml(text, true);
}

TEST_F(ApfTextsTest, WhatTheScanDoesNotReadIsLeftToPugixml)
{
    const std::vector<std::string> declined = {
        // Values pugixml changes: entities, blanks other than the space.
        g_head + "<parkpositions><parkpos id=\"A&amp;B\"/></parkpositions>",
        g_head + "<parkpositions><parkpos id=\"A\"><opt cs=\"BAW1\tBAW2\"/></parkpos></parkpositions>",
        g_head + "<parkpositions><parkpos id=\"A\"><opt hh=\"1,\r\n2\"/></parkpos></parkpositions>",
        // Constructs the scan does not take.
        "<!DOCTYPE airport>\n" + g_plainStands,
        g_head + "<?pi here?>" + g_plainStands,
        g_head + "<parkpositions><![CDATA[<parkpos id=\"X\"/>]]></parkpositions>",
        g_head + "text at the top" + g_plainStands,
        g_head + "<parkpositions><parkpos id=\"A\" x=\"a<b\"/></parkpositions>",
        g_head + "<parkpositions><parkpos id=\"A\"/><!-- a -- b --></parkpositions>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><parkpositions><parkpos id=\"M\xFC\"/></parkpositions>",
        std::string("\xFF\xFE<\0p\0/\0>\0", 10),
        // Files pugixml refuses: the same error text.
        g_head + "<parkpositions><parkpos id=\"A\"></parkpositions>",
        g_head + "<parkpositions><parkpos id=\"A/></parkpositions>",
        g_head + "<parkpositions><parkpos id=A/></parkpositions>",
        g_head + "<parkpositions>",
        "",
        "   \n",
    };
    for (const std::string& text : declined)
        expectAsPugixml(text, false);
}

TEST_F(ApfTextsTest, AFileThatCannotBeReadIsDescribedAsPugixmlDescribesIt)
{
    LoadedApf loaded;
    const pugi::xml_parse_result result = lf_loadApf(dir / "missing.xml", loaded);
    EXPECT_EQ(result.status, pugi::status_file_not_found);
    EXPECT_TRUE(loaded.texts.parkPositions.empty());
}

}  // namespace
