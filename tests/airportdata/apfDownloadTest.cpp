// The airport file search and reader against a real HTTP server on the loopback address, through
// the program's own downloader.
#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "apfTestSupport.h"
#include "loopbackServer.h"
#include "refdata/download.h"

namespace {

// The tests run in the folder set up by the base fixture, while the server hands out files from a
// second temporary folder, so a file found there must have come over HTTP.
class ApfDownloadTest : public ApfTest {
protected:
    void SetUp() override
    {
        ApfTest::SetUp();
        gf_setApfDownloader({});  // the program's downloader
        ASSERT_TRUE(server.start()) << server.error();
        // Request paths are appended to this base, so the trailing slash is needed: corv/ plus
        // MSFS/archive/stock/EGLL.xml is the file that a test writes below served.
        g_downloadBase = server.baseUrl() + "corv/";
        std::filesystem::create_directories("airports");
    }
    void TearDown() override
    {
        server.stop();
        ApfTest::TearDown();
    }

    // Must stay declared before server, whose initialiser reads its path. Members are destroyed in
    // reverse order, so the folder outlives the server.
    TempDir served;
    httpserver::LoopbackServer server{served.path()};
};

}  // namespace

TEST_F(ApfDownloadTest, StockFileIsFoundAndRead)
{
    writeFile(served / "corv/MSFS/archive/stock/EGLL.xml",
              gf_testApf({{"airport_name", "Heathrow"}, {"altitude", "83"}},
                         "<parkpos id=\"A1\" latitude=\"51.47\" longitude=\"-0.46\" radius=\"30\"/>"));
    const std::string path = gf_findApfPath("EGLL");
    ASSERT_EQ(path, "archive/stock/EGLL.xml");
    EXPECT_FALSE(std::filesystem::exists("EGLL.probe.xml")) << "the probe removes its download";
    ApfInfo info;
    uint64_t factors = 0;
    EXPECT_EQ(gf_readApf(path, info, factors), "");
    EXPECT_EQ(info.name, "Heathrow");
    EXPECT_EQ(g_stands.size(), 1u);
}

TEST_F(ApfDownloadTest, FailedTransfersLeaveNoFile)
{
    // The body is long enough to be broken off part way; the cut transfer must report the same
    // error as LFPG, which the server does not have at all.
    writeFile(served / "corv/MSFS/archive/stock/EHAM.xml", std::string(20000, 'x'));
    server.setBehaviour("corv/MSFS/archive/stock/EHAM.xml", httpserver::Behaviour::Cut);
    ApfInfo info;
    uint64_t factors = 0;
    EXPECT_EQ(gf_readApf("archive/stock/EHAM.xml", info, factors), "error downloading from on line");
    EXPECT_EQ(gf_readApf("archive/stock/LFPG.xml", info, factors), "error downloading from on line");
    EXPECT_FALSE(std::filesystem::exists("airports/park_airport.xml"));
    EXPECT_FALSE(gf_apfAvailable("LFPG"));
}
