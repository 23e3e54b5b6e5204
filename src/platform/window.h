#pragma once
// A small window layer shaped like the Win32 one the program was designed around: a window
// procedure per window, numbered messages, a posted-message queue that any thread may fill,
// a message loop on the GUI thread that returns the quit code, child controls (check box,
// push button, one-line edit) and painting with solid brushes, 1-pixel pens, polylines and
// text at a point.
//
// The layer keeps the state of every window and control itself (text, check state, enabled,
// rectangle), so any thread can read it; a backend only shows it. Two backends exist: a real
// FLTK window, and an off-screen one that records controls and drawing and writes the window
// to PNG (platform/offscreen.h). `gf_selectWindowBackend` picks one once, at start-up.
//
// Threads: windows and controls are created, and every window procedure runs, on the GUI
// thread (the one that runs `runMessageLoop`). postMessage, postQuitMessage, invalidateRect
// and the control setters (setWindowText, setCheck, enableWindow) may be called from any
// thread and never wait for the GUI thread: from another thread they are queued.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Window;                 // one window or control, owned by the layer
using Hwnd = Window*;          // null: no window
struct PaintContext;           // the drawing surface of one paint
using Hdc = PaintContext*;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WndProc = LResult (*)(Hwnd window, uint32_t message, WParam wParam, LParam lParam);

// Message numbers.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_CTLCOLOREDIT = 0x0133;
inline constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
inline constexpr uint32_t WM_APP = 0x8000;              // 32768; WM_APP+1 = 32769, WM_APP+2 = 32770

// Virtual key codes that reach an edit procedure with WM_KEYDOWN (WM_CHAR carries the
// character itself, '\r' for Enter).
inline constexpr WParam VK_RETURN = 0x0D;
inline constexpr WParam VK_ESCAPE = 0x1B;
inline constexpr WParam VK_TAB = 0x09;

// WM_COMMAND: the control id in the low 16 bits of wParam, the notification in the high 16
// bits, the control's handle in lParam.
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr uint16_t EN_CHANGE = 0x0300;
constexpr uint16_t loWord(WParam value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t hiWord(WParam value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }
constexpr WParam makeWParam(uint16_t low, uint16_t high) { return WParam(low) | (WParam(high) << 16); }

// Colours as 0x00BBGGRR.
using Colour = uint32_t;
constexpr Colour rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return Colour(red) | (Colour(green) << 8) | (Colour(blue) << 16);
}
constexpr uint8_t redOf(Colour colour) { return colour & 0xFF; }
constexpr uint8_t greenOf(Colour colour) { return (colour >> 8) & 0xFF; }
constexpr uint8_t blueOf(Colour colour) { return (colour >> 16) & 0xFF; }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive, as in Win32.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Drawing objects. They are plain values; "creating" one costs nothing and they need no
// destruction, so they may live until the process ends.
struct Brush {
    Colour colour = 0;
    bool valid = false;
};
struct Pen {
    Colour colour = 0;
    int32_t width = 1;
    bool valid = false;
};
constexpr Brush createSolidBrush(Colour colour) { return Brush{colour, true}; }
constexpr Pen createPen(Colour colour, int32_t width = 1) { return Pen{colour, width, true}; }   // solid
// The stock DC brush that WM_CTLCOLOR* handlers return (its colour is the DC's background).
constexpr Brush stockDcBrush() { return Brush{0xFFFFFFFF, true}; }

enum class ControlKind { mainWindow, checkBox, pushButton, edit };

// A window class: a name, its procedure and its background, which a paint erases with.
struct WindowClass {
    std::string name;
    WndProc procedure = nullptr;
    Brush background;
};
bool registerClass(const WindowClass& windowClass);

// Creates a top-level window of a registered class (hidden until showWindow). WM_CREATE is
// sent to its procedure inside this call, with lParam = creationData; a result of -1 there
// destroys the window and returns null. x, y: screen position of the top-left corner;
// width, height: the window's size.
Hwnd createWindow(std::string_view className, std::string_view title, int32_t x, int32_t y,
                  int32_t width, int32_t height, void* creationData);

// Child controls at client coordinates of `parent`, identified by `controlId` in WM_COMMAND.
// A check box does not toggle itself: a click only sends WM_COMMAND (BN_CLICKED) to the
// parent. A push button sends WM_COMMAND (BN_CLICKED). An edit field has a window procedure
// of its own (defaultEditProc) that setWindowProc can replace; Enter reaches it as
// WM_KEYDOWN VK_RETURN followed by WM_CHAR '\r'.
Hwnd createCheckBox(Hwnd parent, uint16_t controlId, const Rect& rect);
Hwnd createPushButton(Hwnd parent, uint16_t controlId, std::string_view caption, const Rect& rect);
Hwnd createEdit(Hwnd parent, uint16_t controlId, const Rect& rect);

// Replaces a window's procedure; returns the previous one (null for a null window).
WndProc setWindowProc(Hwnd window, WndProc procedure);
// Calls `procedure` (e.g. a kept previous procedure) with the message.
LResult callWindowProc(WndProc procedure, Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// What a window procedure passes on for every message it does not handle.
LResult defWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// The procedure every edit field starts with.
LResult defaultEditProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// Sends a message: calls the window's procedure now. GUI thread only.
LResult sendMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam);

// State of windows and controls. Readers run on any thread. The setters run on any thread;
// from a thread other than the GUI thread the backend's part is queued, not waited for.
void setWindowText(Hwnd window, std::string_view utf8Text);
std::string getWindowText(Hwnd window);
void setCheck(Hwnd window, bool checked);
bool isChecked(Hwnd window);
void enableWindow(Hwnd window, bool enabled);
bool isWindowEnabled(Hwnd window);
uint16_t controlIdOf(Hwnd window);
ControlKind kindOf(Hwnd window);
Hwnd parentOf(Hwnd window);
// Client rectangle of a control in its parent; the client rectangle (0,0)-(w,h) of a
// top-level window.
Rect clientRect(Hwnd window);
// Screen rectangle of a top-level window (its position as the backend knows it now).
Rect getWindowRect(Hwnd window);
// The control of `parent` with this id, or null.
Hwnd controlById(Hwnd parent, uint16_t controlId);
// Every child control of `parent` in creation order.
std::vector<Hwnd> childrenOf(Hwnd parent);
// Keeps the window above others (or not); the off-screen backend only records it.
void setTopMost(Hwnd window, bool topMost);
bool isTopMost(Hwnd window);

void showWindow(Hwnd window);
bool isWindowVisible(Hwnd window);
// Paints now what is invalid (sends WM_PAINT); true when the window exists.
bool updateWindow(Hwnd window);

// Marks a rectangle of the client area (null: all of it) for painting; any thread. The GUI
// thread sends one WM_PAINT once no posted message is waiting.
void invalidateRect(Hwnd window, const Rect* rect, bool erase);

// Queues a message for the window's procedure; any thread, never blocks. False only for a
// null window.
bool postMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// Asks the message loop to end with this code (any thread).
void postQuitMessage(int exitCode);
// Dispatches messages on the calling thread (which becomes the GUI thread) until the quit
// message; returns its code. Also ends, as a close of the main window does, on a request
// from `requestCloseFromSignal` (platform/signals.h).
int runMessageLoop();
// Dispatches what is queued now without waiting; returns false once the quit message came
// (its code then in *exitCode). For tests that step the loop.
bool pumpMessages(int* exitCode = nullptr);
// Wakes a waiting message loop, so that it looks at its queue and the close request now (any
// thread).
void wakeMessageLoop();
// True on the thread that created the layer's first window or runs the message loop.
bool isGuiThread();

// Painting, inside WM_PAINT. beginPaint erases the invalid rectangle with the class
// background when the invalidation asked for it and returns the paint's context with the
// rectangle to paint in `paintRect`; endPaint finishes the paint.
struct PaintStruct {
    Hdc hdc = nullptr;
    Rect paintRect;
    bool erase = false;
};
Hdc beginPaint(Hwnd window, PaintStruct& paint);
void endPaint(Hwnd window, const PaintStruct& paint);

void fillRect(Hdc hdc, const Rect& rect, const Brush& brush);
// Selects the pen that polyline and moveTo/lineTo draw with; returns the previous one.
Pen selectPen(Hdc hdc, const Pen& pen);
void polyline(Hdc hdc, const Point* points, size_t count);
void moveTo(Hdc hdc, int32_t x, int32_t y);
void lineTo(Hdc hdc, int32_t x, int32_t y);
// Text (UTF-8) with its top-left corner at (x, y) in the default font, in the text colour;
// with an opaque background mode behind it the background colour.
void textOut(Hdc hdc, int32_t x, int32_t y, std::string_view utf8Text);
Colour setTextColour(Hdc hdc, Colour colour);
Colour setBackgroundColour(Hdc hdc, Colour colour);
enum class BackgroundMode { transparent, opaque };
BackgroundMode setBackgroundMode(Hdc hdc, BackgroundMode mode);
// Width and height of a text in the default font.
Point textExtent(Hdc hdc, std::string_view utf8Text);

// Which backend draws the windows. Chosen once, before the first window is created.
enum class WindowBackend { fltk, offscreen };
// FLTK when an X display can be opened (DISPLAY names one), else off-screen.
WindowBackend gf_defaultWindowBackend();
void gf_selectWindowBackend(WindowBackend backend);
WindowBackend gf_selectedWindowBackend();

// Forgets every window, class and queued message and the backend choice; for tests.
void resetWindowLayer();

} // namespace platform
