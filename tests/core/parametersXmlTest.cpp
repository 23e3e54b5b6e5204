/*
 * Checks how settings travel between the global parameter objects and the XML file in the data
 * folder: reading, clamping, adding missing settings, saving or removing single ones, migrating
 * from an older version and recovering from damaged files. A typical test writes a file, runs a
 * start, read or save, and then compares the objects, the file parsed afresh and the log text.
 * gf_initParameters covers both the read and the migration, while tests that need one step call
 * gf_readParameters or lf_migrateParameters directly. The settings, the current folder and the
 * writer hook belong to the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "core/files.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/parametersXml.h"
#include "core/settings.h"
#include "support/tempDir.h"

namespace {

// Assigns the values directly, so that no file is written. The lateral range goes through its
// setter at the end because the two radius values derived from it must follow.
void resetAllSettings()
{
    const ParameterLists& lists = gf_parameterLists();
    for (BoolParameter* p : lists.bools) p->current = p->defaultValue;
    for (CheckBoxParameter* p : lists.checkBoxes) p->current = p->defaultValue;
    for (IntParameter* p : lists.ints) p->current = p->defaultValue;
    for (IntEditParameter* p : lists.intEdits) p->current = p->defaultValue;
    for (StringParameter* p : lists.strings) p->current = p->defaultValue;
    for (TextParameter* p : lists.texts) p->current = p->defaultValue;
    gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
}

// The keys the program writes into a new file, in order: every kept setting but the livery folders.
std::vector<std::string> keptKeysInOrder()
{
    const ParameterLists& lists = gf_parameterLists();
    std::vector<std::string> keys;
    // The kinds follow one another in the order of these loops, and the test of a new file
    // compares position by position, so the loops cannot be reordered freely.
    for (auto* p : lists.bools) keys.push_back(p->name);
    for (auto* p : lists.checkBoxes) keys.push_back(p->name);
    for (auto* p : lists.ints) keys.push_back(p->name);
    for (auto* p : lists.intEdits) keys.push_back(p->name);
    for (auto* p : lists.strings)
        if (!lf_isLiveryFolderKey(p->name)) keys.push_back(p->name);
    for (auto* p : lists.texts) keys.push_back(p->name);
    return keys;
}

struct Element {
    std::string name, value;
};

// Parses the file afresh at each call and sees only `parameter` elements directly below the root,
// not nested ones. A load failure marks the test as failed but does not stop it.
std::vector<Element> elementsOf(const std::filesystem::path& path)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str())) << path;
    std::vector<Element> elements;
    // pugixml returns an empty text for an absent attribute, so an element without `value` looks
    // here like one with an empty value.
    for (pugi::xml_node node : document.child("parameters").children("parameter"))
        elements.push_back({node.attribute("name").value(), node.attribute("value").value()});
    return elements;
}

// Returns the value of the first element with the key. The marker text keeps an absent element
// apart from one whose value is empty.
std::string valueIn(const std::filesystem::path& path, const std::string& key)
{
    for (const Element& element : elementsOf(path))
        if (element.name == key) return element.value;
    return "<missing>";
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string parametersFile(const std::string& elements)
{
    return "<?xml version=\"1.0\"?>\n<parameters>\n" + elements + "</parameters>\n";
}

// Nothing is escaped here: a caller that needs & or a quote in a value must pass the XML form,
// such as &amp;.
std::string element(const std::string& key, const std::string& value)
{
    return "\t<parameter name=\"" + key + "\" value=\"" + value + "\" />\n";
}

// A data folder and a program folder in a temporary folder, the log in it, every setting at its
// default; the current folder is the program folder while the test runs.
class ParametersFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAllSettings();
        // Must be read before the current folder changes, since TearDown returns to it.
        m_oldCurrent = std::filesystem::current_path();
        std::filesystem::create_directories(m_dir / "program");
        // Relative paths in the tests, such as "airports/keep.txt", and in the code under test now
        // resolve inside the temporary folder.
        std::filesystem::current_path(m_dir / "program");
        ASSERT_TRUE(gf_initDataFolder(m_dir / "roaming"));
        // g_dataFolder has its value for this test only after gf_initDataFolder, so the folder is
        // created afterwards.
        std::filesystem::create_directories(g_dataFolder);
        gf_openLogAt(m_dir / "Log.txt");
    }
    // Runs before m_dir is destroyed. The log is closed and the current folder left first, because
    // Windows refuses to delete an open file or a folder that is some process's current one.
    void TearDown() override
    {
        lf_setParametersWriter(nullptr);
        gf_closeLog();
        std::filesystem::current_path(m_oldCurrent);
        resetAllSettings();
    }
    std::string logText()
    {
        // Without the flush, lines still held in memory could be absent from the text read back.
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }

    TempDir m_dir;
    std::filesystem::path m_oldCurrent;
};

TEST_F(ParametersFile, EmptyDataFolderGivesEveryDefaultInTableOrder)
{
    gf_initParameters();

    const std::vector<Element> elements = elementsOf(g_parametersPath);
    const std::vector<std::string> expectedKeys = keptKeysInOrder();
    // Fatal on purpose: the loop below indexes both vectors with the same number.
    ASSERT_EQ(elements.size(), expectedKeys.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(expectedKeys[i]);
        EXPECT_EQ(elements[i].name, expectedKeys[i]);
    }
    EXPECT_EQ(valueIn(g_parametersPath, "PROGRAM_VERSION"), "10.4.3");
    EXPECT_EQ(valueIn(g_parametersPath, "LATERAL_RANGE"), "40");
    EXPECT_EQ(valueIn(g_parametersPath, "MAX_LIVE"), "-1");
    EXPECT_EQ(valueIn(g_parametersPath, "AEROWINX"), "false");
    EXPECT_EQ(valueIn(g_parametersPath, "RANDOM"), "true");
    EXPECT_EQ(valueIn(g_parametersPath, "PORT_NUMBER"), "10747");
    // These names must not reach the file. An empty livery folder is among them: lfolder0 gets an
    // element only once it has a value.
    for (const char* never : {"parking_percentage", "MAX_FIT_FL", "ALL_INSTALL_PATH", "CALLSIGN_2_OBJECTID",
                              "Unblock", "Re-read", "Flush static", "lfolder0", "author"})
        EXPECT_EQ(valueIn(g_parametersPath, never), "<missing>") << never;
    EXPECT_EQ(g_trafficRadiusNm.load(), 40.0);
    // 40 nautical miles times 1852 metres is 74080.
    EXPECT_EQ(g_trafficRadiusMetres.load(), 74080);

    const std::string log = logText();
    const std::string stars34(34, '*');
    // The title with its two spaces is 12 characters, so 34 + 12 + 34 gives 80, the width of the
    // closing line of stars.
    EXPECT_NE(log.find("\r\n" + stars34 + " parameters " + stars34 + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(80, '*') + "\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find(g_parametersPath.string() + " not found, default values taken:\r\n"), std::string::npos);
    EXPECT_NE(log.find("LATERAL_RANGE=40\r\n"), std::string::npos);
    EXPECT_NE(log.find("GUID_CHANGES=true\r\n"), std::string::npos);
    EXPECT_NE(log.find("BLOCK_CALLSIGN=\r\n"), std::string::npos);
    // With no stored version there is nothing to update from, so a first start must not report an
    // update.
    EXPECT_EQ(log.find("version update"), std::string::npos);
    EXPECT_EQ(log.find("lfolder"), std::string::npos);
}

TEST_F(ParametersFile, ValuesAreClampedAndBooleansFollowTheirFirstCharacter)
{
    struct Row {
        const char* name;
        const char* key;
        const char* value;
        std::string expected;
    };
    // Each value is put into the file as XML text, while `expected` is the setting after the read.
    // 99999999999 must end at the maximum of 45000, which it would miss if it were first cut to 32
    // bits.
    const Row rows[] = {
        {"hexadecimal", "LATERAL_RANGE", "0x20", "32"},
        {"above maximum", "LATERAL_RANGE", "250", "100"},
        {"below minimum", "LATERAL_RANGE", "-5", "2"},
        {"no digits reads 0, clamped", "LATERAL_RANGE", "abc", "2"},
        {"beyond 32 bits", "AIRPORT_HEIGHT", "99999999999", "45000"},
        {"trailing text ignored", "MAX_LIVE", " 12x", "12"},
        {"False", "LOG", "False", "false"},
        {"0", "LOG", "0", "false"},
        {"no", "LOG", "no", "false"},
        {"empty", "LOG", "", "false"},
        {"true", "AEROWINX", "true", "true"},
        {"1", "AEROWINX", "1", "true"},
        {"Yes", "AEROWINX", "Yes", "true"},
        {"T", "AEROWINX", "T", "true"},
        {"yes on a plain bool", "RANDOM", "yes", "true"},
        {"text kept", "BLOCK_CALLSIGN", "KLM12 &amp; &quot;x&quot;", "KLM12 & \"x\""},
    };
    // Any key not named here falls through to BLOCK_CALLSIGN, so a row with a new key needs its
    // own branch.
    const auto currentText = [](const std::string& key) -> std::string {
        if (key == "LATERAL_RANGE") return std::to_string(LATERAL_RANGE.current);
        if (key == "AIRPORT_HEIGHT") return std::to_string(AIRPORT_HEIGHT.current);
        if (key == "MAX_LIVE") return std::to_string(MAX_LIVE.current);
        if (key == "LOG") return LOG.current ? "true" : "false";
        if (key == "AEROWINX") return AEROWINX.current ? "true" : "false";
        if (key == "RANDOM") return RANDOM.current ? "true" : "false";
        return BLOCK_CALLSIGN.get();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a value read for the previous row could pass for the result of this one.
        resetAllSettings();
        writeFile(g_parametersPath, parametersFile(element(row.key, row.value)));
        gf_readParameters(gf_parameterLists());
        EXPECT_EQ(currentText(row.key), row.expected);
        // The element is written back as it was; every other setting is appended with its default.
        const std::vector<Element> elements = elementsOf(g_parametersPath);
        // The row's key is itself a kept setting, so one element plus the appended rest gives
        // exactly the number of kept keys.
        ASSERT_EQ(elements.size(), keptKeysInOrder().size());
        EXPECT_EQ(elements[0].name, row.key);
        // Clamping and conversion change only the running value: the file keeps "0x20" although 32
        // is in force. The call sign row compares with `expected` because parsing turns &amp; and
        // &quot; back into characters.
        EXPECT_EQ(elements[0].value, std::string(row.key) == "BLOCK_CALLSIGN" ? row.expected : row.value);
    }
    EXPECT_NE(logText().find("from \"" + g_parametersPath.string() + "\"\r\n"), std::string::npos);
}

TEST_F(ParametersFile, EveryElementOfAnEmptyLiveryFolderGoes)
{
    // The first element is read (empty) and removed; a second one left behind would be the
    // value of the next start, so the file and the running value would disagree.
    writeFile(g_parametersPath, parametersFile(element("lfolder0", "") + element("lfolder0", "D:/MSFS/Community")));
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(lfolder0.get(), "");
    EXPECT_EQ(valueIn(g_parametersPath, "lfolder0"), "<missing>");
    // A second read stands for the next start: the folder path must not come back from a leftover
    // element.
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(lfolder0.get(), "");
}

TEST_F(ParametersFile, EmptyLiveryFolderIsRemovedOnceAndDuplicatesStayAsTheyAre)
{
    // lfolder3 is empty and must go, lfolder2 has a value and must stay, LOG occurs twice with
    // different values, and the last key is unknown to the program.
    writeFile(g_parametersPath, parametersFile(element("lfolder3", "") + element("lfolder2", "D:/ai") +
                                               element("LOG", "false") + element("LOG", "true") +
                                               element("SOMETHING_ELSE", "kept")));
    gf_readParameters(gf_parameterLists());
    EXPECT_EQ(lfolder2.get(), "D:/ai");
    // Of two elements with the same key the first one counts.
    EXPECT_FALSE(LOG.current);
    EXPECT_EQ(valueIn(g_parametersPath, "lfolder3"), "<missing>");
    EXPECT_EQ(valueIn(g_parametersPath, "lfolder2"), "D:/ai");
    EXPECT_EQ(valueIn(g_parametersPath, "SOMETHING_ELSE"), "kept");
    int logs = 0;
    // The counter moves on with each LOG element, so the first must still be "false" and the
    // second "true".
    for (const Element& e : elementsOf(g_parametersPath))
        if (e.name == "LOG") { EXPECT_EQ(e.value, logs++ == 0 ? "false" : "true"); }
    EXPECT_EQ(logs, 2);

    LOG.current = true;
    // The save must change the first LOG element. Had it changed the second, the next read would
    // give false again and the last check would fail.
    LOG.save();
    gf_readParameters(gf_parameterLists());
    const std::string log = logText();
    // Two reads have run by now. The removal is logged once because the element was gone at the
    // second, while lfolder2 is logged by both.
    EXPECT_EQ(countOf(log, "Parameter lfolder3 removed\r\n"), 1);
    EXPECT_EQ(countOf(log, "lfolder2=D:/ai\r\n"), 2);
    EXPECT_TRUE(LOG.current);
}

TEST_F(ParametersFile, UnparsableFileIsKeptAsBackupBeforeDefaultsAreWritten)
{
    // The text ends inside a tag, so the parser rejects it, although the value 50 can be seen in
    // it.
    const std::string broken = "<parameters><parameter name=\"MAX_LIVE\" value=\"50\"";
    writeFile(g_parametersPath, broken);
    gf_readParameters(gf_parameterLists());

    std::filesystem::path backup = g_parametersPath;
    backup += ".bad";
    EXPECT_EQ(readFile(backup), broken);
    EXPECT_EQ(elementsOf(g_parametersPath).size(), keptKeysInOrder().size());
    // Nothing is salvaged from the damaged text: the default of -1 stays instead of 50.
    EXPECT_EQ(MAX_LIVE.current, -1);
    const std::string log = logText();
    EXPECT_NE(log.find("could not be read: "), std::string::npos);
    EXPECT_NE(log.find("kept as \"" + backup.string() + "\""), std::string::npos);
    // Once the damaged file has been set aside, the read goes on as if there were none, so both
    // messages appear.
    EXPECT_NE(log.find(" not found, default values taken:"), std::string::npos);
}

TEST_F(ParametersFile, OtherRootIsReadAsEmptyAndLeftUnchanged)
{
    // This file is well-formed, so it counts as readable, but its LOG element is not below
    // `parameters` and must not be used.
    const std::string other = "<?xml version=\"1.0\"?>\n<settings>\n\t<parameter name=\"LOG\" value=\"false\" />\n</settings>\n";
    writeFile(g_parametersPath, other);
    gf_readParameters(gf_parameterLists());
    EXPECT_TRUE(LOG.current);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(g_parametersPath.c_str()));
    // A pugixml node converts to false when it does not exist. The read must not have added a
    // second root with the defaults; a save treats such a file differently and replaces it.
    EXPECT_FALSE(document.child("parameters"));
    EXPECT_TRUE(document.child("settings"));
}

TEST_F(ParametersFile, SaveChangesOnlyItsElement)
{
    // WEEK has no `value` attribute, which is a different case from an empty one: saving it must
    // neither add the attribute nor append a second WEEK.
    writeFile(g_parametersPath, parametersFile(element("SOMETHING_ELSE", "kept") + element("MAX_LIVE", "50") +
                                               "\t<parameter name=\"WEEK\" />\n"));
    MAX_LIVE.current = 70;
    MAX_LIVE.save();
    WEEK.current = true;
    WEEK.save();
    BLOCK_CALLSIGN.set("DLH4");
    BLOCK_CALLSIGN.set("DLH4");  // unchanged: still saved and logged

    const std::vector<Element> elements = elementsOf(g_parametersPath);
    // The three elements of the input plus BLOCK_CALLSIGN, which the first set appends and the
    // second one finds again.
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].value, "kept");
    EXPECT_EQ(elements[1].value, "70");
    EXPECT_EQ(elements[2].value, "");  // no value attribute: unchanged
    EXPECT_EQ(elements[3].name, "BLOCK_CALLSIGN");
    EXPECT_EQ(elements[3].value, "DLH4");
    const std::string log = logText();
    EXPECT_NE(log.find("MAX_LIVE=70\r\n"), std::string::npos);
    EXPECT_EQ(countOf(log, "BLOCK_CALLSIGN=DLH4\r\n"), 2);
    EXPECT_EQ(log.find(" saved"), std::string::npos);  // single saves write quietly
}

TEST_F(ParametersFile, SaveWithoutAUsableFileWritesEverySettingWithItsCurrentValue)
{
    struct Row {
        const char* name;
        std::string content;  // empty: no file
        bool backup;
    };
    const Row rows[] = {
        {"missing", "", false},
        {"broken", "<parameters><parameter", true},
        {"other root", "<settings/>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are cleared so that a leftover of the previous row cannot decide this one.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(g_parametersPath);
        std::filesystem::path backup = g_parametersPath;
        backup += ".bad";
        std::filesystem::remove(backup);
        if (!row.content.empty())
            writeFile(g_parametersPath, row.content);
        // These two are changed only in memory. They can reach the file only if the save of the
        // call sign writes every setting.
        MAX_LIVE.current = 50;
        lfolder1.current = "E:/liveries";
        BLOCK_CALLSIGN.set("KLM1");

        EXPECT_EQ(valueIn(g_parametersPath, "BLOCK_CALLSIGN"), "KLM1");
        EXPECT_EQ(valueIn(g_parametersPath, "MAX_LIVE"), "50");
        EXPECT_EQ(valueIn(g_parametersPath, "LATERAL_RANGE"), "40");
        EXPECT_EQ(valueIn(g_parametersPath, "lfolder1"), "E:/liveries");
        EXPECT_EQ(valueIn(g_parametersPath, "lfolder0"), "<missing>");
        // Only text that does not parse is copied aside. `<settings/>` parses, so it is replaced
        // without a backup.
        EXPECT_EQ(std::filesystem::exists(backup), row.backup);
        if (row.backup) {
            EXPECT_EQ(readFile(backup), row.content);
        }
        // The next start reads back what was in force.
        MAX_LIVE.current = -1;
        // The running value was set to -1 just before, so 50 can come only from the file.
        gf_readParameters(gf_parameterLists());
        EXPECT_EQ(MAX_LIVE.current, 50);
        EXPECT_EQ(BLOCK_CALLSIGN.get(), "KLM1");
    }
}

TEST_F(ParametersFile, FailedWriteLeavesTheOldFileLoadable)
{
    // Creates a complete file first, so that the failing writes have something to spare.
    gf_readParameters(gf_parameterLists());
    const std::string before = readFile(g_parametersPath);
    // The disk fails half-way through the rewrite.
    lf_setParametersWriter([](const pugi::xml_document&, const std::filesystem::path& path) {
        // The replacement writer stops inside a tag, gives up the rewrite and returns false, as a
        // writer does when it cannot finish. What it has written must not reach the real path.
        FileRewrite rewrite(path);
        rewrite.stream() << "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=";
        rewrite.discard();
        return false;
    });
    MAX_LIVE.current = 12;
    MAX_LIVE.save();
    EXPECT_FALSE(lfolder0.remove());
    gf_readParameters(gf_parameterLists());
    // The hook is taken out before the checks, so that nothing after this point goes through the
    // failing writer.
    lf_setParametersWriter(nullptr);

    // Compares the whole text, so even a partial or reformatted write would show.
    EXPECT_EQ(readFile(g_parametersPath), before);
    const std::string log = logText();
    EXPECT_EQ(countOf(log, "saving xml did not work?\r\n"), 2);
    EXPECT_NE(log.find("could not save to \""), std::string::npos);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(g_parametersPath.c_str()));
    EXPECT_EQ(MAX_LIVE.current, -1);  // read back from the old file
}

TEST_F(ParametersFile, RemoveTakesOnlyAnElementOfTheRoot)
{
    // Removing from a file that does not exist returns false and must not create one with
    // defaults, unlike a save.
    EXPECT_FALSE(PROGRAM_INSTALL_PATH.remove());  // no file: nothing written
    EXPECT_FALSE(std::filesystem::exists(g_parametersPath));

    writeFile(g_parametersPath, parametersFile(element("PROGRAM_INSTALL_PATH", "C:/x") + element("LOG", "1")));
    EXPECT_TRUE(PROGRAM_INSTALL_PATH.remove());
    // The element has already gone, so the second call has nothing to take and returns false. Only
    // the successful call logs a line, which is why one is counted below.
    EXPECT_FALSE(PROGRAM_INSTALL_PATH.remove());
    EXPECT_EQ(elementsOf(g_parametersPath).size(), 1u);
    EXPECT_EQ(countOf(logText(), "Parameter PROGRAM_INSTALL_PATH removed\r\n"), 1);
}

TEST_F(ParametersFile, VersionUpdateMigratesAndRemovesObsoleteKeys)
{
    // A file of version 9.9.1 with two switched-off scans, the old Max Live default of 300, three
    // obsolete keys and one unknown key that must survive.
    writeFile(g_parametersPath, parametersFile(element("PROGRAM_VERSION", "9.9.1") + element("SCAN_LIVERIES", "false") +
                                               element("SCAN_AIRPORTS", "false") + element("MAX_LIVE", "300") +
                                               element("AFG_AUTOMATIC", "1") + element("afolder4", "x") +
                                               element("DEFAULT_PARKING_PERCENTAGR", "3") +
                                               element("UNRELATED", "kept")));
    // These paths are relative, so the files land in the program folder, where the migration looks
    // for them.
    writeFile("install_new_version.exe", "MZ");
    writeFile("airports/my_simaddon2024/a/b.xml", "<x/>");
    writeFile("airports/keep.txt", "k");

    gf_initParameters();

    EXPECT_FALSE(std::filesystem::exists("install_new_version.exe"));
    EXPECT_FALSE(std::filesystem::exists("airports/my_simaddon2024"));
    // Only the one add-on folder goes; its parent and the other files in it stay.
    EXPECT_TRUE(std::filesystem::exists("airports/keep.txt"));
    EXPECT_TRUE(SCAN_LIVERIES.current);
    EXPECT_TRUE(SCAN_AIRPORTS.current);
    // 300 was the old default and becomes the new one, -1. In the same step the two scans are
    // switched on again, although the file said false.
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_EQ(PROGRAM_VERSION.get(), "10.4.3");
    // The new values must be in the file as well, or the next start would see 9.9.1 and migrate
    // once more.
    EXPECT_EQ(valueIn(g_parametersPath, "PROGRAM_VERSION"), "10.4.3");
    EXPECT_EQ(valueIn(g_parametersPath, "SCAN_LIVERIES"), "true");
    EXPECT_EQ(valueIn(g_parametersPath, "SCAN_AIRPORTS"), "true");
    EXPECT_EQ(valueIn(g_parametersPath, "MAX_LIVE"), "-1");
    EXPECT_EQ(valueIn(g_parametersPath, "UNRELATED"), "kept");
    for (const char* gone : {"AFG_AUTOMATIC", "afolder4", "DEFAULT_PARKING_PERCENTAGR"})
        EXPECT_EQ(valueIn(g_parametersPath, gone), "<missing>") << gone;

    const std::string log = logText();
    EXPECT_NE(log.find("This is a version update from 9.9.1 -> 10.4.3\r\n"), std::string::npos);
    // The three lines are searched for as one text, so they must follow one another in this order
    // with nothing between them.
    EXPECT_NE(log.find("Parameter AFG_AUTOMATIC removed\r\nParameter afolder4 removed\r\n"
                       "Parameter DEFAULT_PARKING_PERCENTAGR removed\r\n"),
              std::string::npos);
    // Obsolete keys that the file did not contain must not be reported as removed.
    EXPECT_EQ(countOf(log, " removed\r\n"), 3);
    EXPECT_NE(log.find("Changed the old default Max Live value 300 into the new default value of -1\r\n"),
              std::string::npos);
}

TEST_F(ParametersFile, SameOrNewerVersionIsNotMigrated)
{
    struct Row {
        const char* name;
        const char* stored;
        bool rewritten;
    };
    // An equal version must not cause any write. A newer one, 10.5.0, is only lowered to 10.4.3;
    // in both rows the 300 and AIG_VERSION stay, since no migration step runs.
    const Row rows[] = {
        {"same version", "10.4.3", false},
        {"newer version gets the older number", "10.5.0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetAllSettings();
        writeFile(g_parametersPath, parametersFile(element("PROGRAM_VERSION", row.stored) + element("MAX_LIVE", "300") +
                                                   element("AIG_VERSION", "1")));
        gf_readParameters(gf_parameterLists());
        // Taken after the read, because the read itself appends the missing settings. A difference
        // from here on can come only from the migration.
        const std::string afterRead = readFile(g_parametersPath);
        lf_migrateParameters();
        if (!row.rewritten) {
            EXPECT_EQ(readFile(g_parametersPath), afterRead);
        }
        EXPECT_EQ(valueIn(g_parametersPath, "PROGRAM_VERSION"), "10.4.3");
        EXPECT_EQ(MAX_LIVE.current, 300);
        EXPECT_EQ(valueIn(g_parametersPath, "AIG_VERSION"), "1");
    }
    EXPECT_EQ(logText().find("version update"), std::string::npos);
}

TEST_F(ParametersFile, ConcurrentSavesLoseNoChange)
{
    // Completes the file first, so that both threads change existing elements in it.
    gf_readParameters(gf_parameterLists());
    // A compile-time constant, so the lambdas can use it without capturing it.
    constexpr int rounds = 30;
    // Each save reads the file, changes one element and writes the whole file back. If two such
    // cycles could overlap, the later write would put back the other thread's old value; with one
    // at a time, both last values survive.
    std::thread gui([] {
        for (int i = 1; i <= rounds; ++i) {
            MAX_LIVE.current = i;
            MAX_LIVE.save();
        }
    });
    std::thread startUp([] {
        for (int i = 1; i <= rounds; ++i)
            DESTINATION.set("D" + std::to_string(i));
    });
    gui.join();
    startUp.join();
    EXPECT_EQ(valueIn(g_parametersPath, "MAX_LIVE"), std::to_string(rounds));
    EXPECT_EQ(valueIn(g_parametersPath, "DESTINATION"), "D" + std::to_string(rounds));
}

TEST_F(ParametersFile, LaterSaveOfOneSettingWritesTheValueInForce)
{
    gf_readParameters(gf_parameterLists());
    // Static, because the lambda given to the writer hook and the one run by the thread capture
    // nothing and still have to reach these two.
    static std::thread laterSave;
    static bool firstCycle;
    // Set here and not only at the definition, because a static keeps its value when the test is
    // repeated in the same process.
    firstCycle = true;
    // Traced through: the first save carries 1; while it is being written, the thread sets 2 and
    // asks for its own save, then the value becomes 3. The second save has to take the value when
    // its turn comes, so it writes 3 and not the 2 in force when it was called.
    lf_setParametersWriter([](const pugi::xml_document& document, const std::filesystem::path& path) {
        // The flag is cleared before the thread starts, so the second save passes straight through
        // and starts no further thread.
        if (firstCycle) {
            firstCycle = false;
            // While this cycle holds the file, another thread changes the setting and saves it ...
            laterSave = std::thread([] {
                MAX_LIVE.current = 2;
                MAX_LIVE.save();
            });
            // Gives the thread time to set 2 and reach its save. Without the pause, its assignment
            // could come after the 3 and the test would end with 2.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // ... and the value changes again before that save gets the file.
            MAX_LIVE.current = 3;
        }
        return document.save_file(path.c_str());
    });
    MAX_LIVE.current = 1;
    MAX_LIVE.save();
    // The writer runs inside the save above, so the thread has been started by now and can be
    // joined.
    laterSave.join();
    EXPECT_EQ(valueIn(g_parametersPath, "MAX_LIVE"), "3");
    EXPECT_NE(logText().find("MAX_LIVE=3\r\n"), std::string::npos);
}

TEST_F(ParametersFile, DataFolderKeepsEveryCharacterOfTheUserName)
{
    // The user name mixes letters from outside ASCII, so a detour through a narrow text encoding
    // that lacks one of them would lead to another folder.
    const std::filesystem::path roaming = m_dir.path() / std::filesystem::path(u8"J\u00fcrgen \u0141\u00f3d\u017a") / "AppData";
    // Points the paths set by the fixture at a new place; the folder itself is created two lines
    // further on.
    ASSERT_TRUE(gf_initDataFolder(roaming));
    EXPECT_EQ(g_parametersPath, roaming / "Corvane" / "parameters.xml");
    std::filesystem::create_directories(g_dataFolder);
    gf_initParameters();
    EXPECT_TRUE(std::filesystem::exists(roaming / "Corvane" / "parameters.xml"));
    BLOCK_CALLSIGN.set("SAS9");
    EXPECT_EQ(valueIn(roaming / "Corvane" / "parameters.xml", "BLOCK_CALLSIGN"), "SAS9");
    // An empty path stands for a folder that was not found. The check after it shows that the
    // earlier paths stay in force.
    EXPECT_FALSE(gf_initDataFolder({}));  // not found: nothing set, the caller reports it
    EXPECT_EQ(g_parametersPath, roaming / "Corvane" / "parameters.xml");
}

TEST_F(ParametersFile, MangledFilesNeverLeaveAValueOutOfRangeOrLoseTheOriginal)
{
    gf_readParameters(gf_parameterLists());
    std::string valid = readFile(g_parametersPath);
    // The quotes make the search match a whole value. Each of the three must occur in the default
    // file, since replace throws when find returned npos. The new number lies below every 32-bit
    // value, so the range check has real work in rounds that keep these parts.
    for (const char* extreme : {"\"40\"", "\"-1\"", "\"18000\""})
        valid.replace(valid.find(extreme), std::string(extreme).size(), "\"-99999999999\"");
    std::mt19937 generator(7);  // fixed: the same inputs every run
    std::filesystem::path backup = g_parametersPath;
    backup += ".bad";
    for (int round = 0; round < 40; ++round) {
        // Cuts at a random place, from nothing at all up to the whole text; the + 1 makes the full
        // length possible.
        std::string input = valid.substr(0, generator() % (valid.size() + 1));
        // round % 4 gives 0 to 3 changed bytes, so every fourth round tests a cut alone.
        for (int flips = 0; flips < round % 4 && !input.empty(); ++flips)
            input[generator() % input.size()] = static_cast<char>(generator());
        SCOPED_TRACE("round " + std::to_string(round) + ": " + input.substr(0, 80));
        // A backup from an earlier round must not satisfy the check at the end of this one.
        std::filesystem::remove(backup);
        writeFile(g_parametersPath, input);
        pugi::xml_document original;
        // The parser itself decides beforehand whether the input is well-formed, and so whether a
        // backup is due.
        const bool loadable = static_cast<bool>(original.load_string(input.c_str()));

        gf_readParameters(gf_parameterLists());

        // Must hold whatever the input was, because other code may use these numbers without
        // checking them again.
        for (const IntParameter* p : gf_parameterLists().ints)
            EXPECT_TRUE(p->current >= p->minimum && p->current <= p->maximum) << p->name;
        for (const IntParameter* p : gf_parameterLists().intEdits)
            EXPECT_TRUE(p->current >= p->minimum && p->current <= p->maximum) << p->name;
        pugi::xml_document written;
        EXPECT_TRUE(written.load_file(g_parametersPath.c_str()));
        // An empty file does not parse either, but there is no content in it to keep, so no backup
        // is asked for.
        if (!loadable && !input.empty()) {
            EXPECT_EQ(readFile(backup), input);
        }
    }
}

// The elements of the root that carry the key, in file order.
std::vector<std::string> rootValuesOf(const std::filesystem::path& path, const std::string& key)
{
    // Unlike valueIn this collects every match, so a test can tell one element from several.
    std::vector<std::string> values;
    for (const Element& e : elementsOf(path))
        if (e.name == key) values.push_back(e.value);
    return values;
}

// Replaces only the first occurrence. If the text to replace is absent, the test fails and the
// input comes back unchanged, so a row cannot silently test the wrong file.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string repeated(const std::string& part, int count)
{
    std::string text;
    // Sized in advance, because one row repeats its element 100000 times.
    text.reserve(part.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

// The nesting of a file an editor or another tool may leave: `depth` elements, one inside the
// other, written without line breaks, around `inner`.
std::string nested(int depth, const std::string& inner)
{
    // A depth of 2 around x gives <g><g>x</g></g>.
    return repeated("<g>", depth) + inner + repeated("</g>", depth);
}

// Files that are valid XML but odd: each is read at a start, saved once on its own and read at a
// second start; the file must come back near its own size, the same size at every later save,
// with every kept setting once as an element of the root.
TEST_F(ParametersFile, OddButValidFilesAreRewrittenBoundedAndKeepTheirSettingsOnce)
{
    // Every kept setting with its default, as the program writes it into a new file.
    gf_initParameters();
    const std::string fresh = readFile(g_parametersPath);
    const std::uintmax_t freshSize = std::filesystem::file_size(g_parametersPath);
    // 13 is the length of "<parameters>" plus its line break, so `defaults` starts with the first
    // element and ends before the closing tag.
    const size_t open = fresh.find("<parameters>\n") + 13;
    const std::string defaults = fresh.substr(open, fresh.rfind("</parameters>") - open);
    // 50 differs from the default of -1, so a row can show that its settings were really read.
    const std::string maxLive50 = replaced(defaults, "name=\"MAX_LIVE\" value=\"-1\"", "name=\"MAX_LIVE\" value=\"50\"");
    const std::string declaration = "<?xml version=\"1.0\"?>\n";

    struct Row {
        const char* name;
        std::string text;
        int32_t maxLive;                 // read at the second start
        std::vector<std::string> logs;   // the root's LOG elements after the saves
        std::string kept;                // a text the saves must not lose; empty: none
    };
    // Only elements directly below the root are settings. MAX_LIVE stays -1 when its 50 is buried
    // in the nesting, and is 50 when the nesting stands beside it. For duplicates the first
    // element counts, and both stay in the file.
    const Row rows[] = {
        // About the size of a file seen in use (72 kB): the settings inside ten thousand levels
        // are no settings of the file (those are the root's children); each is added once.
        {"settings inside deep nesting", declaration + "<parameters>" + nested(10000, maxLive50) + "</parameters>\n",
         -1, {"true"}, "<g>"},
        {"deep nesting beside the settings",
         declaration + "<parameters>" +
             replaced(maxLive50, "value=\"10.4.3\"", "value=\"9.9.1\"") +
             element("AFG_AUTOMATIC", "1") + nested(10000, element("afolder0", "C:/old")) + "</parameters>\n",
         50, {"true"}, "C:/old"},
        {"unknown elements and attributes",
         declaration + "<parameters edited=\"by hand\"><window x=\"3\"><pos y=\"4\"/></window>" +
             replaced(maxLive50, "<parameter name=\"MAX_LIVE\"", "<parameter note=\"mine\" name=\"MAX_LIVE\"") +
             "<parameter name=\"SOMETHING_ELSE\" value=\"kept\" extra=\"1\"/></parameters>\n",
         50, {"true"}, "note=\"mine\""},
        {"duplicate names",
         parametersFile(element("LOG", "false") + element("SOMETHING_ELSE", "first") + element("MAX_LIVE", "60") +
                        element("LOG", "true") + element("SOMETHING_ELSE", "second")),
         60, {"false", "true"}, "value=\"second\""},
        {"comments and a processing instruction",
         declaration + "<!-- mine -->\n<?editor keep?>\n<parameters>\n<!-- window -->\n" + maxLive50 +
             "<!-- end --></parameters>\n<!-- after -->\n",
         50, {"true"}, ""},
        {"text between the elements",
         declaration + "<parameters>a note\n" + replaced(maxLive50, "\n", "\nmore text\n") + "</parameters>\n",
         50, {"true"}, "a note"},
        {"huge file of other keys",
         parametersFile(maxLive50 + repeated(element("OTHER_KEY", "1234567890"), 100000)), 50, {"true"},
         "OTHER_KEY"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetAllSettings();
        writeFile(g_parametersPath, row.text);

        gf_initParameters();
        // With one tab per level, 10000 nested levels would need about 50 million tabs for the
        // opening tags and as many for the closing ones, from a file of some 70 kB. The size limit
        // below catches that.
        const std::uintmax_t first = std::filesystem::file_size(g_parametersPath);
        // The value has not changed, but the save still rewrites the file, so growth from one
        // rewrite to the next would show in its size.
        AEROWINX.save();
        const std::uintmax_t second = std::filesystem::file_size(g_parametersPath);
        // No row expects 0, so the value checked below must come from the second start.
        MAX_LIVE.current = 0;
        gf_initParameters();
        const std::uintmax_t third = std::filesystem::file_size(g_parametersPath);

        // Whitespace, the declaration and the added settings are all a rewrite may add.
        EXPECT_LE(first, 2 * row.text.size() + freshSize) << "input " << row.text.size() << " bytes";
        EXPECT_EQ(second, first);
        EXPECT_EQ(third, first);
        EXPECT_EQ(MAX_LIVE.current, row.maxLive);
        for (const std::string& key : keptKeysInOrder()) {
            // The row with duplicate names has two LOG elements on purpose; they are compared with
            // the row's own list further down.
            if (key == "LOG") continue;
            SCOPED_TRACE(key);
            EXPECT_EQ(rootValuesOf(g_parametersPath, key).size(), 1u);
        }
        EXPECT_EQ(rootValuesOf(g_parametersPath, "LOG"), row.logs);
        // One row stores 9.9.1 and goes through the version update at its first start; the others
        // hold the current number or get it added.
        EXPECT_EQ(rootValuesOf(g_parametersPath, "PROGRAM_VERSION"), std::vector<std::string>{"10.4.3"});
        // The update removes this key as a child of the root. The afolder0 buried in the nesting
        // of the same row is not one, and its "C:/old" must still be found.
        EXPECT_TRUE(rootValuesOf(g_parametersPath, "AFG_AUTOMATIC").empty());
        // The row with comments and a processing instruction names no text, so their survival is
        // not checked.
        if (!row.kept.empty()) {
            EXPECT_NE(readFile(g_parametersPath).find(row.kept), std::string::npos);
        }
    }
}

TEST(AppendParameter, ElementFormAndRefusedNodes)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("parameters");
    EXPECT_TRUE(gf_appendBoolParameter(root, "WEEK", true));
    EXPECT_TRUE(gf_appendIntParameter(root, "MAX_LIVE", -1));
    // The document itself is accepted as a parent, which places the element after the root instead
    // of inside it.
    EXPECT_TRUE(gf_appendParameter(document, "top", "a<b"));
    // An empty node handle and a text node cannot hold elements. Both are refused with false, and
    // the output below shows that neither left a trace.
    EXPECT_FALSE(gf_appendParameter(pugi::xml_node(), "x", "y"));
    EXPECT_FALSE(gf_appendParameter(root.append_child(pugi::node_pcdata), "x", "y"));
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so the text can be compared exactly. pugixml
    // writes the declaration by itself because the document has none.
    document.save(out, "", pugi::format_raw);
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\"?><parameters><parameter name=\"WEEK\" value=\"true\"/>"
                         "<parameter name=\"MAX_LIVE\" value=\"-1\"/></parameters>"
                         "<parameter name=\"top\" value=\"a&lt;b\"/>");
    // The path starts at the document, so an element with the same name deeper in the file does
    // not match.
    EXPECT_EQ(gf_parameterXPath("LOG"), "/parameters/parameter[@name='LOG']");
}

}  // namespace
