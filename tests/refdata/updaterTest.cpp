/*
 * Runs the update and download functions against a local HTTP server and checks what they leave
 * behind. The fixture generates packages into one temporary folder, serves them from there and
 * points g_downloadBase at the server, while the downloads land in the separate program folder. A
 * test then changes a served file or sets a Behaviour for its path, calls the function, and looks
 * at the result, the files left, the log and the paths requested. Base address, limits and
 * settings are globals, so the fixture saves or resets them around each test.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <pugixml.hpp>

#include "core/exceptions.h"
#include "core/folders.h"
#include "core/settings.h"
#include "datagen.h"
#include "loopbackServer.h"
#include "programFolder.h"
#include "refdata/codeScramble.h"
#include "refdata/dbase.h"
#include "refdata/download.h"
#include "refdata/updater.h"

using httpserver::Behaviour;

namespace {

// A program folder and the loopback server with the generated packages; the time-outs are
// short so that a stalled server costs about a second.
class DownloadServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything can fail: TearDown also runs after a fatal failure in SetUp and
        // writes these values back.
        m_savedBase = g_downloadBase;
        m_savedLimits = g_downloadLimits;
        g_downloadLimits.connectTimeoutMs = 1000;
        g_downloadLimits.lowSpeedSeconds = 1;
        MYSIMADDON24_VERSION.current = "";
        MSFS_2020.current = true;
        generate({});
        ASSERT_TRUE(server.start()) << server.error();
        g_downloadBase = server.baseUrl();
    }
    void TearDown() override
    {
        server.stop();
        g_downloadBase = m_savedBase;
        g_downloadLimits = m_savedLimits;
        MYSIMADDON24_VERSION.current = "";
    }

public:
    // Public, like the members below, because the lambdas in the test tables reach them through a
    // DownloadServer reference, and a derived test class has no protected access that way. An
    // unset programVersion becomes the running one, so generate({}) serves no newer program.
    void generate(const datagen::PackageOptions& options)
    {
        datagen::PackageOptions withDefaults = options;
        if (withDefaults.programVersion == Version{}) withDefaults.programVersion = g_programVersion;
        datagen::writeServerFolder(datagen::loadSource(datagen::defaultSourceFolder()), root.path(), withDefaults);
    }
    void replacePackage(const std::string& path, const std::vector<datagen::ZipItem>& items)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(datagen::writeZip(root / path, items));
    }
    // Paths are compared whole and have no leading slash. The server collects them over the entire
    // test, so an earlier request counts as well.
    bool requested(const std::string& path) const
    {
        const std::vector<std::string> paths = server.requestedPaths();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
    // Each entry is "path=content", so a single comparison covers names and contents. The order is
    // the sorted one of ProgramFolder::files().
    std::vector<std::string> simaddonFiles() const
    {
        std::vector<std::string> files;
        for (const std::string& file : folder.files())
            if (file.starts_with("airports/")) files.push_back(file + "=" + readFile(folder.path() / file));
        return files;
    }

    ProgramFolder folder;
    TempDir root;
    // Declared after root because it is built from root's path; it is therefore also destroyed
    // before that folder goes.
    httpserver::LoopbackServer server{root.path()};

private:
    std::string m_savedBase;
    DownloadLimits m_savedLimits;
};

const std::vector<std::string> c_noFiles;

}  // namespace

// Finding and unpacking a newer version ends in an exception, not in a return value: the message
// tells the user to leave and run the installer. FAIL() is reached only when nothing was thrown.
TEST_F(DownloadServer, NewerProgramVersionIsInstalled)
{
    generate({.programVersion = {10, 5, 0}, .installer = true});
    const std::string installer = (folder.path() / "install_new_version.exe").string();
    try {
        gf_checkNewProgramVersion();
        FAIL() << "no exception";
    } catch (const qel::UserErrorException& error) {
        // Code 99: the bare message, naming the file actually written.
        EXPECT_EQ(std::string(error.what()),
                  "New version 10.5.0 available. Exit here, and run as administrator:   \"" + installer + "\"");
    }
    EXPECT_EQ(readFile(installer), "placeholder installer of Corvane 10.5.0, not a program\n");
    // The version file and the downloaded zip must both be gone, so the unpacked installer is the
    // only file left.
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"install_new_version.exe"}));
    EXPECT_NE(folder.logText().find("setup_Corvane_v10.5.0.zip extracted to install_new_version.exe"), std::string::npos);
}

TEST_F(DownloadServer, ProgramUpdateFailuresGoOn)
{
    struct Row { const char* name; Version remote; std::function<void(DownloadServer&)> prepare; std::vector<std::string> texts; };
    const std::string failed = "download/extract of the new version failed? Try manually via quorral website";
    // Each row serves the version in remote, then applies prepare if there is one. "installer
    // missing" needs none, since generate is called without the installer option and the newer
    // version has no package behind it.
    const Row rows[] = {
        {"same version", g_programVersion, nullptr, {}},
        {"version file 404", {10, 5, 0},
         [](DownloadServer& t) { t.server.setBehaviour("release/version.json", Behaviour::NotFound); },
         {"===> downloading \"" + g_downloadBase + "release/version.json\" failed", "===> Program Version file not found?"}},
        {"installer missing", {10, 5, 0}, nullptr,
         {"Downloading program installer file version 10.5.0 failed", failed}},
        {"installer cut", {10, 5, 0},
         [](DownloadServer& t) {
             // The package has to exist before its transfer can be cut; otherwise this row would
             // only repeat the missing installer.
             t.generate({.programVersion = {10, 5, 0}, .installer = true});
             t.server.setBehaviour("release/setup_Corvane_v10.5.0.zip", Behaviour::Cut);
         },
         {"Downloading program installer file version 10.5.0 failed", failed}},
        {"two programs in the package", {10, 5, 0},
         [](DownloadServer& t) {
             // Both entries are programs, so neither is chosen. The older installer written next
             // must disappear too, because the loop expects an empty program folder after every
             // row.
             t.replacePackage("release/setup_Corvane_v10.5.0.zip", {{"a.exe", "a"}, {"b.exe", "b"}});
             writeFile(g_installNewVersionPath, "installer of an earlier version");  // never offered as this one
         },
         {"holds 2 .exe entries, expected one", failed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearBehaviours();
        // Removes setup packages written by earlier rows, which generate alone would not do for a
        // row without an installer. It must come before generate, and prepare after it, as prepare
        // changes what was generated.
        std::filesystem::remove_all(root.path() / "release");
        generate({.programVersion = row.remote});
        if (row.prepare) row.prepare(*this);
        EXPECT_NO_THROW(gf_checkNewProgramVersion());
        EXPECT_EQ(folder.files(), c_noFiles);  // no version.json, package or partial file left
        const std::string log = folder.logText();
        for (const std::string& text : row.texts) EXPECT_NE(log.find(text), std::string::npos) << text;
        // Only the row with the same version has no texts: equal versions must not lead to a
        // request for a package.
        if (row.texts.empty()) EXPECT_FALSE(requested("release/setup_Corvane_v10.4.3.zip"));
    }
}

// Goes through the life of the airport package in order: first install, nothing to do, folder
// deleted, newer version. Each stage starts from the files and the stored version that the stage
// before left.
TEST_F(DownloadServer, AirportPackageInstallAndUpToDate)
{
    EXPECT_TRUE(gf_mySimaddon2024Missing());
    EXPECT_TRUE(gf_updateMySimaddon());
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "1.0.0");
    const std::vector<std::string> installed = simaddonFiles();
    EXPECT_EQ(installed, (std::vector<std::string>{
                             "airports/my_simaddon2024/EDDF.txt=archive/simaddon/EDDF.xml\r\n",
                             "airports/my_simaddon2024/EGLL.txt=archive/simaddon/EGLL.xml\r\n",
                             "airports/my_simaddon2024/EHAM.txt=archive/simaddon/EHAM.xml\r\n",
                             "airports/my_simaddon2024/KJFK.txt=archive/simaddon/KJFK.xml\r\n",
                             "airports/my_simaddon2024/LFPG.txt=archive/simaddon/LFPG.xml\r\n"}));
    EXPECT_EQ(folder.files().size(), installed.size());  // the package itself is gone
    const std::string log = folder.logText();
    EXPECT_NE(log.find("my_simaddon2024.zip extracted 5 files"), std::string::npos);
    EXPECT_NE(log.find("MySimadon2024 has been updated to version 1.0.0"), std::string::npos);

    // Current version and folder present: nothing is fetched.
    EXPECT_FALSE(gf_updateMySimaddon());
    const std::vector<std::string> paths = server.requestedPaths();
    // Still one request after two calls, so the second call returned false without fetching the
    // package again.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "mysimaddon24/my_simaddon2024.zip"), 1);
    // The folder removed by the user: fetched again although the version is current.
    std::filesystem::remove_all(g_simaddon2024Folder);
    EXPECT_TRUE(gf_mySimaddon2024Missing());
    EXPECT_TRUE(gf_updateMySimaddon());
    EXPECT_EQ(simaddonFiles(), installed);

    // A newer version replaces the files: stale ones go.
    writeFile(g_simaddon2024Folder / "OLD1.txt", "stale");
    generate({.mySimaddonVersion = {1, 1, 0}});
    EXPECT_TRUE(gf_updateMySimaddon());
    // Equality with the list from the first install also proves that OLD1.txt is gone. Only the
    // stored version differs, 1.1.0 in place of 1.0.0.
    EXPECT_EQ(simaddonFiles(), installed);
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "1.1.0");
}

// Version 1.0.0 is installed first and 1.1.0 is then offered, so every row has a reason to update
// and fails on the way. Afterwards the stored version must still be 1.0.0; had it moved on, a
// later call would take the old files for current ones.
TEST_F(DownloadServer, AirportPackageFailuresKeepTheOldData)
{
    ASSERT_TRUE(gf_updateMySimaddon());
    const std::vector<std::string> before = folder.files();
    generate({.mySimaddonVersion = {1, 1, 0}});
    struct Row { const char* name; std::function<void(DownloadServer&)> prepare; };
    const Row rows[] = {
        {"missing version file", [](DownloadServer& t) { t.server.setBehaviour("mysimaddon24/version.json", Behaviour::NotFound); }},
        {"package 404", [](DownloadServer& t) { t.server.setBehaviour("mysimaddon24/my_simaddon2024.zip", Behaviour::NotFound); }},
        {"stalled server", [](DownloadServer& t) { t.server.setBehaviour("mysimaddon24/my_simaddon2024.zip", Behaviour::Stall); }},
        {"truncated transfer", [](DownloadServer& t) { t.server.setBehaviour("mysimaddon24/my_simaddon2024.zip", Behaviour::Cut); }},
        {"no zip", [](DownloadServer& t) { writeFile(t.root / "mysimaddon24/my_simaddon2024.zip", "not a zip"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clearBehaviours();
        // Builds a good set again before prepare spoils one part of it, so no row depends on the
        // one before.
        generate({.mySimaddonVersion = {1, 1, 0}});
        row.prepare(*this);
        EXPECT_FALSE(gf_updateMySimaddon());
        // Compares names only, which shows that no installed file went missing and no partial
        // download or unpacked leftover was added.
        EXPECT_EQ(folder.files(), before);
        EXPECT_EQ(MYSIMADDON24_VERSION.get(), "1.0.0");
    }
    EXPECT_NE(folder.logText().find("===> No mysimaddon version info found at the CORV server?"), std::string::npos);
}

// Of the seven entries only sub/EHAM.xml is written: its folder is dropped and the ending becomes
// .txt, giving airports/my_simaddon2024/EHAM.txt. The update still counts as done, with one file
// extracted. Taken literally from the target folder, ../../evil.txt would land in the program
// folder and sub/../../EGLC.txt in airports.
TEST_F(DownloadServer, PathEscapingEntriesWriteNothingOutside)
{
    replacePackage("mysimaddon24/my_simaddon2024.zip",
                   {{"../../evil.txt", "x"}, {"/tmp/EGKK.txt", "x"}, {"sub/../../EGLC.txt", "x"}, {"..\\LOWW.txt", "x"},
                    {"sub/", ""}, {"sub/EHAM.xml", "archive/simaddon/EHAM.xml\n"}, {"read me.txt", "x"}});
    EXPECT_TRUE(gf_updateMySimaddon());
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"airports/my_simaddon2024/EHAM.txt"}));
    // Looks in the program folder and one level above it. The exact file list checked before
    // covers everything below the program folder, but not its parent.
    for (const char* name : {"evil.txt", "EGLC.txt", "LOWW.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / name));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / name));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/EGKK.txt"));
    EXPECT_NE(folder.logText().find("my_simaddon2024.zip extracted 1 files"), std::string::npos);
}

TEST_F(DownloadServer, DataBaseReadFromTheServer)
{
    EXPECT_TRUE(gf_readDbase());
    EXPECT_EQ(gf_typeOfReg("PHBXA"), "B738");
    EXPECT_EQ(gf_typeCategory("A388"), 3);
    EXPECT_EQ(folder.files(), c_noFiles);  // dbase.zip and input/temp2.xml removed

    // Empties the tables filled by the first read, so the second starts without data. A database
    // that cannot be fetched is an exception here, not a false result.
    gf_clearDbase();
    server.setBehaviour("dbase/dbase.zip", Behaviour::NotFound);
    try {
        gf_readDbase();
        FAIL() << "no exception";
    } catch (const qel::SysErrorException& error) {
        EXPECT_EQ(std::string(error.what()), "sys error 23: data base could not be read from on-line?");
    }
    EXPECT_EQ(folder.files(), c_noFiles);
}

TEST_F(DownloadServer, DataPackages)
{
    const std::filesystem::path target = "input/temp.xml";
    // An empty text means that the call must fail and leave no target file; a null warning means
    // that no log line is checked.
    struct Row { const char* name; std::function<void(DownloadServer&)> prepare; std::optional<std::string> text; const char* warning; };
    const Row rows[] = {
        {"404", [](DownloadServer& t) { t.server.setBehaviour("dbase/dbase.zip", Behaviour::NotFound); }, std::nullopt,
         "===> downloading dbase failed?"},
        {"truncated", [](DownloadServer& t) { t.server.setBehaviour("dbase/dbase.zip", Behaviour::Cut); }, std::nullopt,
         "===> downloading dbase failed?"},
        {"no zip", [](DownloadServer& t) { writeFile(t.root / "dbase/dbase.zip", "not a zip"); }, std::nullopt,
         "===> unzipping dbase failed?"},
        {"no xml entry", [](DownloadServer& t) { t.replacePackage("dbase/dbase.zip", {{"readme.txt", "r"}}); }, std::nullopt,
         "holds no .xml entry"},
        // The first .xml entry is the data, not the last entry of the package.
        {"first xml entry", [](DownloadServer& t) {
             t.replacePackage("dbase/dbase.zip", {{"d/", ""}, {"readme.txt", "r"}, {"d/one.xml", "<one/>"}, {"two.XML", "<two/>"}});
         }, "<one/>", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A Behaviour stays set on the server and a replaced zip stays on disk, so both are reset
        // before each row.
        server.clearBehaviours();
        generate({});
        row.prepare(*this);
        // Old content is planted in every row, so a failed download has to remove it and a good
        // one has to replace it.
        writeFile(target, "<stale/>");
        EXPECT_EQ(gf_downloadDbase(target), row.text.has_value());
        if (row.text) EXPECT_EQ(readFile(target), *row.text);
        else EXPECT_FALSE(std::filesystem::exists(target));  // stale data is never read as fresh
        EXPECT_FALSE(std::filesystem::exists("dbase.zip"));
        if (row.warning) EXPECT_NE(folder.logText().find(row.warning), std::string::npos);
    }

    server.clearBehaviours();
    generate({});
    // Uses the same target, which still holds <one/> from the last row; the document loaded below
    // must therefore come from this download.
    ASSERT_TRUE(gf_downloadAigRegcodes(target));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(target.c_str()));
    const pugi::xml_node first = document.child("AIG-regcodes").child("livery");
    EXPECT_STREQ(first.attribute("title").value(), "AIG Boeing 737-800 KLM Royal Dutch Airlines");
    // Only the first six characters of the attribute are decrypted, as many as "PH-BXA" has.
    EXPECT_EQ(gf_decryptRegcode(std::string(first.attribute("reg").value()).substr(0, 6)), "PH-BXA");
    EXPECT_FALSE(std::filesystem::exists("AIG-regcodes.zip"));
}

// All transfers share one curl handle, so an option left over from one of them would show in the
// next. kept.zip starts as "old" and must keep that content through every failure until the first
// transfer that succeeds.
TEST_F(DownloadServer, TransferBounds)
{
    CurlHandle curl;
    writeFile("kept.zip", "old");
    // A failed transfer leaves the old file as it was and no partial file.
    server.setBehaviour("dbase/dbase.zip", Behaviour::Stall);
    EXPECT_FALSE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    EXPECT_EQ(readFile("kept.zip"), "old");
    // A redirect is not followed, and its answer is no file.
    server.setBehaviour("dbase/dbase.zip", Behaviour::Redirect);
    writeFile(root / "moved/dbase/dbase.zip", "moved here");
    EXPECT_FALSE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    EXPECT_EQ(readFile("kept.zip"), "old");
    EXPECT_NE(folder.logText().find("dbase.zip failed: HTTP status 302"), std::string::npos);
    server.clearBehaviours();
    // The cap is set below the size of dbase.zip. This first try has the length announced by the
    // server; the second, below, does not, and its log line names the limit of 100 bytes.
    g_downloadLimits.maxBytes = 100;
    EXPECT_FALSE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    EXPECT_EQ(readFile("kept.zip"), "old");
    EXPECT_NE(folder.logText().find("===> download of " + g_downloadBase + "dbase/dbase.zip failed"), std::string::npos);
    // Without a length announced, the write function enforces the cap.
    server.setBehaviour("dbase/dbase.zip", Behaviour::Unsized);
    EXPECT_FALSE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    EXPECT_EQ(readFile("kept.zip"), "old");
    EXPECT_NE(folder.logText().find("dbase.zip failed: larger than 100 bytes"), std::string::npos);
    // 1 << 20 is 1,048,576 bytes, enough for the package, so the same request now passes and
    // replaces the old content.
    g_downloadLimits.maxBytes = 1 << 20;
    EXPECT_TRUE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    EXPECT_EQ(readFile("kept.zip"), readFile(root / "dbase/dbase.zip"));
    // After four failed transfers and one good one no partial file may remain under another name.
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"kept.zip"}));

    // Nothing listens: the connection is refused at once.
    EXPECT_FALSE(gf_downloadFile(curl, "http://127.0.0.1:1/x", "x.bin", true));
    // Plain http to a host other than the local machine; the URL table in the last test lists the
    // same address as not allowed.
    EXPECT_FALSE(gf_downloadFile(curl, "http://example.com/x", "x.bin", true));
    EXPECT_FALSE(std::filesystem::exists("x.bin"));

    // Both forms of a version file.
    EXPECT_EQ(gf_fetchVersion(curl, g_downloadBase + "release/version.json"), g_programVersion);  // JSON
    EXPECT_EQ(gf_fetchVersion(curl, g_downloadBase + "mysimaddon24/version.json"), (Version{1, 0, 0}));  // text
    EXPECT_FALSE(std::filesystem::exists("version.json"));

    // The server joins the threads of finished connections as new ones arrive.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    // Without joining, twenty more downloads would leave at least twenty threads. The bound is not
    // zero because the latest connections may still wait for the next arrival.
    EXPECT_LT(server.connectionThreads(), 5u);

    // The handle keeps no option of a finished download (its URL, its write target on the stack).
    EXPECT_TRUE(gf_downloadFile(curl, g_downloadBase + "dbase/dbase.zip", "kept.zip", true));
    // Counted just before the bare perform, which must fail for want of a URL. An unchanged count
    // shows that it did not repeat the last download.
    const size_t requests = server.requestedPaths().size();
    EXPECT_NE(curl_easy_perform(curl.get()), CURLE_OK);
    EXPECT_EQ(server.requestedPaths().size(), requests);
}

// Has no fixture, so it saves and restores g_downloadBase itself.
TEST(Download, UrlsAndBase)
{
    struct Row { const char* url; bool allowed; };
    const Row rows[] = {
        {"https://download.corvane.app/corv/dbase/dbase.zip", true},
        {"HTTPS://host/x", true},
        {"http://127.0.0.1:8642/dbase/dbase.zip", true},
        {"http://localhost/x", true},
        {"http://[::1]:80/x", true},
        {"http://example.com/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://127.0.0.1@example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(gf_downloadUrlAllowed(row.url), row.allowed);
    }

    const std::string saved = g_downloadBase;
    // Given without a final slash; gf_initDownloadBase adds it, as paths are appended directly to
    // the base.
    setenv("CORVANE_DOWNLOAD_BASE", "http://127.0.0.1:8642", 1);
    gf_initDownloadBase();
    EXPECT_EQ(g_downloadBase, "http://127.0.0.1:8642/");
    MSFS_2020.current = true;
    EXPECT_EQ(gf_downloadBaseUrl(false), "http://127.0.0.1:8642/MSFS/");
    // With the setting off, the argument decides: false gives MSFS2024/, true still gives MSFS/.
    // With it on, false gives MSFS/ as well.
    MSFS_2020.current = false;
    EXPECT_EQ(gf_downloadBaseUrl(false), "http://127.0.0.1:8642/MSFS2024/");
    EXPECT_EQ(gf_downloadBaseUrl(true), "http://127.0.0.1:8642/MSFS/");
    MSFS_2020.current = true;
    // The variable has to go before the second init, which then falls back to the built-in base.
    unsetenv("CORVANE_DOWNLOAD_BASE");
    gf_initDownloadBase();
    EXPECT_EQ(g_downloadBase, g_makerDownloadBase);
    g_downloadBase = saved;
}
