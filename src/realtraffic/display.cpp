/*
 * Keeps the header's display values in MainWindow members and requests a header repaint after
 * storing them.
 */
#include "realtraffic/display.h"

#include "core/mainWindow.h"

void gf_setReaderLamp(bool traffic, int state) {
    auto& lamp = traffic ? MainWindow::trafficLamp : MainWindow::weatherLamp;
    // The exchange returns the previous state, so repeating the same state causes no repaint.
    if (lamp.exchange(state) != state) gf_invalidatePanel(g_headerPanel);
}

int gf_readerLamp(bool traffic) { return (traffic ? MainWindow::trafficLamp : MainWindow::weatherLamp).load(); }

void gf_showQnh(int qnh) {
    MainWindow::qnhValue = qnh;
    int quiet = 2;
    // Succeeds only from 2: a stopped lamp (3) stays 3.
    MainWindow::weatherLamp.compare_exchange_strong(quiet, 1);
    gf_invalidatePanel(g_headerPanel);
}

void gf_setRtLampOn(bool on) {
    MainWindow::rtLampOn = on;
    gf_invalidatePanel(g_headerPanel);
}

bool gf_rtLampOn() { return MainWindow::rtLampOn.load(); }

void gf_setRtEditionText(const std::string& text) {
    gf_setDisplayText(MainWindow::rtEditionText, text, g_headerPanel);
}
