#pragma once
// The off-screen window backend: windows and controls exist only in the window layer's
// records, painting goes to a Cairo image surface per top-level window, and the window can
// be written to PNG. Used when no display is available, and by tests, which also simulate
// the user's clicks and typing here.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace platform::offscreen {

// How many of the message loop's waits ran their full time, nothing having woken them.
int64_t waitsTimedOut();

// One drawing operation of the last paints, in the order made.
struct DrawRecord {
    enum class Kind { fill, polyline, text } kind = Kind::fill;
    Rect rect;                     // fill: the rectangle
    std::vector<Point> points;     // polyline: the points
    Point at;                      // text: its top-left point
    std::string text;              // text: the UTF-8 text
    Colour colour = 0;             // brush, pen or text colour
};

// Drawing since the last clearDrawRecords (a repaint appends; it does not replace).
std::vector<DrawRecord> drawRecords(Hwnd window);
void clearDrawRecords(Hwnd window);

// Writes the window's client area as painted so far (width x height of the window) to a
// PNG file, with every control drawn at its place on top; false when it cannot.
bool writePng(Hwnd window, const std::filesystem::path& path);
// The colour of one pixel of that same image (controls included).
Colour pixelAt(Hwnd window, int32_t x, int32_t y);

// Input as the user would give it; queued for the GUI thread like real input.
// A click on a check box or push button (nothing happens while the control is disabled).
void click(Hwnd control);
// Characters typed into an edit field: each goes to its window procedure as WM_CHAR (Enter
// as WM_KEYDOWN VK_RETURN, then WM_CHAR '\r'); the default edit procedure inserts printable
// characters at the end of the text.
void type(Hwnd edit, std::string_view utf8Text);
// Enter pressed in an edit field.
void pressEnter(Hwnd edit);
// The close button of a top-level window (WM_CLOSE).
void closeButton(Hwnd window);
// Moves a top-level window, as the user dragging it would.
void moveWindow(Hwnd window, int32_t x, int32_t y);

} // namespace platform::offscreen
