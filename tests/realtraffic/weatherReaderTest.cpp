// The QNH rules of weather datagrams, sent to the real weather reader over loopback.
#include "realtraffic/weatherReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/mainWindow.h"
#include "rtTestSupport.h"

namespace {

// Each test gets a running reader of its own on a loopback port and stops it at the end.
class WeatherReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_rtLocal = true;
        // Port 0 leaves the choice of a free port to the system, so the real number is taken from
        // boundPort once the reader reports that it is running.
        ASSERT_TRUE(gf_startWeatherReader(0));
        ASSERT_TRUE(rttest::waitFor([] { return g_weatherReader.running.load(); }));
        port = g_weatherReader.boundPort;
        // Drops the log text of the start, so that the first datagram is judged by its own lines.
        log.newText();
    }
    void TearDown() override { gf_stopReaders(); }

    // Sends one datagram; returns the value published by it, if any.
    std::optional<int> send(const std::string& json) {
        // Zero marks "nothing published", which works because no accepted QNH is 0.
        g_qnhHpa = 0;
        // The count is taken before sending; taken afterwards, it could already include this
        // datagram, and the wait would time out.
        uint32_t before = g_weatherReader.processedCount;
        sender.send(port, json);
        EXPECT_TRUE(rttest::waitFor([&] { return g_weatherReader.processedCount != before; }));
        int v = g_qnhHpa;
        return v == 0 ? std::nullopt : std::optional<int>(v);
    }

    rttest::LogCapture log;
    rttest::UdpSender sender;
    uint16_t port = 0;
};

}  // namespace

TEST_F(WeatherReaderTest, QnhTable) {
    struct Row {
        const char* name;
        std::string json;
        std::optional<int> published;
        const char* logged = nullptr;  // part of the log text this datagram writes
    } rows[] = {
        {"no member", R"({"ICAO":"EHAM"})", std::nullopt, R"(no QNH {"ICAO":"EHAM"})"},
        {"null", R"({"QNH":null})", std::nullopt, "no QNH"},
        {"integer", R"({"QNH":1009})", 1009},
        {"decimals round down", R"({"QNH":1013.25})", 1013},
        {"a half rounds away from zero", R"({"QNH":1013.5})", 1014},
        {"inches of mercury", R"({"QNH":2992})", 1013},
        {"inches with a point are strange", R"({"QNH":29.92})", std::nullopt, "? Strange QNH 30 found in"},
        {"below 930", R"({"QNH":929})", std::nullopt, "? Strange QNH 929 found in"},
        {"930", R"({"QNH":930})", 930},
        {"1080", R"({"QNH":1080})", 1080},
        {"1081 as inches is 366", R"({"QNH":1081})", std::nullopt, "? Strange QNH 366 found in"},
        {"beyond 32 bits is strange, not 1013", R"({"QNH":4294968309})", std::nullopt,
         "? Strange QNH 4294968309 found in"},
        {"huge float is strange", R"({"QNH":1e300})", std::nullopt, "? Strange QNH"},
        {"negative", R"({"QNH":-1013})", std::nullopt, "? Strange QNH -1013 found in"},
        {"string with a number", R"({"QNH":"1015"})", 1015},
        {"string with letters", R"({"QNH":"high"})", 1013, "QNH string invalid arg: invalid stoi argument"},
        {"string too large", R"({"QNH":"99999999999"})", 1013, "QNH string out of range: stoi argument out of range"},
        {"true", R"({"QNH":true})", 1013, "no QNH"},
        {"not JSON", "QNH=1013", std::nullopt, "Exception "},
        {"text after the object", R"({"QNH":1013} x)", std::nullopt, "Exception "},
        {"not an object", "[1013]", std::nullopt, "Exception "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the reader back to the same last value, so that a row's outcome does not depend on
        // the row before it.
        g_weatherReader.qnh = 1013;
        EXPECT_EQ(send(row.json), row.published);
        std::string text = log.newText();
        // A row without a log text demands silence: a single line written for an accepted value
        // fails it.
        if (row.logged) EXPECT_NE(text.find(row.logged), std::string::npos) << text;
        else EXPECT_EQ(text, "");
    }
}

// The order of the calls is the test: each result depends on the value the previous datagram left
// in the reader.
TEST_F(WeatherReaderTest, OnlyChangesArePublishedBut1013Always) {
    EXPECT_EQ(send(R"({"QNH":1020})"), 1020);
    EXPECT_EQ(send(R"({"QNH":1020})"), std::nullopt);
    EXPECT_EQ(send(R"({"QNH":1013})"), 1013);
    EXPECT_EQ(send(R"({"QNH":1013})"), 1013);
    EXPECT_EQ(send(R"({"QNH":1020})"), 1020);
    EXPECT_EQ(MainWindow::qnhValue, 1020);
    // The reset forgets the last value, so the same 1020 that was held back as a repeat above is
    // published again.
    gf_resetReaders();
    EXPECT_EQ(send(R"({"QNH":1020})"), 1020);
}

TEST_F(WeatherReaderTest, PublishingLightsAQuietLamp) {
    // 1001 is a new value and therefore published. send returns after the datagram has been
    // counted, so the lamp can be read at once.
    MainWindow::weatherLamp = 2;
    send(R"({"QNH":1001})");
    EXPECT_EQ(MainWindow::weatherLamp, 1);
}
