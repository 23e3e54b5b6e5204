#pragma once
// What the RealTraffic link shows in the main window's header: the reader lamps, the QNH, the
// RealTraffic lamp and edition. Each setter changes the display member and repaints the header.
#include <string>

// traffic: the traffic lamp, else the weather lamp; state 1 arriving, 2 quiet, 3 stopped.
void gf_setReaderLamp(bool traffic, int state);
int gf_readerLamp(bool traffic);
// The published QNH; a quiet weather lamp lights again.
void gf_showQnh(int qnh);
void gf_setRtLampOn(bool on);
bool gf_rtLampOn();
void gf_setRtEditionText(const std::string& text);
