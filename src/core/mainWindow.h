#pragma once
// The one process-wide main window object: the drawing objects and everything the window
// shows. Many subsystems write its display members; only the GUI thread paints them.
// Numbers and flags are atomic; texts are replaced and read under g_statusMutex (use
// gf_setDisplayText / gf_displayText), and a writer then invalidates the panel that shows
// the value (gf_invalidatePanel). The window position settings MAIN_WINDOW_X/Y are the
// parameter objects of core/settings.h.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window.h"

// Guards statusText, errorText and every other text of the display state. Taken before the
// log mutex, never after it.
extern std::mutex g_statusMutex;

// The panels that a writer invalidates after changing what they show (x 0 to 880).
inline constexpr platform::Rect g_headerPanel{0, 28, 880, 112};
inline constexpr platform::Rect g_optionPanel{0, 112, 880, 392};
inline constexpr platform::Rect g_parkingPanel{0, 392, 880, 448};
inline constexpr platform::Rect g_statusPanel{0, 448, 880, 476};

inline constexpr int32_t g_mainWindowWidth = 880;
inline constexpr int32_t g_mainWindowHeight = 516;

struct LineSegment {
    platform::Point from;
    platform::Point to;
};

class MainWindow {
public:
    MainWindow();
    virtual ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Drawing objects; they live until the process ends.
    static inline const platform::Brush errorBrush = platform::createSolidBrush(platform::rgb(255, 0, 0));
    static inline const platform::Brush panelBrush = platform::createSolidBrush(platform::rgb(153, 204, 255));
    static inline const platform::Brush blackBrush = platform::createSolidBrush(platform::rgb(0, 0, 0));
    static inline const platform::Brush statusBrush = platform::createSolidBrush(platform::rgb(50, 205, 50));
    static inline const platform::Brush yellowBrush = platform::createSolidBrush(platform::rgb(255, 255, 0));
    static inline const platform::Pen blackPen = platform::createPen(platform::rgb(0, 0, 0), 1);
    static inline const platform::Pen whitePen = platform::createPen(platform::rgb(255, 255, 255), 1);
    // The black lines of the option panel (the vertical at x 642 is drawn beside them).
    static inline const std::array<LineSegment, 7> separatorLines{{
        {{0, 140}, {880, 140}},
        {{0, 168}, {642, 168}},
        {{0, 196}, {642, 196}},
        {{0, 224}, {642, 224}},
        {{0, 252}, {642, 252}},
        {{0, 280}, {642, 280}},
        {{0, 308}, {880, 308}},
    }};

    // The paint in progress (GUI thread only) and the main window, parent of every control.
    static inline platform::Hdc paintDc = nullptr;
    static inline std::atomic<platform::Hwnd> mainHwnd{nullptr};

    // Display state. Texts: under g_statusMutex.
    static inline std::string statusText;            // passing text of the status line
    static inline std::string errorText;             // sticky error text of the status line
    static inline std::string userAircraftText;
    static inline std::string airportNameText;
    static inline std::string publisherText;
    static inline std::string qualityText;
    static inline std::string simulatorText;
    static inline std::string rtEditionText;
    static inline std::string userStandText;
    static inline std::string callsignObjectIdText;

    static inline std::atomic<float> staticAverageFit{-1.0f};   // hours, -1 unknown
    static inline std::atomic<float> liveAverageFit{-1.0f};     // hours, -1 unknown
    static inline std::atomic<int64_t> liveryCount{-1};         // -1 before the first scan
    static inline std::atomic<int32_t> parkingPanelY{399};
    // Under g_statusMutex with the status texts; atomic so the once-a-second work can read.
    static inline std::atomic<int32_t> statusSeconds{0};
    static inline std::atomic<int32_t> statusShownAt{0};        // 0: no passing text
    static inline std::atomic<int32_t> learnedUpdates{0};
    static inline std::atomic<int32_t> liveCount{0};
    static inline std::atomic<int32_t> simaddonAirportCount{0};
    static inline std::atomic<int32_t> thirdPartyAirportCount{0};
    static inline std::atomic<int32_t> maxParkCount{0};
    static inline std::atomic<int32_t> maxParkPercent{0};
    static inline std::atomic<int32_t> parkedLiveCount{0};
    static inline std::atomic<int32_t> parkedStaticCount{0};
    static inline std::atomic<int32_t> qnhValue{0};             // hPa
    static inline std::atomic<int32_t> standCount{0};
    static inline std::atomic<int32_t> nextAdjustmentMinutes{0};
    static inline std::atomic<bool> handmadeAirport{false};
    static inline std::atomic<bool> rtIdle{true};
    static inline std::atomic<bool> rtLampOn{false};
    static inline std::atomic<bool> airportFileLoaded{false};
    static inline std::atomic<bool> simConnected{false};
    static inline std::atomic<bool> flightRunning{false};
    static inline std::atomic<bool> userAircraftKnown{true};
    static inline std::atomic<bool> softPassFound{false};
    static inline std::atomic<bool> reservedStandFound{false};
    static inline std::atomic<bool> ready{false};               // set last by the constructor
    // Reader lamps: 1 datagrams arrive, 2 none since the last check, 3 stopped / not started.
    static inline std::atomic<int32_t> trafficLamp{3};
    static inline std::atomic<int32_t> weatherLamp{3};

    // A restart's reset: every display member back to its initial value, except liveryCount,
    // simaddonAirportCount, thirdPartyAirportCount, maxParkPercent, nextAdjustmentMinutes,
    // reservedStandFound and callsignObjectIdText. Takes g_statusMutex.
    static void resetDisplayState();
};

// The process-wide object (its construction sets MainWindow::ready).
extern MainWindow g_mainWindow;

// How a panel gets repainted: the shell installs a function that invalidates the rectangle
// of the main window (with erasing). Until then, invalidation does nothing.
using InvalidateHook = void (*)(const platform::Rect& rect);
void gf_setInvalidateHook(InvalidateHook hook);
// Asks the GUI thread to repaint a panel; any thread.
void gf_invalidatePanel(const platform::Rect& panel);

// Replaces a display text under g_statusMutex, then invalidates `panel`.
void gf_setDisplayText(std::string& text, std::string value, const platform::Rect& panel);
// A copy of a display text, taken under g_statusMutex.
std::string gf_displayText(const std::string& text);
