// The off-screen backend: a Cairo image surface per top-level window that WM_PAINT draws
// into, a record of every drawing call, and the controls drawn on top when the window is
// written to PNG.
#include "platform/offscreen.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>

#include "platform/windowBackend.h"

namespace platform {
namespace {

constexpr const char* g_fontFace = "DejaVu Sans";
// The backend's waits that ran their full time (nothing woke them).
std::atomic<int64_t> g_waitsTimedOut{0};
constexpr double g_fontSize = 11.0;   // pixels; close to the system's default GUI font

// Owned by the backend's list; the window's backendData is a plain pointer to it, set in
// createTopLevel and cleared in destroy.
struct OffscreenWindow {
    std::mutex mutex;   // surface, records, position: painting (GUI thread) against tests
    cairo_surface_t* surface = nullptr;
    std::vector<offscreen::DrawRecord> records;
    Rect screen;
    ~OffscreenWindow()
    {
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
};

// Null for controls, for a null handle and when another backend is active. The backend check must
// come before the cast, since backendData is known to point to an OffscreenWindow only under this
// backend.
OffscreenWindow* recordOf(Hwnd window)
{
    if (window == nullptr || window->kind != ControlKind::mainWindow) return nullptr;
    if (gf_windowBackend().kind() != WindowBackend::offscreen) return nullptr;
    return static_cast<OffscreenWindow*>(window->backendData);
}

void setSource(cairo_t* cr, Colour colour)
{
    // Cairo takes channels from 0 to 1, so a channel of 51 becomes 0.2.
    cairo_set_source_rgb(cr, redOf(colour) / 255.0, greenOf(colour) / 255.0, blueOf(colour) / 255.0);
}

void selectFont(cairo_t* cr)
{
    cairo_select_font_face(cr, g_fontFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, g_fontSize);
}

void fillCairo(cairo_t* cr, const Rect& rect, Colour colour)
{
    setSource(cr, colour);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_fill(cr);
}

// Lines as the system draws them: 1 pixel wide, the last point not drawn. Horizontal and
// vertical pieces are filled pixel rows, so they land exactly on their pixels.
void linesCairo(cairo_t* cr, const std::vector<Point>& points, Colour colour, int32_t width)
{
    const int32_t w = std::max(width, 1);
    // Starts at the second point, so a list of none or one draws nothing.
    for (size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1];
        const Point b = points[i];
        if (a.y == b.y) {
            // The right edge of a filled rectangle is exclusive. From x 2 to x 6 this fills pixels
            // 2 to 5; from 6 to 2 the other branch fills 3 to 6, so in both directions it is the
            // end point that stays unpainted. Two equal points give an empty rectangle.
            if (b.x >= a.x) fillCairo(cr, {a.x, a.y, b.x, a.y + w}, colour);
            else fillCairo(cr, {b.x + 1, a.y, a.x + 1, a.y + w}, colour);
        } else if (a.x == b.x) {
            // The same rule by rows: from y 8 up to y 4 the rectangle runs from 5 to 9 and covers
            // rows 5 to 8, leaving out row 4.
            if (b.y > a.y) fillCairo(cr, {a.x, a.y, a.x + w, b.y}, colour);
            else fillCairo(cr, {a.x, b.y + 1, a.x + w, a.y + 1}, colour);
        } else {
            setSource(cr, colour);
            cairo_set_line_width(cr, w);
            // Whole coordinates lie on the borders between pixels; adding a half aims the slanted
            // line at the pixel centres.
            cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
            cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
            cairo_stroke(cr);
        }
    }
}

// Measures with the same font that textCairo draws with, so that backgrounds and centred captions
// fit. The width is the advance, which counts trailing spaces, and the height is that of the font,
// whatever the text. It leaves the font selected in the context.
Point extentCairo(cairo_t* cr, std::string_view text)
{
    selectFont(cr);
    // A string_view need not end in a zero byte, which Cairo's text calls rely on.
    const std::string copy(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, copy.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    // Rounds to the nearest pixel: 12.4 becomes 12 and 12.5 becomes 13.
    return {static_cast<int32_t>(extents.x_advance + 0.5), static_cast<int32_t>(font.height + 0.5)};
}

void textCairo(cairo_t* cr, Point at, std::string_view text, Colour colour, bool opaque, Colour background)
{
    selectFont(cr);
    if (opaque) {
        const Point size = extentCairo(cr, text);
        fillCairo(cr, {at.x, at.y, at.x + size.x, at.y + size.y}, background);
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    setSource(cr, colour);
    // Cairo places text by its baseline while `at` is the top-left point, so the ascent is added
    // to y.
    cairo_move_to(cr, at.x, at.y + font.ascent);
    const std::string copy(text);
    cairo_show_text(cr, copy.c_str());
}

// The drawing context of one paint pass. Each call locks the window's mutex for itself and not for
// the whole pass, so a test can read records between two calls. The target must outlive the
// context.
struct CairoContext final : PaintContext {
    explicit CairoContext(OffscreenWindow& target) : target(target), cr(cairo_create(target.surface))
    {
        // Without smoothing, shapes have hard edges and a filled pixel holds exactly the colour
        // asked for.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }
    ~CairoContext() override { cairo_destroy(cr); }

    void record(offscreen::DrawRecord entry)
    {
        std::lock_guard lock(target.mutex);
        target.records.push_back(std::move(entry));
    }
    void fill(const Rect& rect, Colour colour) override
    {
        {
            // The inner block frees the mutex before record() takes it again; a std::mutex cannot
            // be locked twice by one thread. lines() and text() follow the same pattern.
            std::lock_guard lock(target.mutex);
            fillCairo(cr, rect, colour);
        }
        record({offscreen::DrawRecord::Kind::fill, rect, {}, {}, {}, colour});
    }
    void lines(const std::vector<Point>& points, Colour colour, int32_t width) override
    {
        {
            std::lock_guard lock(target.mutex);
            linesCairo(cr, points, colour, width);
        }
        // The line width is not kept in the record, nor is the background of opaque text.
        record({offscreen::DrawRecord::Kind::polyline, {}, points, {}, {}, colour});
    }
    void text(Point at, std::string_view utf8Text, Colour colour, bool opaque, Colour background) override
    {
        {
            std::lock_guard lock(target.mutex);
            textCairo(cr, at, utf8Text, colour, opaque, background);
        }
        record({offscreen::DrawRecord::Kind::text, {}, {}, at, std::string(utf8Text), colour});
    }
    Point extent(std::string_view utf8Text) override
    {
        std::lock_guard lock(target.mutex);
        return extentCairo(cr, utf8Text);
    }
    void setClip(const Rect& rect) override
    {
        std::lock_guard lock(target.mutex);
        // Cairo intersects a new clip with the current one; the reset makes each call replace the
        // clip instead of narrowing it further.
        cairo_reset_clip(cr);
        cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
        cairo_clip(cr);
    }
    void finish() override
    {
        std::lock_guard lock(target.mutex);
        cairo_surface_flush(target.surface);
    }

    OffscreenWindow& target;
    cairo_t* cr;
};

// The controls as a plain system theme would show them.
void drawControl(cairo_t* cr, Hwnd control)
{
    if (!isWindowVisible(control)) return;
    const Rect r = clientRect(control);
    const bool enabled = isWindowEnabled(control);
    const Colour border = enabled ? rgb(51, 51, 51) : rgb(160, 160, 160);
    const Colour ink = enabled ? rgb(0, 0, 0) : rgb(160, 160, 160);
    switch (kindOf(control)) {
    case ControlKind::checkBox:
        fillCairo(cr, r, rgb(255, 255, 255));
        // The last pixels lie at right - 1 and bottom - 1. Each piece leaves out its end point,
        // which the next piece paints as its start, so the path must return to the first corner to
        // close the frame.
        linesCairo(cr, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1}, {r.left, r.top}}, border, 1);
        if (isChecked(control)) {
            // Smoothing is on for the slanted tick alone and must be switched off again, because
            // the controls drawn next share this context.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
            setSource(cr, ink);
            cairo_set_line_width(cr, 1.6);
            cairo_move_to(cr, r.left + 2.5, r.top + 6.0);
            cairo_line_to(cr, r.left + 5.0, r.top + 9.0);
            cairo_line_to(cr, r.left + 9.5, r.top + 2.5);
            cairo_stroke(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        }
        break;
    case ControlKind::pushButton: {
        fillCairo(cr, r, rgb(225, 225, 225));
        linesCairo(cr, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1}, {r.left, r.top}}, border, 1);
        const std::string caption = getWindowText(control);
        const Point size = extentCairo(cr, caption);
        // Centres the caption: one 30 pixels wide on an 80 pixel button starts 25 pixels in. A
        // caption wider than the button gets a negative offset and sticks out on both sides, as
        // nothing clips it here.
        textCairo(cr, {r.left + (r.width() - size.x) / 2, r.top + (r.height() - size.y) / 2}, caption, ink,
                  false, 0);
        break;
    }
    case ControlKind::edit: {
        fillCairo(cr, r, enabled ? rgb(255, 255, 255) : control->controlBackground);
        linesCairo(cr, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1}, {r.left, r.top}}, rgb(122, 122, 122), 1);
        // The clip keeps long text inside the one-pixel border. Save and restore confine it to
        // this field; otherwise the controls drawn later would be cut to it too.
        cairo_save(cr);
        cairo_rectangle(cr, r.left + 1, r.top + 1, r.width() - 2, r.height() - 2);
        cairo_clip(cr);
        textCairo(cr, {r.left + 2, r.top + 1}, getWindowText(control), ink, false, 0);
        cairo_restore(cr);
        break;
    }
    case ControlKind::mainWindow:
        break;
    }
}

// The window as the user would see it: what was painted, with the controls on top.
cairo_surface_t* composite(Hwnd window, OffscreenWindow& record)
{
    // Held until the copy is complete, so that no drawing call changes the surface halfway.
    // Callers must not hold this mutex.
    std::lock_guard lock(record.mutex);
    cairo_surface_flush(record.surface);
    const int width = cairo_image_surface_get_width(record.surface);
    const int height = cairo_image_surface_get_height(record.surface);
    // Controls go onto a fresh image, never onto the painted surface, which later paints continue
    // to build on. The caller owns the returned image and must destroy it.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, record.surface, 0, 0);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (Hwnd control : childrenOf(window)) drawControl(cr, control);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    return image;
}

class OffscreenBackend final : public WindowBackendImpl {
public:
    WindowBackend kind() const override { return WindowBackend::offscreen; }

    void createTopLevel(Window& window, std::string_view /*title*/) override
    {
        // Each record is allocated on its own, so its address stays the same when the vector grows
        // and backendData remains valid.
        auto* record = m_windows.emplace_back(std::make_unique<OffscreenWindow>()).get();
        // The surface is at least 1 by 1, even for a window of zero or negative size. It is made
        // once here and does not follow later changes of the rectangle.
        record->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(window.rect.width(), 1),
                                                     std::max(window.rect.height(), 1));
        record->screen = window.rect;
        window.backendData = record;
    }
    void createControl(Window& /*control*/) override {}
    void syncControl(Window& /*control*/) override {}
    void show(Window& /*window*/) override {}
    // Reports the position kept in the record, which moveWindow changes, rather than window.rect.
    // A window without a record gives an empty rectangle.
    Rect screenRect(Window& window) override
    {
        auto* record = static_cast<OffscreenWindow*>(window.backendData);
        if (record == nullptr) return {};
        std::lock_guard lock(record->mutex);
        return record->screen;
    }
    void wait(double seconds) override
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes a wake that came before the wait count at once and filters out
        // spurious wake-ups. The result is false only when the time ran out with m_wake still
        // unset.
        if (!m_woken.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_wake; }))
            g_waitsTimedOut.fetch_add(1);
        // Cleared under the lock, so several wakes before this point merge into one.
        m_wake = false;
    }
    void wake() override
    {
        {
            // Set under the mutex, so a waiter cannot check the flag, miss the change and then go
            // to sleep.
            std::lock_guard lock(m_mutex);
            m_wake = true;
        }
        m_woken.notify_one();
    }
    void paint(Window& window) override
    {
        auto* record = static_cast<OffscreenWindow*>(window.backendData);
        if (record == nullptr) return;
        CairoContext context(*record);
        gf_dispatchPaint(window, context, nullptr);
    }
    void destroy(Window& window) override
    {
        // Controls have no record here, so only a top-level window has something to free. Erasing
        // the entry destroys its surface, and the pointer is cleared because it would otherwise
        // dangle.
        if (window.kind == ControlKind::mainWindow) {
            std::erase_if(m_windows, [&](const auto& record) { return record.get() == window.backendData; });
            window.backendData = nullptr;
        }
    }

private:
    // The pictures of the windows, freed with the backend at the latest.
    std::vector<std::unique_ptr<OffscreenWindow>> m_windows;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wake = false;
};

} // namespace

std::unique_ptr<WindowBackendImpl> gf_makeOffscreenBackend()
{
    return std::make_unique<OffscreenBackend>();
}

namespace offscreen {

int64_t waitsTimedOut() { return g_waitsTimedOut.load(); }

std::vector<DrawRecord> drawRecords(Hwnd window)
{
    OffscreenWindow* record = recordOf(window);
    if (record == nullptr) return {};
    std::lock_guard lock(record->mutex);
    // A copy made under the lock, so the caller can go through it while painting adds more.
    return record->records;
}

void clearDrawRecords(Hwnd window)
{
    if (OffscreenWindow* record = recordOf(window)) {
        std::lock_guard lock(record->mutex);
        record->records.clear();
    }
}

bool writePng(Hwnd window, const std::filesystem::path& path)
{
    OffscreenWindow* record = recordOf(window);
    if (record == nullptr) return false;
    cairo_surface_t* image = composite(window, *record);
    const bool written = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return written;
}

// Builds the whole composite for each call, so reading many pixels is slow. The result 0 also
// stands for a point outside the image or a window without a record, which looks the same as
// black.
Colour pixelAt(Hwnd window, int32_t x, int32_t y)
{
    OffscreenWindow* record = recordOf(window);
    if (record == nullptr) return 0;
    cairo_surface_t* image = composite(window, *record);
    Colour colour = 0;
    if (x >= 0 && y >= 0 && x < cairo_image_surface_get_width(image) && y < cairo_image_surface_get_height(image)) {
        // Rows are found by the stride, which is in bytes and may be larger than width times 4.
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        uint32_t pixel;
        // RGB24 keeps a pixel as a 32-bit number in native byte order, red in bits 16 to 23, green
        // in 8 to 15 and blue in the lowest eight. The button face 225, 225, 225 therefore reads
        // as E1 in each of the three.
        std::memcpy(&pixel, row + x * 4, 4);
        colour = rgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    cairo_surface_destroy(image);
    return colour;
}

void click(Hwnd control)
{
    if (control != nullptr && control->kind != ControlKind::mainWindow) gf_postClick(*control);
}

void type(Hwnd edit, std::string_view utf8Text)
{
    if (edit == nullptr || edit->kind != ControlKind::edit) return;
    // Goes byte by byte: a character of several UTF-8 bytes is posted as several keys, and "\r\n"
    // counts as two Enters.
    for (char character : utf8Text) {
        if (character == '\r' || character == '\n') gf_postKey(*edit, VK_RETURN, '\r');
        else gf_postKey(*edit, 0, character);
    }
}

void pressEnter(Hwnd edit)
{
    if (edit != nullptr && edit->kind == ControlKind::edit) gf_postKey(*edit, VK_RETURN, '\r');
}

void closeButton(Hwnd window)
{
    if (window != nullptr) gf_postClose(*window);
}

void moveWindow(Hwnd window, int32_t x, int32_t y)
{
    if (OffscreenWindow* record = recordOf(window)) {
        std::lock_guard lock(record->mutex);
        // The new rectangle is built in full before it is assigned, so width and height still come
        // from the old one: {10, 10, 110, 60} moved to 0, 0 becomes {0, 0, 100, 50}.
        record->screen = {x, y, x + record->screen.width(), y + record->screen.height()};
    }
}

} // namespace offscreen
} // namespace platform

// Fontconfig, which Cairo's text uses, keeps its configuration and font caches for the life
// of the process and never frees them; the leak checker of the sanitizer build is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name, hence the C linkage and the attributes that
    // keep it visible and in the binary.
    return "leak:libfontconfig.so\n";
}
