#pragma once
// One main window per test program, drawn off screen, shared by every suite: the parameter
// objects keep the handles of the controls it made. Made on first use, also when tests repeat.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders.h"
#include "core/mainWindow.h"
#include "platform/window.h"
#include "shell/entry.h"
#include "shell/mainWindowProc.h"
#include "support/tempDir.h"

// The application data folder of the window's settings (parameters.xml); the window exists.
inline TempDir& gf_testMainWindow()
{
    static TempDir* appData = nullptr;
    if (appData != nullptr) return *appData;
    static TempDir folder;
    appData = &folder;
    platform::gf_selectWindowBackend(platform::WindowBackend::offscreen);
    EXPECT_TRUE(gf_initDataFolder(folder.path()));
    std::filesystem::create_directories(g_dataFolder);
    EXPECT_TRUE(platform::registerClass({g_productName, lf_wndProc, MainWindow::blackBrush}));
    EXPECT_TRUE(initInstance(g_productName));
    EXPECT_TRUE(platform::pumpMessages());
    return folder;
}
