// The readers' receive loop, lamps, errors and stop, over real loopback sockets.
#include "realtraffic/udpReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <thread>

#include "core/mainWindow.h"
#include "core/runState.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/weatherReader.h"
#include "rtTestSupport.h"

using namespace std::chrono_literals;

namespace {

std::size_t entriesIn(const char* folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

uint16_t startAndWait(UdpReader& reader, uint16_t port) {
    EXPECT_TRUE(gf_startReader(reader, port));
    EXPECT_TRUE(rttest::waitFor([&] { return reader.running.load(); }));
    return reader.boundPort;
}

// Sends a datagram and waits until the reader has taken in `count` datagrams in all.
void sendAndWait(rttest::UdpSender& sender, UdpReader& reader, uint16_t port, const std::string& text,
                 uint32_t count) {
    sender.send(port, text);
    EXPECT_TRUE(rttest::waitFor([&] { return reader.datagramCount.load() >= count; })) << text.substr(0, 40);
}

class UdpReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_rtLocal = true;
        g_readerError = false;
        gf_resetReaders();
        g_trafficReader.datagramCount = 0;
    }
    void TearDown() override { gf_stopReaders(); }

    rttest::LogCapture log;
    rttest::UdpSender sender;
};

int s_invalidations = 0;
void lf_countInvalidation(const platform::Rect&) { ++s_invalidations; }

}  // namespace

TEST_F(UdpReaderTest, BufferLimitAndNulByte) {
    uint16_t port = startAndWait(g_trafficReader, 0);
    const uint32_t processed = g_trafficReader.processedCount;
    sendAndWait(sender, g_trafficReader, port, std::string(16383, 'x'), 1);
    // The count rises before the processing: wait for the processing itself.
    EXPECT_TRUE(rttest::waitFor([&] { return g_trafficReader.processedCount == processed + 1; }));

    sender.send(port, std::string(16384, 'y'));  // fills the whole buffer: dropped
    sendAndWait(sender, g_trafficReader, port, "after", 2);
    EXPECT_EQ(g_trafficReader.datagramCount, 2u);
    EXPECT_NE(log.newText().find("buffer overrun: 16384 bytes"), std::string::npos);

    uint16_t weatherPort = startAndWait(g_weatherReader, 0);
    const uint32_t weatherProcessed = g_weatherReader.processedCount;
    sendAndWait(sender, g_weatherReader, weatherPort, std::string(R"({"QNH":1020})") + '\0' + "not JSON", 1);
    ASSERT_TRUE(rttest::waitFor([&] { return g_weatherReader.processedCount.load() == weatherProcessed + 1; }));
    EXPECT_EQ(g_qnhHpa, 1020);
    EXPECT_EQ(g_weatherReader.datagramCount, 1u);
}

TEST_F(UdpReaderTest, RepeatsDroppedOnlyWhenRealTrafficRunsElsewhere) {
    g_rtLocal = false;  // binds to any address; loopback reaches it
    g_weatherReader.lastDatagram.clear();
    const uint32_t processed = g_weatherReader.processedCount;
    uint16_t port = startAndWait(g_weatherReader, 0);
    for (const char* text : {R"({"QNH":1021})", R"({"QNH":1021})", R"({"QNH":1022})", R"({"QNH":1021})"})
        sendAndWait(sender, g_weatherReader, port, text, g_weatherReader.datagramCount + 1);
    EXPECT_EQ(g_weatherReader.datagramCount, 4u);
    // The second is a repeat.
    EXPECT_TRUE(rttest::waitFor([&] { return g_weatherReader.processedCount == processed + 3; }));
    std::this_thread::sleep_for(20ms);  // a repeat processed by mistake would show by now
    EXPECT_EQ(g_weatherReader.processedCount, processed + 3);
    gf_stopReaders();

    g_rtLocal = true;
    port = startAndWait(g_weatherReader, 0);
    for (int i = 0; i < 2; ++i)
        sendAndWait(sender, g_weatherReader, port, R"({"QNH":1021})", g_weatherReader.datagramCount + 1);
    ASSERT_TRUE(rttest::waitFor([&] { return g_weatherReader.processedCount == processed + 5; }));
}

TEST_F(UdpReaderTest, PortTakenEndsTheReaderWithCode32) {
    platform::Socket holder;
    ASSERT_EQ(platform::openUdpSocket(holder), 0);
    ASSERT_EQ(platform::bindIpv4(holder, platform::g_loopbackAddress, 0), 0);
    ASSERT_TRUE(gf_startTrafficReader(platform::localPort(holder)));
    ASSERT_TRUE(rttest::waitFor([] { return g_readerError.load(); }));
    gf_stopReaders();
    EXPECT_EQ(gf_displayText(MainWindow::statusText),
              "The TrafficReader  has stopped with an error: sys error 32: bind to stream socket failed with "
              "error: 10048 Address already in use");
    EXPECT_NE(log.newText().find("Traffic Reader disconnected"), std::string::npos);
    EXPECT_EQ(g_activeThreads, 0);
}

TEST_F(UdpReaderTest, LampsFollowTheCounts) {
    MainWindow::rtLampOn = true;
    gf_setInvalidateHook(lf_countInvalidation);
    uint16_t port = startAndWait(g_trafficReader, 0);
    EXPECT_EQ(MainWindow::trafficLamp, 1);
    gf_updateReaderLamps();
    gf_updateReaderLamps();
    EXPECT_EQ(MainWindow::trafficLamp, 2);
    sendAndWait(sender, g_trafficReader, port, "one", 1);
    gf_updateReaderLamps();
    EXPECT_EQ(MainWindow::trafficLamp, 1);
    sendAndWait(sender, g_trafficReader, port, "two", 2);
    s_invalidations = 0;
    gf_updateReaderLamps();
    EXPECT_EQ(MainWindow::trafficLamp, 1);
    EXPECT_EQ(s_invalidations, 0);  // no repaint for an unchanged lamp
    gf_stopReaders();
    EXPECT_EQ(MainWindow::trafficLamp, 3);
    gf_setInvalidateHook(nullptr);
    MainWindow::rtLampOn = false;
}

// A socket that goes bad under the reader (here its descriptor becomes a file) ends the reader
// through the error path instead of a receive loop that spins.
TEST_F(UdpReaderTest, FatalReceiveErrorEndsTheReader) {
    startAndWait(g_trafficReader, 0);
    int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_GE(::dup2(file, g_trafficReader.readerSocket.fd()), 0);
    ::close(file);
    g_trafficReader.wake.raise();  // a wake without a stop: the loop waits again, now on the file
    ASSERT_TRUE(rttest::waitFor([] { return g_readerError.load(); }));
    gf_stopReaders();
    EXPECT_NE(gf_displayText(MainWindow::statusText).find("sys error 33: receive failed with error: 10038"),
              std::string::npos);
    EXPECT_NE(log.newText().find("Traffic Reader disconnected"), std::string::npos);
}

// Both readers and the link's accept stop within a second, every time, and leave neither a thread
// nor a descriptor behind; the readers bind the same ports again on every round.
TEST_F(UdpReaderTest, StopWakesJoinsAndFreesEverything50Times) {
    std::size_t fdsBefore = entriesIn("/proc/self/fd");
    std::size_t threadsBefore = entriesIn("/proc/self/task");
    uint16_t trafficPort = 0, weatherPort = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        weatherPort = startAndWait(g_weatherReader, weatherPort);
        trafficPort = startAndWait(g_trafficReader, trafficPort);
        if (round == 0) {
            EXPECT_FALSE(gf_startReader(g_trafficReader, trafficPort));  // never two threads
        }
        gf_openRealTrafficServer("0");
        std::atomic<bool> accepted{true};
        std::thread run([&] { accepted = waitForClient(); });

        auto start = std::chrono::steady_clock::now();
        gf_stopReaders();
        gf_closeRealTrafficLink();
        run.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_FALSE(accepted);
        EXPECT_FALSE(g_trafficReader.thread.joinable());
        EXPECT_FALSE(g_weatherReader.thread.joinable());
    }
    EXPECT_EQ(entriesIn("/proc/self/fd"), fdsBefore);
    // A joined thread can stay listed for a moment after the join (the kernel wakes the join before
    // it has taken the task away), so a thread of the test before may be counted in threadsBefore
    // and the last readers in the count after: wait for the list to settle, then a thread left
    // behind by any of the rounds would still show.
    EXPECT_TRUE(rttest::waitFor([&] { return entriesIn("/proc/self/task") <= threadsBefore; }, 2s))
        << entriesIn("/proc/self/task") << " threads, " << threadsBefore << " before";
    EXPECT_EQ(g_activeThreads, 0);
}

// A second start right after the first, before the first thread has its socket, is refused and
// leaves the first thread running.
TEST_F(UdpReaderTest, SecondStartBeforeTheSocketIsBoundIsRefused) {
    ASSERT_TRUE(gf_startReader(g_weatherReader, 0));
    EXPECT_FALSE(gf_startReader(g_weatherReader, 0));
    ASSERT_TRUE(rttest::waitFor([] { return g_weatherReader.running.load(); }));
    EXPECT_EQ(log.newText().find("QNH Reader has stopped"), std::string::npos);
}

// The run thread resets the readers after losing RealTraffic while the exit thread stops them: the
// reset between the stop request and the wake must not cancel the stop.
TEST_F(UdpReaderTest, ResetDuringAStopKeepsTheStop) {
    startAndWait(g_trafficReader, 0);
    g_trafficReader.stopRequested = true;  // the first half of gf_stopReader
    gf_resetReaders();
    g_trafficReader.wake.raise();          // ... and its second half
    EXPECT_TRUE(rttest::waitFor([] { return !g_trafficReader.running.load(); }, 1s));
}

// A reader object that ends while its thread runs stops the thread while it is still whole: the
// thread's last call is the reader's own onStopped.
TEST_F(UdpReaderTest, ReaderDestroyedWhileRunningStopsItsThreadFirst) {
    {
        WeatherReader reader;
        startAndWait(reader, 0);
    }
    EXPECT_NE(log.newText().find("QNH Reader has stopped"), std::string::npos);
    EXPECT_EQ(g_activeThreads, 0);
}
