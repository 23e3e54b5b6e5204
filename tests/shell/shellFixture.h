#pragma once
// A program folder of its own for the shell's in-process tests: the current folder (with docs, the
// shipped input files and a simulator packages folder), the application data folders, Log.txt,
// the download server on loopback, and the run state of a first start. Everything is put back
// afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cstdint>

#include "loopbackServer.h"
#include "support/tempDir.h"

// The program, built beside the shell's test program (ctest also names the build folder).
std::filesystem::path programPath();
// The demo recording of the build.
std::filesystem::path demoRecording();
// A loopback port that was free a moment ago (the kernel's choice for port 0); SOCK_STREAM or SOCK_DGRAM.
uint16_t freePort(int type);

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
