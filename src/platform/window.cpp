// The window layer's message model: the records of windows and controls, the posted-message
// queue, the message loop with its paint step, and the painting calls. Backends only show.
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/signals.h"
#include "platform/windowBackend.h"

namespace platform {
namespace {

// Messages of the layer itself; they never reach a window procedure.
constexpr uint32_t LM_SYNC_CONTROL = 0x7F00;   // apply a control's record to its widget
// Posted by gf_postClick. Whether the control is enabled is decided when dispatch handles the
// message, not when the click was queued.
constexpr uint32_t LM_CLICK = 0x7F01;          // a control was clicked
// One queued key can become two messages, WM_KEYDOWN and then WM_CHAR; dispatch leaves out a half
// that is 0.
constexpr uint32_t LM_KEY = 0x7F02;            // a key for an edit procedure (wParam key, lParam char)
// Carries no flag value: dispatch reads the record, so the latest setTopMost wins even if several
// of these are queued.
constexpr uint32_t LM_TOPMOST = 0x7F03;        // apply the window's top-most flag

// One queue entry. The window pointer does not own its record; it is null only for WM_QUIT, which
// pumpMessages handles before dispatch.
struct Message {
    Hwnd window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The state shared by all threads. The mutex is not recursive, so code here releases it before it
// calls a window procedure, the backend or another function that locks; keeping it held across
// such a call would deadlock.
struct Layer {
    std::mutex mutex;   // every record field marked "guarded", the queue, the quit state
    std::deque<Message> queue;
    // Owns top-level windows and controls alike. An Hwnd is the address of the heap record, so
    // handles stay valid while this vector grows.
    std::vector<std::unique_ptr<Window>> windows;
    std::map<std::string, WindowClass> classes;
    std::unique_ptr<WindowBackendImpl> backend;
    // Lets any thread test for a backend without the mutex. It is set after the backend pointer,
    // so a thread that reads true also sees the backend.
    std::atomic<bool> backendChosen{false};
    WindowBackend chosen = WindowBackend::offscreen;
    // The default id equals no running thread, so isGuiThread is false everywhere until a window
    // is created or the loop starts.
    std::atomic<std::thread::id> guiThread{};
};

Layer& layer()
{
    static Layer instance;
    return instance;
}

// Gives the bounding box, not the exact union: (0,0)-(10,10) and (20,20)-(30,30) give
// (0,0)-(30,30), gap included. An empty side is ignored, so that its coordinates cannot stretch
// the result.
Rect unite(const Rect& a, const Rect& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Disjoint rectangles would give crossed edges, e.g. left 20 and right 10; these are returned as
// the all-zero rectangle.
Rect clip(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

// Moves the window's rectangle to the origin: (100,50)-(400,250) becomes (0,0)-(300,200). It does
// not lock, so callers hold the mutex unless the record is not shared yet.
Rect clientOf(const Window& window)
{
    return {0, 0, window.rect.width(), window.rect.height()};
}

// The exchange succeeds only while no thread is recorded, so the first creating thread wins and
// later calls change nothing. runMessageLoop, in contrast, overwrites the id.
void markGuiThreadIfUnset()
{
    std::thread::id none{};
    layer().guiThread.compare_exchange_strong(none, std::this_thread::get_id());
}

// Queues a message and wakes the loop; never waits for the GUI thread.
void enqueue(const Message& message)
{
    Layer& l = layer();
    {
        std::lock_guard lock(l.mutex);
        l.queue.push_back(message);
    }
    // The wake follows the push, so a woken loop finds the message. Without a backend the message
    // simply stays queued until the first pump.
    if (l.backendChosen.load()) l.backend->wake();
}

// Applies a control's record to its widget now (GUI thread) or queues that.
void syncControl(Hwnd window)
{
    // The queued form carries no text or state. When it is dispatched the widget gets the record
    // as it is then, so an older queued sync cannot bring back an older value.
    if (window == nullptr) return;
    if (isGuiThread()) {
        gf_windowBackend().syncControl(*window);
    } else {
        enqueue({window, LM_SYNC_CONTROL, 0, 0});
    }
}

// A paint-less context that only answers what a WM_CTLCOLOR* handler sets.
struct QueryContext final : PaintContext {
    // Drawing calls have no effect here; what counts is the background colour that the handler
    // leaves in the base class, which createControl reads afterwards.
    void fill(const Rect&, Colour) override {}
    void lines(const std::vector<Point>&, Colour, int32_t) override {}
    void text(Point, std::string_view, Colour, bool, Colour) override {}
    // A fixed estimate of 7 by 13 per byte, not per character: "abc" gives 21 by 13.
    Point extent(std::string_view text) override { return {int32_t(text.size()) * 7, 13}; }
};

// Builds the record, enters it in the layer and in the parent's child list, asks the parent for
// colours and creates the widget last, so that the backend sees a complete record.
Hwnd createControl(Hwnd parent, ControlKind kind, uint16_t controlId, std::string_view text,
                   const Rect& rect)
{
    if (parent == nullptr) return nullptr;
    markGuiThreadIfUnset();
    auto control = std::make_unique<Window>();
    control->kind = kind;
    control->controlId = controlId;
    control->parent = parent;
    control->rect = rect;
    control->text = std::string(text);
    control->visible = true;
    // Check boxes and push buttons keep a null procedure; messages sent to them end in
    // defWindowProc through callWindowProc.
    if (kind == ControlKind::edit) control->procedure = defaultEditProc;
    // Taken before the move below, which leaves `control` null.
    Hwnd handle = control.get();
    {
        std::lock_guard lock(layer().mutex);
        layer().windows.push_back(std::move(control));
        parent->children.push_back(handle);
    }
    // The parent tells the background colour the control is drawn on.
    QueryContext query;
    query.window = handle;
    const uint32_t ask = kind == ControlKind::edit ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    // Called without the mutex, since the handler may use locking functions of this layer. Its
    // returned brush is ignored; only the context's background colour is used.
    if (parent->procedure != nullptr) {
        // The cast to Hdc comes first so that the handler, turning wParam back into an Hdc, gets
        // the base-class pointer.
        parent->procedure(parent, ask, reinterpret_cast<WParam>(static_cast<Hdc>(&query)),
                          reinterpret_cast<LParam>(handle));
        handle->controlBackground = query.backgroundColour;
    }
    gf_windowBackend().createControl(*handle);
    return handle;
}

// Runs one queued message on the GUI thread. The layer's own numbers are translated here; the rest
// goes to the window's procedure unchanged.
void dispatch(const Message& message)
{
    Hwnd window = message.window;
    switch (message.message) {
    case LM_SYNC_CONTROL:
        gf_windowBackend().syncControl(*window);
        return;
    case LM_TOPMOST:
        gf_windowBackend().setTopMost(*window, isTopMost(window));
        return;
    case LM_CLICK: {
        // Copied under the lock and tested after it, because sendMessage locks the same mutex. A
        // control disabled after the click was queued therefore sends nothing.
        bool enabled;
        {
            std::lock_guard lock(layer().mutex);
            enabled = window->enabled;
        }
        if (enabled && window->parent != nullptr)
            sendMessage(window->parent, WM_COMMAND, makeWParam(window->controlId, BN_CLICKED),
                        reinterpret_cast<LParam>(window));
        return;
    }
    case LM_KEY: {
        bool enabled;
        {
            std::lock_guard lock(layer().mutex);
            enabled = window->enabled;
        }
        if (!enabled) return;
        const char character = static_cast<char>(message.lParam);
        // Enter arrives as key 0x0D with character 13 and gives WM_KEYDOWN 0x0D, then WM_CHAR 13.
        // A key without a character gives WM_KEYDOWN alone.
        if (message.wParam != 0) sendMessage(window, WM_KEYDOWN, message.wParam, 0);
        // The unsigned cast keeps bytes from 0x80 up positive: 0xE9 arrives as 233 instead of a
        // sign-extended huge value.
        if (character != 0) sendMessage(window, WM_CHAR, static_cast<unsigned char>(character), 0);
        return;
    }
    default:
        sendMessage(window, message.message, message.wParam, message.lParam);
    }
}

// Paints every window with an invalid part (GUI thread, when the queue is empty).
void paintInvalidWindows()
{
    // Handles are gathered under the lock and painted after it, since painting runs window
    // procedures that lock. A hidden window stays invalid and is painted once it is visible.
    std::vector<Hwnd> due;
    {
        std::lock_guard lock(layer().mutex);
        for (auto& window : layer().windows)
            if (window->kind == ControlKind::mainWindow && window->invalid && window->visible)
                due.push_back(window.get());
    }
    for (Hwnd window : due) gf_windowBackend().paint(*window);
}

} // namespace

// ---- backend choice ----

WindowBackend gf_defaultWindowBackend()
{
    const char* display = std::getenv("DISPLAY");
    // An unset and an empty DISPLAY count the same, and the FLTK check is then not tried.
    if (display == nullptr || *display == '\0') return WindowBackend::offscreen;
    return gf_fltkDisplayAvailable() ? WindowBackend::fltk : WindowBackend::offscreen;
}

void gf_selectWindowBackend(WindowBackend backend)
{
    Layer& l = layer();
    // Choosing the current backend again keeps the existing object. The flag is set last below,
    // because other threads use the pointer as soon as they read true.
    if (l.backendChosen.load() && l.chosen == backend) return;
    l.backend = backend == WindowBackend::fltk ? gf_makeFltkBackend() : gf_makeOffscreenBackend();
    l.chosen = backend;
    l.backendChosen = true;
}

WindowBackend gf_selectedWindowBackend()
{
    // Goes through gf_windowBackend, so asking before any choice makes the default choice.
    return gf_windowBackend().kind();
}

WindowBackendImpl& gf_windowBackend()
{
    Layer& l = layer();
    if (!l.backendChosen.load()) gf_selectWindowBackend(gf_defaultWindowBackend());
    return *l.backend;
}

void resetWindowLayer()
{
    Layer& l = layer();
    // The backend drops its widgets while their records still exist; the records are freed by
    // windows.clear() below.
    if (l.backendChosen.load())
        for (auto& window : l.windows) l.backend->destroy(*window);
    std::lock_guard lock(l.mutex);
    l.queue.clear();
    l.windows.clear();
    l.classes.clear();
    // With no thread recorded, the next thread to create a window becomes the GUI thread.
    l.guiThread = std::thread::id{};
}

bool isGuiThread()
{
    return layer().guiThread.load() == std::this_thread::get_id();
}

// ---- windows ----

bool registerClass(const WindowClass& windowClass)
{
    if (windowClass.name.empty() || windowClass.procedure == nullptr) return false;
    std::lock_guard lock(layer().mutex);
    // emplace does not overwrite: registering a name twice returns false and keeps the first
    // class.
    return layer().classes.emplace(windowClass.name, windowClass).second;
}

// Copies the class data into a new record, enters it, creates the backend window and then sends
// WM_CREATE. An unknown class name returns null before anything is entered.
Hwnd createWindow(std::string_view className, std::string_view title, int32_t x, int32_t y,
                  int32_t width, int32_t height, void* creationData)
{
    markGuiThreadIfUnset();
    auto window = std::make_unique<Window>();
    {
        std::lock_guard lock(layer().mutex);
        auto found = layer().classes.find(std::string(className));
        if (found == layer().classes.end()) return nullptr;
        window->className = found->second.name;
        window->procedure = found->second.procedure;
        window->background = found->second.background;
    }
    window->kind = ControlKind::mainWindow;
    // Stored with exclusive edges: x 100, y 50, width 300, height 200 give (100,50)-(400,250).
    window->rect = {x, y, x + width, y + height};
    window->text = std::string(title);
    // The whole client area starts invalid with an erase, so the first paint after showWindow
    // covers all of it.
    window->invalid = true;
    window->eraseRequested = true;
    window->invalidRect = clientOf(*window);
    Hwnd handle = window.get();
    {
        std::lock_guard lock(layer().mutex);
        layer().windows.push_back(std::move(window));
    }
    gf_windowBackend().createTopLevel(*handle, title);
    // The record and the backend window exist by now, so the handler can create child controls and
    // use the handle.
    if (sendMessage(handle, WM_CREATE, 0, reinterpret_cast<LParam>(creationData)) == -1) {
        gf_windowBackend().destroy(*handle);
        std::lock_guard lock(layer().mutex);
        auto& windows = layer().windows;
        // Controls made during WM_CREATE are in the same list, so they are removed with their
        // parent; otherwise their parent pointers would dangle.
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [&](const auto& w) { return w.get() == handle || w->parent == handle; }),
                      windows.end());
        return nullptr;
    }
    return handle;
}

Hwnd createCheckBox(Hwnd parent, uint16_t controlId, const Rect& rect)
{
    return createControl(parent, ControlKind::checkBox, controlId, {}, rect);
}

Hwnd createPushButton(Hwnd parent, uint16_t controlId, std::string_view caption, const Rect& rect)
{
    return createControl(parent, ControlKind::pushButton, controlId, caption, rect);
}

Hwnd createEdit(Hwnd parent, uint16_t controlId, const Rect& rect)
{
    return createControl(parent, ControlKind::edit, controlId, {}, rect);
}

WndProc setWindowProc(Hwnd window, WndProc procedure)
{
    if (window == nullptr) return nullptr;
    std::lock_guard lock(layer().mutex);
    WndProc previous = window->procedure;
    // sendMessage reads this field for each message, so the new procedure takes effect with the
    // next one. Keep the returned pointer to pass messages on with callWindowProc.
    window->procedure = procedure;
    return previous;
}

LResult callWindowProc(WndProc procedure, Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (procedure == nullptr) return defWindowProc(window, message, wParam, lParam);
    return procedure(window, message, wParam, lParam);
}

LResult defWindowProc(Hwnd window, uint32_t message, WParam /*wParam*/, LParam /*lParam*/)
{
    switch (message) {
    case WM_PAINT: {
        // Nobody painted: the invalid part still counts as painted, as with the system.
        PaintStruct paint;
        // beginPaint clears the invalid state. Without it paintInvalidWindows would find the
        // window due again on each pump.
        if (beginPaint(window, paint) != nullptr) endPaint(window, paint);
        return 0;
    }
    case WM_CLOSE:
        // Posted, so messages already queued run first. The default ignores WM_DESTROY; the loop
        // goes on until postQuitMessage is called.
        postMessage(window, WM_DESTROY, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// Edits the record on WM_CHAR, shows it and tells the parent. Other messages, WM_KEYDOWN included,
// go to defWindowProc.
LResult defaultEditProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_CHAR && window != nullptr) {
        const auto character = static_cast<unsigned char>(wParam);
        if (character == 0x08) {   // backspace
            std::lock_guard lock(layer().mutex);
            if (!window->text.empty()) window->text.pop_back();
        } else if (character >= 0x20 && character != 0x7F) {
            std::lock_guard lock(layer().mutex);
            window->text.push_back(static_cast<char>(character));
        } else {
            // Control characters such as '\r' and DEL leave the text alone and send no EN_CHANGE.
            return 0;
        }
        gf_windowBackend().syncControl(*window);
        // Posted, so the parent hears of it after this message is finished. For control id 5
        // wParam is 0x03000005. Backspace in an empty field also gets here.
        if (window->parent != nullptr)
            postMessage(window->parent, WM_COMMAND, makeWParam(window->controlId, EN_CHANGE),
                        reinterpret_cast<LParam>(window));
        return 0;
    }
    return defWindowProc(window, message, wParam, lParam);
}

// The procedure pointer is copied under the lock and called without it, because procedures call
// setters and posts that take the same mutex. A null window gives 0.
LResult sendMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (window == nullptr) return 0;
    WndProc procedure;
    {
        std::lock_guard lock(layer().mutex);
        procedure = window->procedure;
    }
    return callWindowProc(procedure, window, message, wParam, lParam);
}

void setWindowText(Hwnd window, std::string_view utf8Text)
{
    if (window == nullptr) return;
    {
        std::lock_guard lock(layer().mutex);
        window->text = std::string(utf8Text);
    }
    // kind can be read without the lock: it is set before the handle is given out and not changed
    // afterwards.
    if (window->kind != ControlKind::mainWindow) syncControl(window);
}

std::string getWindowText(Hwnd window)
{
    if (window == nullptr) return {};
    std::lock_guard lock(layer().mutex);
    return window->text;
}

void setCheck(Hwnd window, bool checked)
{
    if (window == nullptr) return;
    {
        std::lock_guard lock(layer().mutex);
        window->checked = checked;
    }
    syncControl(window);
}

bool isChecked(Hwnd window)
{
    if (window == nullptr) return false;
    std::lock_guard lock(layer().mutex);
    return window->checked;
}

void enableWindow(Hwnd window, bool enabled)
{
    if (window == nullptr) return;
    {
        std::lock_guard lock(layer().mutex);
        window->enabled = enabled;
    }
    if (window->kind != ControlKind::mainWindow) syncControl(window);
}

bool isWindowEnabled(Hwnd window)
{
    if (window == nullptr) return false;
    std::lock_guard lock(layer().mutex);
    return window->enabled;
}

// These three read without the lock, because id, kind and parent are fixed before the handle is
// returned. A null handle reads as id 0, a main window and no parent.
uint16_t controlIdOf(Hwnd window) { return window == nullptr ? 0 : window->controlId; }
ControlKind kindOf(Hwnd window) { return window == nullptr ? ControlKind::mainWindow : window->kind; }
Hwnd parentOf(Hwnd window) { return window == nullptr ? nullptr : window->parent; }

Rect clientRect(Hwnd window)
{
    if (window == nullptr) return {};
    std::lock_guard lock(layer().mutex);
    return window->kind == ControlKind::mainWindow ? clientOf(*window) : window->rect;
}

Rect getWindowRect(Hwnd window)
{
    if (window == nullptr) return {};
    // For a control the result is in the parent's client coordinates, not the screen's. A
    // top-level window asks the backend instead of using the rectangle recorded at creation.
    if (window->kind != ControlKind::mainWindow) return clientRect(window);
    return gf_windowBackend().screenRect(*window);
}

Hwnd controlById(Hwnd parent, uint16_t controlId)
{
    if (parent == nullptr) return nullptr;
    std::lock_guard lock(layer().mutex);
    // Searches in creation order, so of two controls with the same id the earlier one is found.
    for (Hwnd child : parent->children)
        if (child->controlId == controlId) return child;
    return nullptr;
}

std::vector<Hwnd> childrenOf(Hwnd parent)
{
    if (parent == nullptr) return {};
    std::lock_guard lock(layer().mutex);
    // Returns a copy, so the caller can walk it without the lock while controls are added.
    return parent->children;
}

void setTopMost(Hwnd window, bool topMost)
{
    if (window == nullptr) return;
    {
        std::lock_guard lock(layer().mutex);
        window->topMost = topMost;
    }
    if (isGuiThread()) gf_windowBackend().setTopMost(*window, topMost);
    else enqueue({window, LM_TOPMOST, 0, 0});
}

bool isTopMost(Hwnd window)
{
    if (window == nullptr) return false;
    std::lock_guard lock(layer().mutex);
    return window->topMost;
}

void showWindow(Hwnd window)
{
    if (window == nullptr) return;
    {
        std::lock_guard lock(layer().mutex);
        window->visible = true;
    }
    // Calls the backend directly instead of queueing, so this belongs on the GUI thread, unlike
    // the text and check setters.
    gf_windowBackend().show(*window);
}

bool isWindowVisible(Hwnd window)
{
    if (window == nullptr) return false;
    std::lock_guard lock(layer().mutex);
    return window->visible;
}

bool updateWindow(Hwnd window)
{
    if (window == nullptr) return false;
    bool due;
    {
        std::lock_guard lock(layer().mutex);
        due = window->invalid && window->visible;
    }
    // Skipped for a hidden or valid window, yet the result is still true: it tells that the handle
    // was not null, not that something was painted.
    if (due) gf_windowBackend().paint(*window);
    return true;
}

// Records the area instead of queueing a message, so many calls before the next paint cost one
// WM_PAINT. The paint step finds the flag once the queue is empty.
void invalidateRect(Hwnd window, const Rect* rect, bool erase)
{
    if (window == nullptr) return;
    Layer& l = layer();
    {
        std::lock_guard lock(l.mutex);
        const Rect client = clientOf(*window);
        const Rect part = rect == nullptr ? client : clip(*rect, client);
        // A rectangle outside the client area changes nothing and wakes nobody.
        if (part.empty()) return;
        // Areas add up until beginPaint takes them: (0,0)-(10,10) and then (5,5)-(40,20) give
        // (0,0)-(40,20).
        window->invalidRect = window->invalid ? unite(window->invalidRect, part) : part;
        window->invalid = true;
        // Once asked for, an erase stays due; a later call with false does not cancel it.
        window->eraseRequested = window->eraseRequested || erase;
    }
    if (l.backendChosen.load()) l.backend->wake();
}

// ---- messages ----

bool postMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (window == nullptr) return false;
    enqueue({window, message, wParam, lParam});
    return true;
}

void postQuitMessage(int exitCode)
{
    // The code travels in wParam and is cast back in pumpMessages, so negative codes survive.
    // Messages queued earlier are still dispatched before the loop ends.
    enqueue({nullptr, WM_QUIT, static_cast<WParam>(exitCode), 0});
}

bool pumpMessages(int* exitCode)
{
    if (takeCloseRequest()) {
        // Sent, not posted, so the close is handled ahead of everything waiting in the queue.
        if (Hwnd window = closeSignalWindow()) sendMessage(window, WM_CLOSE, 0, 0);
    }
    for (;;) {
        Message message;
        {
            // Locked for one removal at a time, because dispatch runs procedures that post. What
            // they post is handled in this same call.
            std::lock_guard lock(layer().mutex);
            if (layer().queue.empty()) break;
            message = layer().queue.front();
            layer().queue.pop_front();
        }
        if (message.message == WM_QUIT) {
            if (exitCode != nullptr) *exitCode = static_cast<int>(message.wParam);
            // Leaves without painting; messages behind the quit message stay in the queue.
            return false;
        }
        dispatch(message);
    }
    paintInvalidWindows();
    return true;
}

void wakeMessageLoop()
{
    Layer& l = layer();
    if (l.backendChosen.load()) l.backend->wake();
}

int runMessageLoop()
{
    layer().guiThread = std::this_thread::get_id();
    // Makes the default choice if none was made. The reference is used for the whole loop, so the
    // backend must not be replaced while it runs.
    WindowBackendImpl& backend = gf_windowBackend();
    for (;;) {
        int exitCode = 0;
        if (!pumpMessages(&exitCode)) return exitCode;
        bool idle;
        {
            std::lock_guard lock(layer().mutex);
            // Procedures run by the paint step may have posted messages; checking again avoids
            // waiting while work is queued.
            idle = layer().queue.empty();
        }
        // Messages, paints and a close signal wake the wait; the bound is a safety net only.
        if (idle) backend.wait(1.0);
    }
}

// ---- input from backends ----

void gf_postClick(Window& control) { enqueue({&control, LM_CLICK, 0, 0}); }

void gf_postKey(Window& edit, WParam virtualKey, char character)
{
    // Through unsigned char, so a byte such as 0xE9 is stored as 233 and dispatch gets the same
    // byte back.
    enqueue({&edit, LM_KEY, virtualKey, static_cast<LParam>(static_cast<unsigned char>(character))});
}

void gf_editTextChanged(Window& edit, std::string text)
{
    {
        std::lock_guard lock(layer().mutex);
        // Equal text ends here, so a widget that reports back what the layer itself put there
        // causes no EN_CHANGE.
        if (edit.text == text) return;
        edit.text = std::move(text);
    }
    if (edit.parent != nullptr)
        postMessage(edit.parent, WM_COMMAND, makeWParam(edit.controlId, EN_CHANGE),
                    reinterpret_cast<LParam>(&edit));
}

void gf_postClose(Window& window) { enqueue({&window, WM_CLOSE, 0, 0}); }

// ---- painting ----

namespace {
// Links a window to the context of its running paint. Both pointers are borrowed and hold only
// until gf_dispatchPaint pops the entry.
struct ActivePaint {
    Window* window;
    PaintContext* context;
};
// The paints in progress on this thread (a paint may send messages that paint again).
thread_local std::vector<ActivePaint> t_activePaints;
}

// Brackets one WM_PAINT: the context is on the stack only while the procedure runs, and that is
// how beginPaint finds it. With a null `exposed`, just the area already invalid is painted.
void gf_dispatchPaint(Window& window, PaintContext& context, const Rect* exposed)
{
    if (exposed != nullptr) {
        std::lock_guard lock(layer().mutex);
        const Rect part = clip(*exposed, clientOf(window));
        if (!part.empty()) {
            window.invalidRect = window.invalid ? unite(window.invalidRect, part) : part;
            window.invalid = true;
            // An exposed part is added to what is already invalid and gets its background again.
            window.eraseRequested = true;
        }
    }
    context.window = &window;
    t_activePaints.push_back({&window, &context});
    sendMessage(&window, WM_PAINT, 0, 0);
    t_activePaints.pop_back();
}

Hdc beginPaint(Hwnd window, PaintStruct& paint)
{
    paint = {};
    if (window == nullptr) return nullptr;
    PaintContext* context = nullptr;
    // Searched from the newest entry, so a nested paint of the same window gets the innermost
    // context.
    for (auto it = t_activePaints.rbegin(); it != t_activePaints.rend(); ++it)
        if (it->window == window) {
            context = it->context;
            break;
        }
    if (context == nullptr) return nullptr;   // not inside this window's WM_PAINT
    {
        std::lock_guard lock(layer().mutex);
        // Taken and cleared under one lock: an invalidateRect from another thread during the
        // painting marks the window anew instead of being lost. A second beginPaint in the same
        // WM_PAINT gets an empty rectangle.
        paint.paintRect = window->invalid ? window->invalidRect : Rect{};
        paint.erase = window->eraseRequested;
        window->invalid = false;
        window->eraseRequested = false;
        window->invalidRect = {};
    }
    context->paintRect = paint.paintRect;
    context->erase = paint.erase;
    context->setClip(paint.paintRect);
    // A class without a valid background is not erased here; paint.erase still tells the procedure
    // that an erase was asked for.
    if (paint.erase && window->background.valid && !paint.paintRect.empty())
        context->fill(paint.paintRect, window->background.colour);
    paint.hdc = context;
    return context;
}

void endPaint(Hwnd /*window*/, const PaintStruct& paint)
{
    // hdc is null when beginPaint found no running paint, and then there is nothing to finish.
    if (paint.hdc != nullptr) paint.hdc->finish();
}

void fillRect(Hdc hdc, const Rect& rect, const Brush& brush)
{
    if (hdc == nullptr || !brush.valid || rect.empty()) return;
    Colour colour = brush.colour;
    // 0xFFFFFFFF lies outside 0x00BBGGRR, so rgb() cannot produce it. It serves as a marker that
    // is replaced by the context's current background colour.
    if (colour == stockDcBrush().colour) colour = hdc->backgroundColour;
    hdc->fill(rect, colour);
}

Pen selectPen(Hdc hdc, const Pen& pen)
{
    // A null context gives a pen with valid false; otherwise the caller can select the returned
    // pen again to restore it.
    if (hdc == nullptr) return {};
    Pen previous = hdc->pen;
    hdc->pen = pen;
    return previous;
}

void polyline(Hdc hdc, const Point* points, size_t count)
{
    if (hdc == nullptr || points == nullptr || count < 2) return;
    hdc->lines(std::vector<Point>(points, points + count), hdc->pen.colour, hdc->pen.width);
}

void moveTo(Hdc hdc, int32_t x, int32_t y)
{
    if (hdc != nullptr) hdc->current = {x, y};
}

void lineTo(Hdc hdc, int32_t x, int32_t y)
{
    if (hdc == nullptr) return;
    hdc->lines({hdc->current, {x, y}}, hdc->pen.colour, hdc->pen.width);
    // The end becomes the next start: moveTo(0,0), lineTo(10,0), lineTo(10,5) draws two joined
    // segments.
    hdc->current = {x, y};
}

void textOut(Hdc hdc, int32_t x, int32_t y, std::string_view utf8Text)
{
    if (hdc == nullptr || utf8Text.empty()) return;
    hdc->text({x, y}, utf8Text, hdc->textColour, hdc->backgroundMode == BackgroundMode::opaque,
              hdc->backgroundColour);
}

Colour setTextColour(Hdc hdc, Colour colour)
{
    // 0 is also black, so the result alone does not tell a null context from a previous black.
    if (hdc == nullptr) return 0;
    return std::exchange(hdc->textColour, colour);
}

Colour setBackgroundColour(Hdc hdc, Colour colour)
{
    if (hdc == nullptr) return 0;
    return std::exchange(hdc->backgroundColour, colour);
}

BackgroundMode setBackgroundMode(Hdc hdc, BackgroundMode mode)
{
    if (hdc == nullptr) return BackgroundMode::opaque;
    return std::exchange(hdc->backgroundMode, mode);
}

Point textExtent(Hdc hdc, std::string_view utf8Text)
{
    if (hdc == nullptr) return {};
    return hdc->extent(utf8Text);
}

} // namespace platform
