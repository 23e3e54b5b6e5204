#pragma once
// A program folder of its own for every livery test: the current folder moves into a fresh
// temporary folder with output/, output/info, output/errors and input/my_regcodes, Log.txt is
// opened there, the reference data holds a small set of types, and no test downloads anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tempDir.h"

class LiveryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Everything logged so far, with "\n" line ends.
    std::string logText();
    // tests/liveries/fixtures/<name>.
    static std::filesystem::path fixture(const std::string& name);

    // The fixture cache as output/LiveriesScanned.xml.
    void installCache(const std::string& name = "LiveriesScanned.xml");
    // The "download" of AIG-regcodes yields the fixture with its registrations scrambled.
    void serveAigFixture();
    // The fixture's user code files into input/my_regcodes.
    void installUserFiles();
    // Cache read and processing, with the AIG fixture and the user files.
    void loadCatalogue();

    TempDir m_dir;

private:
    std::filesystem::path m_previousFolder;
};

// Empties every table, list and flag of the livery catalogue.
void resetLiveryState();
