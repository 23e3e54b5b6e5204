#pragma once
// Inside the window layer: the records of windows and controls, the drawing context that a
// backend implements, and the short list of primitives a backend provides. Only window.cpp,
// fltk*.cpp and offscreen*.cpp include this.
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

struct Window {
    ControlKind kind = ControlKind::mainWindow;
    uint16_t controlId = 0;
    Window* parent = nullptr;
    std::string className;
    WndProc procedure = nullptr;
    Brush background;                 // top-level: the class background
    Colour controlBackground = rgb(255, 255, 255);   // controls: from the parent's WM_CTLCOLOR*
    Rect rect;                        // controls: in the parent's client area; top-level: on screen
    // Guarded by the layer's mutex.
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = false;
    bool topMost = false;
    bool invalid = false;
    bool eraseRequested = false;
    Rect invalidRect;
    std::vector<Window*> children;
    // The backend's object for this window (owned by the backend).
    void* backendData = nullptr;
};

// The drawing surface of one paint; a backend draws the primitives, the layer keeps the state.
struct PaintContext {
    virtual ~PaintContext() = default;
    virtual void fill(const Rect& rect, Colour colour) = 0;
    virtual void lines(const std::vector<Point>& points, Colour colour, int32_t width) = 0;
    virtual void text(Point at, std::string_view utf8Text, Colour colour, bool opaque, Colour background) = 0;
    virtual Point extent(std::string_view utf8Text) = 0;
    // Drawing from here on stays inside the rectangle (client coordinates).
    virtual void setClip(const Rect& /*rect*/) {}
    // endPaint: the backend may show what was drawn.
    virtual void finish() {}

    Window* window = nullptr;
    Pen pen = createPen(rgb(0, 0, 0));
    Colour textColour = rgb(0, 0, 0);
    Colour backgroundColour = rgb(255, 255, 255);
    BackgroundMode backgroundMode = BackgroundMode::opaque;
    Point current;
    Rect paintRect;
    bool erase = false;
};

class WindowBackendImpl {
public:
    virtual ~WindowBackendImpl() = default;
    virtual WindowBackend kind() const = 0;
    // GUI thread. Make the backend's objects for a new window or control.
    virtual void createTopLevel(Window& window, std::string_view title) = 0;
    virtual void createControl(Window& control) = 0;
    // GUI thread. The layer's record of a control (text, check, enabled) changed.
    virtual void syncControl(Window& control) = 0;
    virtual void show(Window& window) = 0;
    virtual void setTopMost(Window& /*window*/, bool /*topMost*/) {}
    // The top-level window's position and size on screen now.
    virtual Rect screenRect(Window& window) = 0;
    // GUI thread. Waits until woken, own input arrived, or the time passed.
    virtual void wait(double seconds) = 0;
    // Any thread, also with the layer's mutex held: ends a wait soon.
    virtual void wake() = 0;
    // GUI thread. Paint the window now: the backend makes a context and calls
    // gf_dispatchPaint with it.
    virtual void paint(Window& window) = 0;
    // Forget a window (the layer is being reset).
    virtual void destroy(Window& window) = 0;
};

std::unique_ptr<WindowBackendImpl> gf_makeOffscreenBackend();
std::unique_ptr<WindowBackendImpl> gf_makeFltkBackend();
// Whether an X display can be opened (FLTK ends the process when it cannot).
bool gf_fltkDisplayAvailable();

// Called by a backend while it paints: sends WM_PAINT with `context` as the paint's context.
// `exposed` (may be null) is a part the system lost and that must be painted too.
void gf_dispatchPaint(Window& window, PaintContext& context, const Rect* exposed);

// Called by a backend for user input; all of it is queued for the GUI thread's loop.
void gf_postClick(Window& control);                 // check box or push button clicked
void gf_postKey(Window& edit, WParam virtualKey, char character);   // a key for the edit procedure
void gf_editTextChanged(Window& edit, std::string text);            // GUI thread: the widget's text
void gf_postClose(Window& window);                  // the close button

// The selected backend (created on first use).
WindowBackendImpl& gf_windowBackend();

} // namespace platform
