// The FLTK backend: a real window on the desktop. FLTK is used from the GUI thread only; the
// other threads reach it through the window layer's queue and Fl::awake.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/windowBackend.h"

namespace platform {
namespace {

// The connection opened by the probe, handed to FLTK: closing it would let a server without
// other clients reset, and FLTK's own connection could then fail (FLTK ends the process).
Display* g_probedDisplay = nullptr;

Fl_Color flColour(Colour colour)
{
    return fl_rgb_color(redOf(colour), greenOf(colour), blueOf(colour));
}

struct FltkContext final : PaintContext {
    void fill(const Rect& rect, Colour colour) override
    {
        fl_rectf(rect.left, rect.top, rect.width(), rect.height(), flColour(colour));
    }
    void lines(const std::vector<Point>& points, Colour colour, int32_t width) override
    {
        fl_color(flColour(colour));
        fl_line_style(FL_SOLID, width);
        for (size_t i = 1; i < points.size(); ++i) {
            // The system leaves out the last point of a line.
            Point a = points[i - 1];
            Point b = points[i];
            if (a.y == b.y && b.x != a.x) b.x += b.x > a.x ? -1 : 1;
            else if (a.x == b.x && b.y != a.y) b.y += b.y > a.y ? -1 : 1;
            fl_line(a.x, a.y, b.x, b.y);
        }
        fl_line_style(0);
    }
    void text(Point at, std::string_view utf8Text, Colour colour, bool opaque, Colour background) override
    {
        fl_font(FL_HELVETICA, 12);
        const std::string copy(utf8Text);
        if (opaque) {
            const Point size = extent(utf8Text);
            fill({at.x, at.y, at.x + size.x, at.y + size.y}, background);
        }
        fl_color(flColour(colour));
        fl_draw(copy.c_str(), at.x, at.y + fl_height() - fl_descent());
    }
    Point extent(std::string_view utf8Text) override
    {
        fl_font(FL_HELVETICA, 12);
        const std::string copy(utf8Text);
        return {static_cast<int32_t>(fl_width(copy.c_str()) + 0.5), fl_height()};
    }
    void setClip(const Rect& rect) override
    {
        if (clipped) fl_pop_clip();
        fl_push_clip(rect.left, rect.top, rect.width(), rect.height());
        clipped = true;
    }
    void finish() override
    {
        if (clipped) fl_pop_clip();
        clipped = false;
    }
    ~FltkContext() override { finish(); }
    bool clipped = false;
};

class MainFlWindow final : public Fl_Double_Window {
public:
    MainFlWindow(Window& record, int x, int y, int w, int h, const char* title)
        : Fl_Double_Window(x, y, w, h, title), m_record(record)
    {
        callback([](Fl_Widget*, void* data) {
            // FLTK also closes a window on Escape; only the close button closes this one.
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            gf_postClose(*static_cast<Window*>(data));
        }, &record);
    }

protected:
    void draw() override
    {
        // Everything is painted by the window procedure, then the controls on top.
        FltkContext context;
        const Rect all{0, 0, w(), h()};
        gf_dispatchPaint(m_record, context, &all);
        context.finish();
        draw_children();
    }

private:
    Window& m_record;
};

// An edit field: Enter, Escape and Tab go to the field's window procedure; other keys edit
// the text as usual, and the text is copied into the layer's record.
class EditInput final : public Fl_Input {
public:
    EditInput(Window& record, int x, int y, int w, int h) : Fl_Input(x, y, w, h), m_record(record)
    {
        box(FL_DOWN_BOX);
        when(FL_WHEN_CHANGED);
        callback([](Fl_Widget* widget, void* data) {
            gf_editTextChanged(*static_cast<Window*>(data), static_cast<Fl_Input*>(widget)->value());
        }, &record);
    }
    int handle(int event) override
    {
        if (event == FL_KEYBOARD) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter) {
                gf_postKey(m_record, VK_RETURN, '\r');
                return 1;
            }
            if (key == FL_Escape) {
                gf_postKey(m_record, VK_ESCAPE, 0x1B);
                return 1;
            }
        }
        return Fl_Input::handle(event);
    }

private:
    Window& m_record;
};

class FltkBackend final : public WindowBackendImpl {
public:
    FltkBackend()
    {
        if (fl_display == nullptr && gf_fltkDisplayAvailable()) fl_open_display(g_probedDisplay);
        Fl::lock();   // enables Fl::awake from other threads
    }
    WindowBackend kind() const override { return WindowBackend::fltk; }

    void createTopLevel(Window& window, std::string_view title) override
    {
        auto* flWindow = new MainFlWindow(window, window.rect.left, window.rect.top, window.rect.width(),
                                          window.rect.height(), nullptr);
        flWindow->copy_label(std::string(title).c_str());
        // The window class's name is the X class of the window (WM_CLASS), as the system
        // names a window by its class; the record keeps the string alive.
        flWindow->xclass(window.className.c_str());
        flWindow->end();
        flWindow->color(flColour(window.background.colour));
        window.backendData = flWindow;
    }
    void createControl(Window& control) override
    {
        auto* parent = static_cast<MainFlWindow*>(control.parent->backendData);
        if (parent == nullptr) return;
        const Rect r = control.rect;
        Fl_Widget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::checkBox: {
            auto* box = new Fl_Check_Button(r.left, r.top, r.width(), r.height());
            // The window decides the state: a click only reports itself.
            box->callback([](Fl_Widget* w, void* data) {
                auto* record = static_cast<Window*>(data);
                static_cast<Fl_Check_Button*>(w)->value(isChecked(record) ? 1 : 0);
                gf_postClick(*record);
            }, &control);
            widget = box;
            break;
        }
        case ControlKind::pushButton: {
            auto* button = new Fl_Button(r.left, r.top, r.width(), r.height());
            button->copy_label(control.text.c_str());
            button->labelsize(12);
            button->callback([](Fl_Widget*, void* data) { gf_postClick(*static_cast<Window*>(data)); }, &control);
            widget = button;
            break;
        }
        case ControlKind::edit: {
            auto* input = new EditInput(control, r.left, r.top, r.width(), r.height());
            input->textsize(12);
            widget = input;
            break;
        }
        case ControlKind::mainWindow:
            return;
        }
        if (control.kind == ControlKind::checkBox) widget->color(flColour(control.controlBackground));
        parent->add(widget);
        control.backendData = widget;
        syncControl(control);
    }
    void syncControl(Window& control) override
    {
        auto* widget = static_cast<Fl_Widget*>(control.backendData);
        if (widget == nullptr) return;
        const std::string text = getWindowText(&control);
        if (isWindowEnabled(&control)) widget->activate();
        else widget->deactivate();
        switch (control.kind) {
        case ControlKind::checkBox:
            static_cast<Fl_Check_Button*>(widget)->value(isChecked(&control) ? 1 : 0);
            break;
        case ControlKind::pushButton:
            widget->copy_label(text.c_str());
            break;
        case ControlKind::edit: {
            auto* input = static_cast<Fl_Input*>(widget);
            if (text != input->value()) input->value(text.c_str());
            // As the system shows them: white while editable, the parent's colour when not.
            input->color(isWindowEnabled(&control) ? FL_WHITE : flColour(control.controlBackground));
            break;
        }
        case ControlKind::mainWindow:
            break;
        }
        widget->redraw();
    }
    void show(Window& window) override
    {
        if (auto* flWindow = static_cast<MainFlWindow*>(window.backendData)) {
            flWindow->show();
            if (isTopMost(&window)) setTopMost(window, true);
        }
    }
    // FLTK has no call for it: the window manager is asked with _NET_WM_STATE_ABOVE.
    void setTopMost(Window& window, bool topMost) override
    {
        auto* flWindow = static_cast<MainFlWindow*>(window.backendData);
        if (flWindow == nullptr || !flWindow->shown()) return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = fl_xid(flWindow);
        event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = topMost ? 1 : 0;   // add or remove
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
        event.xclient.data.l[2] = 0;
        event.xclient.data.l[3] = 1;   // from a normal application
        XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(fl_display);
    }
    Rect screenRect(Window& window) override
    {
        auto* flWindow = static_cast<MainFlWindow*>(window.backendData);
        if (flWindow == nullptr) return {};
        return {flWindow->x(), flWindow->y(), flWindow->x() + flWindow->w(), flWindow->y() + flWindow->h()};
    }
    void wait(double seconds) override { Fl::wait(seconds); }
    void wake() override { Fl::awake(); }
    void paint(Window& window) override
    {
        if (auto* flWindow = static_cast<MainFlWindow*>(window.backendData)) {
            flWindow->redraw();
            Fl::flush();
        }
    }
    void destroy(Window& window) override
    {
        if (window.kind == ControlKind::mainWindow) {
            auto* flWindow = static_cast<MainFlWindow*>(window.backendData);
            if (flWindow != nullptr) {
                flWindow->hide();
                Fl::delete_widget(flWindow);
            }
        }
        window.backendData = nullptr;
    }
};

} // namespace

std::unique_ptr<WindowBackendImpl> gf_makeFltkBackend()
{
    return std::make_unique<FltkBackend>();
}

bool gf_fltkDisplayAvailable()
{
    if (g_probedDisplay == nullptr && fl_display == nullptr) g_probedDisplay = XOpenDisplay(nullptr);
    return g_probedDisplay != nullptr || fl_display != nullptr;
}

} // namespace platform
