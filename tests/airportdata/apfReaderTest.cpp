/*
 * Exercises gf_readApf and the small parameter readers on airport files made up in a temporary
 * folder. Typically a test writes a file, calls the fixture's read, and checks the returned text,
 * empty on success, and what the reader left in info, factors and globals such as g_stands,
 * parking_percentage and the MainWindow texts. Faults show up in two ways, as a returned text or
 * as a thrown UserErrorException. The reads rely on ApfTest::SetUp for the park airport, and stock
 * paths are served by its download fake.
 */
#include "airportdata/apfReader.h"

#include "airportdata/parkAirport.h"
#include "airportdata/qualityFactors.h"
#include "apfTestSupport.h"
#include "core/exceptions.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "refdata/dbase.h"

namespace {

// A1 and A2 differ by 0.0003 degrees of latitude, 0.0003 * 60 * 1852 = 33.3 m, so their circles of
// 30 m radius overlap. The tow option sits between two ordinary ones, and heading 370 and the
// capital in "True" are values the reader has to accept.
const std::string g_twoStands =
    "<parkpos id=\"A1\" latitude=\"51.470000\" longitude=\"-0.460000\" heading=\"90.0\" radius=\"30.0\" cargo=\"false\" ramp=\"true\">\n"
    "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"14,15\" cs=\"BAW1:BAW2\"/>\n"
    "  <opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"16\" cs=\"TOW BAW\"/>\n"
    "  <opt reg=\"\" airl=\"EZY\" type=\"A319\" soft=\"yes\" day=\"2\" hh=\"3\" cs=\"EZY1:EZY2:EZY3\"/>\n"
    "</parkpos>\n"
    "<parkpos id=\"A2\" latitude=\"51.470300\" longitude=\"-0.460000\" heading=\"370\" radius=\"30.0\" cargo=\"True\"/>\n";

// Default parameters for a file that loads: without altitude the reader throws, and for
// third-party files the publisher becomes a folder of the learned path.
std::string archived(const std::string& parkPositions = g_twoStands)
{
    return gf_testApf({{"airport_name", "London Heathrow"}, {"publisher", "Orbx"}, {"altitude", "83"},
                       {"RT_traffic_week", "12"}, {"Qf_real", "50"}, {"Qf_soft", "7"}},
                      parkPositions);
}

// The panels asked to repaint, in order.
std::vector<platform::Rect> s_invalidated;

class ApfReaderTest : public ApfTest {
protected:
    std::string read(const std::string& path)
    {
        // A test may read several files, so info starts afresh each time; factors is not reset and
        // keeps its value until the reader writes it.
        info = ApfInfo{};
        return gf_readApf(path, info, factors);
    }
    ApfInfo info;
    uint64_t factors = 0;
};

}  // namespace

TEST_F(ApfReaderTest, ReadsAnArchivedFileWithoutLearnedFile)
{
    writeFile("airports/my_thirdparty/EGLL.xml", archived());
    // Differs from the 30 expected below, so that check shows that the reading set the value.
    parking_percentage.current = 55;
    s_invalidated.clear();
    gf_setInvalidateHook([](const platform::Rect& rect) { s_invalidated.push_back(rect); });
    std::vector<std::string> controls;
    // These hooks refer to the local vector and are good only while the test body runs; TearDown
    // replaces them with empty ones.
    gf_setApfControlHooks({.showInControl = [&](Parameter& setting) { controls.push_back("show " + setting.name); },
                           .enableControl = [&](Parameter& control, bool enabled) {
                               controls.push_back((enabled ? "enable " : "disable ") + control.name);
                           }});
    const std::string error = read("airports/my_thirdparty/EGLL.xml");
    // Unhooked before the checks, so the list holds just the repaints caused by the read.
    gf_setInvalidateHook(nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(controls, (std::vector<std::string>{"disable parking_percentage", "show parking_percentage",
                                                  "enable " + FLUSH_STATIC_BUTTON.name}));
    ASSERT_FALSE(s_invalidated.empty());
    for (const platform::Rect& rect : s_invalidated)
        EXPECT_EQ(rect, g_parkingPanel) << "the file's values are shown in the parking panel only";
    EXPECT_EQ(gf_displayText(MainWindow::publisherText), "Orbx");

    EXPECT_EQ(info.name, "London Heathrow");
    EXPECT_EQ(info.publisher, "Orbx");
    EXPECT_EQ(info.altitude, 83);
    EXPECT_EQ(info.learnedPath, std::filesystem::path("airports/learned/thirdparty/Orbx/EGLL.xml"));
    EXPECT_EQ(gf_qfReal(factors), 50);
    EXPECT_EQ(gf_qfSoft(factors), 7);
    EXPECT_EQ(g_rtTrafficWeek, 12);
    EXPECT_EQ(parking_percentage.current, 30) << "without a learned file";
    EXPECT_EQ(MainWindow::standCount, 2);
    EXPECT_EQ(gf_displayText(MainWindow::qualityText), "50");
    EXPECT_TRUE(g_staticParkingActive);
    const ParkAirportView view = gf_parkAirportView();
    ASSERT_TRUE(view.parkElevationFt.has_value());
    EXPECT_EQ(*view.parkElevationFt, 83.0);

    ASSERT_EQ(g_stands.size(), 2u);
    const Stand& a1 = g_stands[0];
    EXPECT_EQ(a1.number, 1);
    EXPECT_EQ(a1.neighbours, std::vector<int32_t>{2});  // 33 m apart, radii 30 m each
    EXPECT_TRUE(a1.ramp);
    ASSERT_EQ(a1.options.size(), 2u) << "the tow option is skipped";
    EXPECT_EQ(a1.options[0].csPrefix, "BAW1");
    EXPECT_EQ(a1.options[0].csSuffix, "BAW2");
    EXPECT_FALSE(a1.options[0].learned);
    // The EZY option is third in the file but gets ordinal 2, because a skipped option uses up no
    // number.
    EXPECT_EQ(a1.options[1].ordinal, 2);
    EXPECT_TRUE(a1.options[1].soft);
    EXPECT_EQ(a1.options[1].csPrefix, "EZY1") << "two colons: the prefix only";
    EXPECT_EQ(a1.options[1].csSuffix, "");
    EXPECT_TRUE(g_stands[1].cargo);
    // The heading is stored in radians and is not wrapped to 10 degrees.
    EXPECT_DOUBLE_EQ(g_stands[1].heading * g_radiansToDegrees, 370.0);
}

TEST_F(ApfReaderTest, RegistrationsKnownToTheDataBaseTakeAirlineAndTypeFromIt)
{
    // The file's XXX and B744 lose against this record. The next record is found although the file
    // writes DAIBL without the hyphen, and its third field, the operator CLH, takes precedence
    // over the airline DLH. N12345 has no record and keeps the file's own values.
    g_dbRecords["G-EUUA"] = DbRecord{"BAW", "A319", "", false};
    g_dbRecords["D-AIBL"] = DbRecord{"DLH", "A319", "CLH", false};
    writeFile("airports/my_simaddon/EGLL.xml",
              archived("<parkpos id=\"A1\" latitude=\"51.47\" longitude=\"-0.46\" radius=\"30\">\n"
                       "<opt reg=\"G-EUUA\" airl=\"XXX\" type=\"B744\" day=\"1\" hh=\"1\"/>\n"
                       "<opt reg=\"DAIBL\" day=\"1\" hh=\"1\"/>\n"
                       "<opt reg=\"N12345\" airl=\"UAL\" type=\"B763\" day=\"1\" hh=\"1\"/></parkpos>\n"));
    EXPECT_EQ(read("airports/my_simaddon/EGLL.xml"), "");
    const auto& options = g_stands.at(0).options;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].airline + " " + options[0].type, "BAW A319");
    EXPECT_EQ(options[1].airline + " " + options[1].type, "CLH A319") << "the operator wins";
    EXPECT_EQ(options[2].airline + " " + options[2].type, "UAL B763");
}

TEST_F(ApfReaderTest, ErrorsAndTheirTexts)
{
    writeFile("airports/my_thirdparty/NOAL.xml", gf_testApf({{"publisher", "Orbx"}}, g_twoStands));
    // Caught by hand rather than with EXPECT_THROW because the exact text matters too; ADD_FAILURE
    // reports a read that returns normally.
    try {
        read("airports/my_thirdparty/NOAL.xml");
        ADD_FAILURE() << "no exception";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "65: Parameter altitude not found");
    }

    // Emptied so that the two stands counted below, A1 and B1, can only come from this file; the
    // second A1 stops the reading.
    g_stands.clear();
    writeFile("airports/my_thirdparty/DUPL.xml",
              archived("<parkpos id=\"A1\" radius=\"1\"/><parkpos id=\"B1\"/><parkpos id=\"A1\"/>"));
    try {
        read("airports/my_thirdparty/DUPL.xml");
        ADD_FAILURE() << "no exception";
    } catch (const qel::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "94: Parking position A1 appears more than once?");
    }
    EXPECT_EQ(g_stands.size(), 2u) << "what was read before the fault stays";

    g_stands.clear();
    writeFile("airports/my_thirdparty/BROK.xml", "<parameters><parameter");
    // rfind with position 0 tests for a prefix; the text after it is left open here.
    EXPECT_EQ(read("airports/my_thirdparty/BROK.xml").rfind("airports/my_thirdparty/BROK.xml could not be loaded: ", 0), 0u);
    // Well-formed, but without the meta block, so it is refused before the lack of stands matters.
    writeFile("airports/my_thirdparty/META.xml", "<parameters/><parkpositions/>");
    EXPECT_EQ(read("airports/my_thirdparty/META.xml"), "airports/my_thirdparty/META.xml but refused to load, copyright problem");
    writeFile("airports/my_thirdparty/NONE.xml", archived(""));
    EXPECT_EQ(read("airports/my_thirdparty/NONE.xml"), "no stands found");
    EXPECT_EQ(read("archive/stock/XXXX.xml"), "error downloading from on line");
    // Has to come last, as the reads above need the park airport. The same file now gives another
    // text, so this condition wins over the missing stands.
    gf_resetParkAirport();
    EXPECT_EQ(read("airports/my_thirdparty/NONE.xml"), "gf_readApf, no park airport set");
}

TEST_F(ApfReaderTest, ServerFilesAreDownloadedIntoTheAirportsFolderFirst)
{
    std::filesystem::create_directories("airports");
    served["http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"] = archived();
    MSFS_2020.current = false;  // stock files always come from the 2020 branch
    EXPECT_EQ(read("archive/stock/EGLL.xml"), "");
    EXPECT_EQ(requested, std::vector<std::string>{"http://127.0.0.1:1/corv/MSFS/archive/stock/EGLL.xml"});
    EXPECT_TRUE(std::filesystem::exists("airports/park_airport.xml"));
    // The simulator setting shows in the learned path, learned2024, but not in the URL, and the
    // publisher Orbx adds no folder to a stock path.
    EXPECT_EQ(info.learnedPath, std::filesystem::path("airports/learned2024/stock/EGLL.xml"));
    EXPECT_EQ(g_stands.size(), 2u);
}

TEST_F(ApfReaderTest, ParameterReadersAreLenient)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(gf_testApf({{"B", "yes"}, {"N", "abc"}, {"F", "0"}}, "").c_str()));
    // gf_testApf gives every parameter a value attribute, so one without it is added by hand.
    document.child("parameters").append_child("parameter").append_attribute("name").set_value("V");
    EXPECT_EQ(lf_readBoolParameter(document, "B"), std::optional<bool>(true));
    EXPECT_EQ(lf_readBoolParameter(document, "F"), std::optional<bool>(false));
    // Text that is no number reads as 0; an empty optional is kept for a parameter that is absent.
    EXPECT_EQ(lf_readIntParameter(document, "N"), std::optional<int32_t>(0));
    EXPECT_EQ(lf_readIntParameter(document, "V"), std::optional<int32_t>(0)) << "present without a value";
    EXPECT_EQ(lf_readStringParameter(document, "V"), std::optional<std::string>(""));
    EXPECT_FALSE(lf_readIntParameter(document, "missing").has_value());
}

TEST_F(ApfReaderTest, WithoutQualityFactorsTheTextIsTwoBlanks)
{
    writeFile("airports/my_thirdparty/EGLL.xml",
              gf_testApf({{"publisher", "Orbx"}, {"altitude", "83"}}, "<parkpos id=\"A1\" radius=\"20\"/>"));
    EXPECT_EQ(read("airports/my_thirdparty/EGLL.xml"), "");
    EXPECT_EQ(factors, g_noQualityFactors);
    EXPECT_EQ(gf_displayText(MainWindow::qualityText), "  ");
    // SetUp does not reset this variable, so a 12 left by an earlier test in the same process
    // would show here.
    EXPECT_EQ(g_rtTrafficWeek, 0);
}
