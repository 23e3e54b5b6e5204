#pragma once
// A program folder of its own for the shell's in-process tests: the current folder (with docs, the
// shipped input files and a simulator packages folder), the application data folders, Log.txt,
// the download server on loopback, and the run state of a first start. Everything is put back
// afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopbackServer.h"
#include "replayPeer.h"
#include "support/tempDir.h"

// The program, built beside the shell's test program (ctest also names the build folder).
std::filesystem::path programPath();
// The demo recording of the build.
std::filesystem::path demoRecording();
// How many times part stands in text (log lines counted in a test's log).
std::size_t countOf(const std::string& text, const std::string& part);
// A loopback port that was free a moment ago (the kernel's choice for port 0); SOCK_STREAM or SOCK_DGRAM.
uint16_t freePort(int type);

// The demo recording played by the replay peer on loopback, looping, each datagram stamped with the
// time of sending; on a thread of its own until stop() or the end of the object.
class DemoTraffic {
public:
    DemoTraffic(uint16_t trafficPort, uint16_t weatherPort, double speed = 1.0);
    ~DemoTraffic() { stop(); }
    // Empty when the recording was read and is playing.
    const std::string& error() const { return m_error; }
    void stop();

private:
    std::vector<replay::RecordedDatagram> m_recording;
    std::string m_error;
    replay::TrafficPlayer m_player;
    std::thread m_playing;
};

class ShellFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& folder() const { return m_dir.path(); }
    std::string logText() const;
    std::string parametersText() const;
    // The server paths asked for since the test began.
    std::vector<std::string> requested() const { return m_server.requestedPaths(); }
    // Polls every millisecond until the condition holds (false after the time).
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

    TempDir m_dir;
    httpserver::LoopbackServer m_server;

private:
    std::filesystem::path m_previousFolder;
    std::filesystem::path m_previousDataFolder;
    std::string m_previousBase;
    std::vector<std::pair<std::string, std::string>> m_previousEnvironment;

public:
    ShellFolder();
};
