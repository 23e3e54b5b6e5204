/*
 * Checks gf_writeApf by writing sample data to a temporary folder and looking at the result
 * through pugixml. The full form gives each stand its position and size; the learned form writes
 * the current settings and reduces a stand to its id, the values flagged as changed and its
 * options, unless the file is handmade or the stand manual. Further tests make a save fail and
 * read a written file back with gf_readApf. The outcome also depends on globals such as
 * g_apfHandmade, MAX_LIVE and g_dbRecords, which have to be set before the write.
 */
#include "airportdata/apfWriter.h"

#include <sys/resource.h>

#include <csignal>
#include <iterator>

#include <pugixml.hpp>

#include "airportdata/apfReader.h"
#include "apfTestSupport.h"
#include "core/settings.h"
#include "refdata/dbase.h"

namespace {

class ApfWriterTest : public ApfTest {
protected:
    // Writes the data and loads the result back.
    pugi::xml_document written(const ApfData& data, bool learnedForm)
    {
        const auto path = dir / "out" / "EGLL.xml";
        // Created here because gf_writeApf fails when the folder is missing.
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(gf_writeApf(data, path, learnedForm));
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(path.c_str()));
        return document;
    }
};

// "name=value" of every attribute, in document order.
std::vector<std::string> attributesOf(const pugi::xml_node& node)
{
    // The order is kept because the tests compare whole vectors: an attribute that is added,
    // missing or moved makes them fail.
    std::vector<std::string> result;
    for (const pugi::xml_attribute& attribute : node.attributes())
        result.push_back(std::string(attribute.name()) + "=" + attribute.value());
    return result;
}

std::vector<std::string> parametersOf(const pugi::xml_document& document)
{
    std::vector<std::string> result;
    for (const pugi::xml_node& parameter : document.child("parameters").children("parameter"))
        result.push_back(std::string(parameter.attribute("name").value()) + "=" + parameter.attribute("value").value());
    return result;
}

// Three stands that differ in what the writer makes of them: a plain gate, a cargo stand with a
// heading above 360 degrees, and a heli stand whose cargo flag is set as well.
ApfData sampleData()
{
    ApfData data;
    data.icao = "EGLL";
    data.airportName = "London Heathrow";
    data.publisher = "Orbx";
    data.altitude = 83;
    data.rtTrafficWeek = 12;
    // The constructor takes metres while Stand keeps nautical miles; 0.0108 nautical miles are
    // 20.0016 m, written as 20.0. The heading is in radians, a quarter turn, written as 90.0.
    Stand gate("A12", {}, {51.4706, -0.4619, 1.5707963}, 0.0108 / 0.0005399568034557236, false, false, false);
    Stand cargo("C1", {}, {51.47, -0.46, 370 * g_degreesToRadians}, 30, true, true, false);
    Stand heli("H1", {}, {51.46, -0.45, 0}, 10, true, false, true);
    data.stands = {gate, cargo, heli};
    return data;
}

}  // namespace

TEST_F(ApfWriterTest, FullFormAttributesInTheirOrderAndFormats)
{
    const pugi::xml_document document = written(sampleData(), false);

    // Three top-level elements in this order, no common root.
    std::vector<std::string> topLevel;
    for (const pugi::xml_node& node : document.children())
        topLevel.push_back(node.name());
    EXPECT_EQ(topLevel, (std::vector<std::string>{"meta", "parameters", "parkpositions"}));

    // rtTrafficWeek is 12 in the data but gets no parameter, and num_parkpos is the number of
    // stands.
    EXPECT_EQ(parametersOf(document),
              (std::vector<std::string>{"airport_name=London Heathrow", "publisher=Orbx", "altitude=83", "num_parkpos=3"}));
    const auto parkPos = document.child("parkpositions").children("parkpos");
    auto stand = parkPos.begin();
    EXPECT_EQ(attributesOf(*stand), (std::vector<std::string>{"id=A12", "latitude=51.470600", "longitude=-0.461900",
                                                              "heading=90.0", "radius=20.0", "cargo=false", "ramp=false"}));
    EXPECT_EQ(attributesOf(*++stand), (std::vector<std::string>{"id=C1", "latitude=51.470000", "longitude=-0.460000",
                                                                "heading=370.0", "radius=30.0", "cargo=true", "ramp=true"}));
    EXPECT_EQ(attributesOf(*++stand), (std::vector<std::string>{"id=H1", "latitude=51.460000", "longitude=-0.450000",
                                                                "heading=0.0", "radius=10.0", "heli=true", "ramp=false"}));
    EXPECT_FALSE(stand->first_child());
}

TEST_F(ApfWriterTest, UnknownPublisherAddsTheSceneryOrigin)
{
    ApfData data = sampleData();
    data.publisher = "unknown";
    data.bglPath = "C:\\Community\\x\\scenery\\EGLL.bgl";
    data.manufacturer = "Maker";
    data.creator = "Me";
    data.stands.clear();
    EXPECT_EQ(parametersOf(written(data, false)),
              (std::vector<std::string>{"airport_name=London Heathrow", "publisher=unknown", "altitude=83",
                                        "num_parkpos=0", "BGLpath=C:\\Community\\x\\scenery\\EGLL.bgl",
                                        "manufacturer=Maker", "creator=Me"}));
}

TEST_F(ApfWriterTest, LearnedFormStandsAndOptions)
{
    // With a record for G-EUUA the writer leaves out airl and type, which the reader takes from
    // the data base; the option without registration has to carry both.
    g_dbRecords["G-EUUA"] = DbRecord{"BAW", "A319", "", false};
    ApfData data = sampleData();
    Stand& gate = data.stands[0];
    gate.radiusChange = true;
    // Set directly, the radius is in nautical miles: 36.5 / 1852 comes out as 36.5 m. C1 and H1,
    // without radiusChange, get no radius.
    gate.radius = 36.5 / 1852.0;
    StandOption known = gf_testOption("G-EUUA", "BAW", "A319", 1, {14, 15, 16});
    known.csPrefix = "BAW123";
    known.csSuffix = "BAW124";
    StandOption unregistered = gf_testOption("", "EZY", "A320", 3, {}, true);
    // With no suffix the cs text is the prefix alone, without a colon.
    unregistered.csPrefix = "EZY12";
    unregistered.ordinal = 2;
    StandOption switchedOff = gf_testOption("G-OFFF", "BAW", "A320", 2, {1});
    // Ordinal 0 marks an option as switched off, and the writer skips it.
    switchedOff.ordinal = 0;
    gate.options = {known, unregistered, switchedOff};
    // The new value false is written too, so the change flag, not the value, decides whether cargo
    // appears.
    data.stands[1].cargoChange = true;
    data.stands[1].cargo = false;
    // A manual stand is written in full even in the learned form, with manual=true at the end.
    Stand manual("M1", {}, {51.45, -0.44, 0}, 25, false, false, false);
    manual.manual = true;
    data.stands.push_back(manual);

    const pugi::xml_document document = written(data, true);
    const auto parkPos = document.child("parkpositions").children("parkpos");
    auto stand = parkPos.begin();
    EXPECT_EQ(attributesOf(*stand), (std::vector<std::string>{"id=A12", "radius_change=true", "radius=36.5"}));
    auto opt = stand->children("opt").begin();
    EXPECT_EQ(attributesOf(*opt), (std::vector<std::string>{"reg=G-EUUA", "day=1", "hh=14,15,16", "cs=BAW123:BAW124"}));
    EXPECT_EQ(attributesOf(*++opt),
              (std::vector<std::string>{"reg=", "airl=EZY", "type=A320", "soft=true", "day=3", "hh=", "cs=EZY12"}));
    EXPECT_EQ(++opt, stand->children("opt").end()) << "a switched-off option is not written";
    EXPECT_EQ(attributesOf(*++stand), (std::vector<std::string>{"id=C1", "cargo_change=true", "cargo=false"}));
    EXPECT_EQ(attributesOf(*++stand), (std::vector<std::string>{"id=H1"}));
    EXPECT_EQ(attributesOf(*++stand), (std::vector<std::string>{"id=M1", "latitude=51.450000", "longitude=-0.440000",
                                                                "heading=0.0", "radius=25.0", "cargo=false",
                                                                "ramp=false", "manual=true"}));
}

TEST_F(ApfWriterTest, LearnedFormParametersFollowTheSettings)
{
    struct Row {
        const char* name;
        int32_t maxLive;
        bool handmade;
        std::vector<std::string> parameters;
    };
    const std::vector<std::string> settings{"LATERAL_RANGE=25", "AUTO_RANGE=false", "WEEK=true", "PARK_FAKE=false",
                                            "PARK_SOFT=true", "parking_percentage=40", "INITIAL_LOAD_ONLY=false",
                                            "MAX_FIT=12"};
    // Takes both parts by value so that head can be extended and returned: head, then settings,
    // then tail.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), settings.begin(), settings.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Row rows[] = {
        {"no limit is left out", -1, false,
         with({"airport_name=London Heathrow", "publisher=Orbx", "num_parkpos=0"}, {"LEARN_SOFT=true"})},
        {"a limit of 0 is written", 0, false,
         with({"airport_name=London Heathrow", "publisher=Orbx", "num_parkpos=0"}, {"MAX_LIVE=0", "LEARN_SOFT=true"})},
        {"handmade adds altitude and quality factors", 5, true,
         with({"airport_name=London Heathrow", "publisher=Orbx", "handmade=true", "altitude=83", "num_parkpos=0",
               "Qf_real=63", "Qf_soft=-1"},
              {"MAX_LIVE=5", "LEARN_SOFT=true"})},
    };
    // PARK_FAKE, PARK_SOFT, INITIAL_LOAD_ONLY and LEARN_SOFT are not set here, so the texts
    // expected for them rest on their defaults, which SetUp restores.
    LATERAL_RANGE.current = 25;
    AUTO_RANGE.current = false;
    WEEK.current = true;
    parking_percentage.current = 40;
    MAX_FIT.current = 12;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // -1 stands for no limit and drops the parameter, whereas 0 is a real limit and must be
        // written.
        MAX_LIVE.current = row.maxLive;
        g_apfHandmade = row.handmade;
        ApfData data = sampleData();
        data.stands.clear();
        // qfSoft is left alone and appears as -1 in the handmade row; the other rows write neither
        // factor.
        data.qfReal = 63;
        const pugi::xml_document document = written(data, true);
        EXPECT_EQ(parametersOf(document), row.parameters);  // never RT_traffic_week
    }
}

TEST_F(ApfWriterTest, HandmadeLearnedFormWritesEveryStandInFull)
{
    // Handmade overrides the reduction: the stands have no change flag, yet position and size
    // appear, and without manual=true.
    g_apfHandmade = true;
    ApfData data = sampleData();
    data.stands[0].options = {gf_testOption("", "BAW", "A320", 1, {3})};
    const pugi::xml_document document = written(data, true);
    const pugi::xml_node first = document.child("parkpositions").child("parkpos");
    EXPECT_EQ(attributesOf(first), (std::vector<std::string>{"id=A12", "latitude=51.470600", "longitude=-0.461900",
                                                             "heading=90.0", "radius=20.0", "cargo=false", "ramp=false"}));
    // An option that is not soft gets no soft attribute, and one with an empty csPrefix gets no
    // cs.
    EXPECT_EQ(attributesOf(first.child("opt")),
              (std::vector<std::string>{"reg=", "airl=BAW", "type=A320", "day=1", "hh=3"}));
}

// A save that fails part way (here: the file size limit stops the writing) keeps the old file.
TEST_F(ApfWriterTest, FailedSaveLeavesTheOldFileByteIdentical)
{
    const auto target = dir / "EGLL.xml";
    writeFile(target, "old contents\r\n");
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going past the file size limit raises SIGXFSZ, which by default ends the process; with the
    // signal ignored the write fails with an error that gf_writeApf can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // 64 bytes are fewer than the document needs, so writing stops part way. Only the soft limit
    // is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, since a failing check would print while the limit
    // still applies to output sent to a file.
    const bool saved = gf_writeApf(sampleData(), target, false);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Restored after the limit, so no write can meet the low limit with the previous handler in
    // place.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(target), "old contents\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
    // The limit is back to normal here, so this failure comes from the missing folder.
    EXPECT_FALSE(gf_writeApf(sampleData(), dir / "missing" / "EGLL.xml", false));
}

// A written file reads back as the stands it was written from (within the written precision).
TEST_F(ApfWriterTest, FullFormReadsBackEqual)
{
    const ApfData data = sampleData();
    const auto path = std::filesystem::path("airports/my_thirdparty/EGLL.xml");
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(gf_writeApf(data, path, false));
    ApfInfo info;
    uint64_t factors = 0;
    ASSERT_EQ(gf_readApf(path.string(), info, factors), "");
    EXPECT_EQ(info.name, data.airportName);
    EXPECT_EQ(info.publisher, data.publisher);
    EXPECT_EQ(info.altitude, data.altitude);
    // Fatal on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(g_stands.size(), data.stands.size());
    for (size_t i = 0; i < g_stands.size(); ++i) {
        const Stand& read = g_stands[i];
        const Stand& original = data.stands[i];
        SCOPED_TRACE(original.id);
        EXPECT_EQ(read.id, original.id);
        // Rounding to six decimals is off by at most 0.0000005 degrees, half the tolerance.
        EXPECT_NEAR(read.latitude, original.latitude, 1e-6);
        EXPECT_NEAR(read.longitude, original.longitude, 1e-6);
        EXPECT_NEAR(read.heading * g_radiansToDegrees, original.heading * g_radiansToDegrees, 0.05);
        // One decimal is off by at most 0.05, so the 20.0016 m of A12 read back as 20.0 and pass.
        EXPECT_NEAR(read.radius * g_nmToMetres, original.radius * g_nmToMetres, 0.05);
        // H1 has both flags but is written with heli in place of cargo, so its cargo reads back
        // false.
        EXPECT_EQ(read.cargo, original.cargo && !original.heli);
        EXPECT_EQ(read.ramp, original.ramp);
        EXPECT_EQ(read.heli, original.heli);
    }
}
