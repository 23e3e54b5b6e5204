/*
 * Builds the main window's controls, answers its messages and keeps its position between runs. One
 * table of rows drives both the creation of the controls and the lookup from an edit field's
 * handle back to its parameter, which the field procedures need for each message. Clicks go on to
 * lf_onCommand, and starting a run is passed to a start-up thread. Closing is only requested at
 * first; the position is saved and the log closed when WM_END_PROGRAM arrives. A saved coordinate
 * lying on a bound of its range is treated as unknown, both on saving and on reading.
 */
#include "shell/mainWindowProc.h"

#include <pugixml.hpp>

#include <array>
#include <ctime>

#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/folders.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/timeText.h"
#include "shell/editFields.h"
#include "shell/entry.h"
#include "shell/exitPath.h"
#include "shell/paint.h"
#include "shell/startUp.h"

using namespace platform;

namespace {

const Brush g_dcBrush = stockDcBrush();

// The edit fields' procedures, bound to their parameter through the field's handle.
ParameterControl* lf_editParameterOf(Hwnd edit);

LResult lf_intFieldProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    // The lookup gives null for a handle that no row holds, and the cast gives null for another
    // kind of parameter; both cases fall through to the default edit handling.
    if (auto* parameter = dynamic_cast<IntEditParameter*>(lf_editParameterOf(window)))
        return lf_intEditProc(*parameter, window, message, wParam, lParam);
    return defaultEditProc(window, message, wParam, lParam);
}
LResult lf_textFieldProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (auto* parameter = dynamic_cast<TextParameter*>(lf_editParameterOf(window)))
        return lf_textEditProc(*parameter, window, message, wParam, lParam);
    return defaultEditProc(window, message, wParam, lParam);
}

// The main window's controls in the order they are created.
struct ControlRow {
    // Each row sets exactly one of these three pointers, and that choice decides which kind of
    // control is created.
    CheckBoxParameter* checkBox = nullptr;
    ParameterControl* edit = nullptr;
    PushButton* button = nullptr;
    int32_t x = 0;
    // Used for edit fields and push buttons; check box rows leave it 0 because their creation
    // takes no width.
    int32_t width = 0;
    // Set for edit fields only.
    WndProc procedure = nullptr;
};

// The row order is the creation order. A new row needs the array size raised here and in the
// definition below: too many rows do not compile, while a size too large leaves empty rows, which
// both users of the table skip.
const std::array<ControlRow, 40>& lf_controlRows()
{
    static const std::array<ControlRow, 40> rows{{
        {&MSFS_2020, nullptr, nullptr, 5, 0, nullptr},
        {nullptr, &ALL_INSTALL_PATH, nullptr, 111, 1200, lf_textFieldProc},
        {&SCAN_LIVERIES, nullptr, nullptr, 5, 0, nullptr},
        {&LIG_AUTOMATIC, nullptr, nullptr, 217, 0, nullptr},
        {&LIG_PRIORITIZE, nullptr, nullptr, 323, 0, nullptr},
        {&SUPPRESS_STUB, nullptr, nullptr, 430, 0, nullptr},
        {&LOG, nullptr, nullptr, 652, 0, nullptr},
        {&ALWAYS_ON_TOP, nullptr, nullptr, 748, 0, nullptr},
        {&SCAN_AIRPORTS, nullptr, nullptr, 5, 0, nullptr},
        {&NAV_LIGHTS_WHILE_PARKED, nullptr, nullptr, 652, 0, nullptr},
        {&LEARN_SOFT, nullptr, nullptr, 748, 0, nullptr},
        {nullptr, &MATCHING_DEPTH, nullptr, 217, 24, lf_intFieldProc},
        {&LIGHT_AIRCRAFT, nullptr, nullptr, 323, 0, nullptr},
        {&HELICOPTERS, nullptr, nullptr, 430, 0, nullptr},
        {&HIGH_PERF_AIRCRAFT, nullptr, nullptr, 536, 0, nullptr},
        {&AEROWINX, nullptr, nullptr, 652, 0, nullptr},
        {&GUID_CHANGES, nullptr, nullptr, 748, 0, nullptr},
        {nullptr, &LATERAL_RANGE, nullptr, 217, 34, lf_intFieldProc},
        {&AUTO_RANGE, nullptr, nullptr, 323, 0, nullptr},
        {nullptr, &AUTO_RANGE_ABOVE_HEIGHT, nullptr, 455, 34, lf_intFieldProc},
        {&CALLSIGN_OBJECTIDS, nullptr, nullptr, 748, 0, nullptr},
        {&COLLISION_USER_GND, nullptr, nullptr, 217, 0, nullptr},
        {&COLLISION_USER_AIR, nullptr, nullptr, 323, 0, nullptr},
        {&COLLISION_LIVE_PARKED_GND, nullptr, nullptr, 430, 0, nullptr},
        {nullptr, &BLOCK_CALLSIGN, nullptr, 217, 100, lf_textFieldProc},
        {nullptr, nullptr, &UNBLOCK_BUTTON, 323, 70, nullptr},
        {nullptr, &CALLSIGN_2_OBJECTID, nullptr, 475, 100, lf_textFieldProc},
        {nullptr, &CUSTOM_MAX_PARK, nullptr, 353, 34, lf_intFieldProc},
        {nullptr, &MAX_LIVE, nullptr, 601, 34, lf_intFieldProc},
        {nullptr, &DESTINATION, nullptr, 217, 50, lf_textFieldProc},
        {nullptr, &AIRPORT_RANGE, nullptr, 353, 34, lf_intFieldProc},
        {nullptr, &AIRPORT_HEIGHT, nullptr, 566, 50, lf_intFieldProc},
        {&PARK_FAKE, nullptr, nullptr, 5, 0, nullptr},
        {&WEEK, nullptr, nullptr, 71, 0, nullptr},
        {&PARK_SOFT, nullptr, nullptr, 151, 0, nullptr},
        {nullptr, &parking_percentage, nullptr, 323, 34, lf_intFieldProc},
        {&INITIAL_LOAD_ONLY, nullptr, nullptr, 430, 0, nullptr},
        {nullptr, &MAX_FIT_FL, nullptr, 566, 24, lf_maxFitEditProc},
        {nullptr, nullptr, &REREAD_BUTTON, 758, 90, nullptr},
        {nullptr, nullptr, &FLUSH_STATIC_BUTTON, 758, 90, nullptr},
    }};
    return rows;
}

ParameterControl* lf_editParameterOf(Hwnd edit)
{
    // Finds a field only once its handle is stored in the parameter, so messages that arrive
    // earlier get the default handling.
    for (const ControlRow& row : lf_controlRows())
        if (row.edit != nullptr && row.edit->hwnd == edit) return row.edit;
    return nullptr;
}

// Saves a window coordinate clamped to its range.
void lf_savePosition(IntParameter& parameter, int32_t value)
{
    // A coordinate outside the range ends up exactly on a bound, which is the mark lf_onBound
    // looks for afterwards.
    parameter.current = parameter.clamp(value);
    parameter.save();
}

bool lf_onBound(const IntParameter& parameter)
{
    // A clamped value cannot be told from one that really equals the bound, so both count as
    // unknown.
    const int32_t value = parameter.current.load();
    return value == parameter.minimum || value == parameter.maximum;
}

void lf_endProgram(Hwnd window)
{
    // The position is saved while the window still exists and the log is still open; the closing
    // time is then logged and flushed before the log is closed, and the quit message comes last.
    lf_saveWindowPosition(window);
    gf_log(gf_utcTimeText(std::time(nullptr)));
    gf_flushLog();
    gf_closeLog();
    postQuitMessage(0);
}

} // namespace

void lf_createControls(Hwnd window, void* /*creationData*/)
{
    for (const ControlRow& row : lf_controlRows()) {
        if (row.checkBox != nullptr) row.checkBox->createControl(window, row.x);
        else if (row.edit != nullptr) row.edit->createEditControl(window, row.x, row.width, row.procedure);
        else if (row.button != nullptr) row.button->createControl(window, row.x, row.width);
    }
    invalidateRect(window, &g_optionPanel, true);
}

void lf_keepWindowPosition(int32_t previousX, int32_t previousY)
{
    // Each axis is judged alone. If the range were 0 to 3000, a minimised window at -32000 would
    // be clamped to 0 and the previous x put back, while a y of 200 would stay as saved.
    if (lf_onBound(MAIN_WINDOW_X)) lf_savePosition(MAIN_WINDOW_X, previousX);
    if (lf_onBound(MAIN_WINDOW_Y)) lf_savePosition(MAIN_WINDOW_Y, previousY);
}

void lf_saveWindowPosition(Hwnd window)
{
    const Rect rect = getWindowRect(window);
    // Both old values must be read before the saves below overwrite them, since
    // lf_keepWindowPosition may need them again.
    const int32_t previousX = MAIN_WINDOW_X.current;
    const int32_t previousY = MAIN_WINDOW_Y.current;
    lf_savePosition(MAIN_WINDOW_X, rect.left);
    lf_savePosition(MAIN_WINDOW_Y, rect.top);
    lf_keepWindowPosition(previousX, previousY);
}

void lf_readWindowPosition()
{
    pugi::xml_document document;
    // Without a path or a readable file the coordinates keep the values they already have.
    if (g_parametersPath.empty() || !document.load_file(g_parametersPath.c_str())) return;
    for (IntParameter* parameter : {&MAIN_WINDOW_X, &MAIN_WINDOW_Y}) {
        parameter->read(document, false);
        // Replacing the value here keeps a position left on a bound from being used again at each
        // start.
        if (lf_onBound(*parameter)) lf_savePosition(*parameter, parameter->defaultValue);
    }
}

LResult lf_wndProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    // Stored at each message, so the handle is already known while WM_CREATE builds the controls.
    MainWindow::mainHwnd = window;
    switch (message) {
    case WM_CREATE:
        lf_createControls(window, reinterpret_cast<void*>(lParam));
        return 0;
    case WM_PAINT: {
        PaintStruct paint;
        // The begin and end calls must stay paired: they mark the area as painted, and without
        // them Windows would keep sending WM_PAINT.
        Hdc hdc = beginPaint(window, paint);
        paintWindow(hdc);
        endPaint(window, paint);
        // The context ends with the paint: nothing may draw into it afterwards.
        MainWindow::paintDc = nullptr;
        return 0;
    }
    case WM_CLOSE:
        gf_setStatus(qel::format("Close window button clicked, closing {} ...", g_productName), false);
        gf_writeWindowSnapshot();
        // Returning 0 without the default handling keeps the window alive, as the default would
        // destroy it at once. The window thus stays while the program shuts down.
        gf_requestClose();
        return 0;
    case WM_COMMAND:
        lf_onCommand(wParam);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        Hdc hdc = reinterpret_cast<Hdc>(wParam);
        // The text background is filled with the panel's colour, so fields and labels blend into
        // the panel.
        setBackgroundMode(hdc, BackgroundMode::opaque);
        setBackgroundColour(hdc, MainWindow::panelBrush.colour);
        return reinterpret_cast<LResult>(&g_dcBrush);
    }
    case WM_START_RUN:
        // The start-up work gets its own thread, so the window goes on answering messages.
        gf_startStartUpThread();
        return 0;
    case WM_END_PROGRAM:
        lf_endProgram(window);
        return 0;
    case WM_DESTROY:
        postQuitMessage(0);
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}
