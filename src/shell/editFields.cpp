// The edit fields of the main window. A field applies its text only at Enter; the value in force
// is then shown again, so a rejected or clamped input is replaced by it.
#include "shell/editFields.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "airportdata/apfData.h"
#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFileStrings.h"
#include "core/utf.h"
#include "parking/parkAirports.h"
#include "refdata/airportList.h"
#include "shell/guiRequests.h"
#include "shell/optionHandlers.h"

using namespace platform;

namespace {

constexpr size_t g_numberFieldUnits = 511;    // what a number field reads of its text
constexpr size_t g_textFieldUnits = 2047;     // what a text field reads
constexpr size_t g_minCallsignLength = 4;
constexpr size_t g_maxCallsignLength = 8;
constexpr size_t g_icaoLength = 4;

bool lf_isEnter(uint32_t message, WParam wParam) { return message == WM_CHAR && wParam == '\r'; }

// The control's text as the system hands it over: at most `units` UTF-16 units, as UTF-8.
// Raises the conversion's exception.
std::string lf_controlText(Hwnd control, size_t units)
{
    // The limit counts UTF-16 units, so the text is widened, cut and converted back; cutting the
    // UTF-8 bytes would shorten non-ASCII text too early.
    std::u16string wide = gf_utf8ToUtf16(getWindowText(control));
    if (wide.size() > units) wide.resize(units);
    return gf_utf16ToUtf8(wide);
}

// The text of a number field; false (logged, the value in force shown again) when it cannot be
// converted.
template <typename Field>
bool lf_numberFieldText(const Field& field, std::string& text)
{
    try {
        text = lf_controlText(field.hwnd, g_numberFieldUnits);
        return true;
    } catch (const std::exception& error) {
        gf_log(error.what());
        field.showInControl();
        return false;
    }
}

// The parking percentage belongs to the airport file: a typed value is never kept.
bool lf_neverSaved(const IntEditParameter& parameter) { return &parameter == &parking_percentage; }

std::string lf_upperCase(std::string text)
{
    // Only a to z change. The bytes of a multi-byte UTF-8 character lie outside that range and
    // pass through untouched.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Characters, not bytes: a callsign with a non-ASCII letter is measured as the user typed it.
size_t lf_characterCount(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out: a callsign of one two-byte
    // letter and three ASCII letters has 5 bytes but counts as 4, which is just long enough.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The standard string-to-float reading, but only a finite number passes: "nan" and "inf" would
// reach MAX_FIT through a rounding of no value.
float lf_parseFiniteFloat(const std::string& text)
{
    // std::stof throws when the text starts with no number or the number does not fit a float;
    // text after the number is ignored, so "2.5h" reads as 2.5.
    const float value = std::stof(text);
    if (!std::isfinite(value)) throw std::invalid_argument("stof: not a finite number");
    return value;
}

void lf_applyIntField(IntEditParameter& parameter)
{
    // Taken before procesTbInt overwrites the value; the MATCHING_DEPTH case compares against it.
    const int32_t before = parameter.current.load();
    if (!procesTbInt(parameter)) return;
    if (&parameter == &LATERAL_RANGE) {
        g_apfParametersChanged = true;
        gf_setTrafficRadius(LATERAL_RANGE.current.load());
    } else if (&parameter == &CUSTOM_MAX_PARK) {
        lf_parkingSettingChanged();
    } else if (&parameter == &MAX_LIVE) {
        // Without active static parking the typed limit is remembered as the user's own; with it,
        // the change counts as one to the airport file's parameters.
        if (!g_staticParkingActive.load()) g_userMaxLive = MAX_LIVE.current.load();
        else g_apfParametersChanged = true;
        // The live aircraft belong to the run thread: it applies the new limit.
        g_liveLimitRequest.exchange(true);
    } else if (&parameter == &MATCHING_DEPTH) {
        // Only a rise sends the request: 3 to 5 does, 5 to 3 does not.
        if (MATCHING_DEPTH.current.load() > before) g_clearUnmatchedRequest.exchange(true);
    }
}

void lf_applyObjectIdCallsign()
{
    const std::string text = lf_readControlText(CALLSIGN_2_OBJECTID.controlId);
    if (text.empty()) {
        // An emptied field clears the stored callsign but sends no request; only a new callsign
        // does.
        if (!CALLSIGN_2_OBJECTID.current.empty()) {
            CALLSIGN_2_OBJECTID.current = std::string();
            CALLSIGN_2_OBJECTID.showInControl();
        }
        return;
    }
    CALLSIGN_2_OBJECTID.current = lf_upperCase(text);   // not kept in parameters.xml
    CALLSIGN_2_OBJECTID.showInControl();
    g_objectIdRequest.exchange(true);
}

void lf_applyInstallPath()
{
    StringParameter& installPath = MSFS_2020.current.load() ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH;
    lf_newSimPath(installPath, lf_readControlText(ALL_INSTALL_PATH.controlId));
}

} // namespace

// The saved procedure must be the field's own, as every message but Enter is passed to it. Enter
// ends here with 0, so the edit control never handles it.
LResult lf_intEditProc(IntEditParameter& parameter, Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (!lf_isEnter(message, wParam)) return callWindowProc(parameter.savedWndProc, window, message, wParam, lParam);
    // Cleared before the value is applied, so that the message from applying it stays visible.
    gf_clearStatus();
    lf_applyIntField(parameter);
    return 0;
}

LResult lf_textEditProc(TextParameter& parameter, Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (!lf_isEnter(message, wParam)) return callWindowProc(parameter.savedWndProc, window, message, wParam, lParam);
    gf_clearStatus();
    // Fields are told apart by address, so the parameter passed in must be the global object
    // itself, not a copy. Enter in a text field not listed here is swallowed without effect.
    if (&parameter == &BLOCK_CALLSIGN) lf_applyBlockCallsign();
    else if (&parameter == &DESTINATION) lf_applyDestination();
    else if (&parameter == &CALLSIGN_2_OBJECTID) lf_applyObjectIdCallsign();
    else if (&parameter == &ALL_INSTALL_PATH) lf_applyInstallPath();
    return 0;
}

LResult lf_maxFitEditProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    if (!lf_isEnter(message, wParam)) return callWindowProc(MAX_FIT_FL.savedWndProc, window, message, wParam, lParam);
    gf_clearStatus();
    // MAX_FIT belongs to the loaded airport file: without one nothing changes.
    if (g_staticParkingActive.load() && procesTbFloat(MAX_FIT_FL)) lf_parkingSettingChanged();
    return 0;
}

// Returns true when a value was stored, even if the default or the clamping lands on the old one:
// with a maximum of 100 in force, typing 500 still counts as a change. On every path past the text
// conversion the field is redrawn from the value in force, which also removes rejected text.
bool procesTbInt(IntEditParameter& parameter)
{
    std::string text;
    if (!lf_numberFieldText(parameter, text)) return false;
    bool changed = false;
    if (text.empty()) {
        // An emptied field means the default, except for the parking percentage, which becomes 0
        // and is not saved.
        parameter.current = lf_neverSaved(parameter) ? 0 : parameter.clamp(parameter.defaultValue);
        if (!lf_neverSaved(parameter)) parameter.save();
        changed = true;
    } else {
        try {
            // std::stoi stops at the first character that is no digit, so "12abc" reads as 12;
            // "abc" raises invalid_argument.
            const int value = std::stoi(text);
            if (value == parameter.current.load()) {
                gf_setStatus(qel::format("Same {} value {}, no changes made", parameter.name, value), true);
            } else {
                parameter.current = parameter.clamp(value);
                if (!lf_neverSaved(parameter)) parameter.save();
                changed = true;
            }
        } catch (const std::invalid_argument&) {
            gf_setStatus(qel::format("invalid input: {}", text), true);
        } catch (const std::out_of_range& error) {
            // A number too large for int, such as 99999999999, is only logged; the status line
            // stays empty and the old value returns to the field.
            gf_logWarning(qel::format("procesTbInt exception {}, h={} ", error.what(), text));
        }
    }
    if (changed) gf_setStatus(qel::format("The new {} is {}", parameter.name, parameter.current.load()), false);
    parameter.showInControl();
    return changed;
}

// Writes MAX_FIT whatever parameter is passed, so it suits only the field that shows MAX_FIT in
// hours. MAX_FIT is the value saved; the hours are derived from it as MAX_FIT x 0.5 + 0.5.
bool procesTbFloat(FloatEditParameter& parameter)
{
    std::string text;
    if (!lf_numberFieldText(parameter, text)) return false;
    auto clampHours = [&parameter](float hours) { return std::clamp(hours, parameter.minimum, parameter.maximum); };
    bool changed = false;
    if (text.empty()) {
        // Both defaults are taken as they stand, without conversion, so they have to agree with
        // each other by the same formula.
        parameter.current = clampHours(parameter.defaultValue);
        MAX_FIT.current = MAX_FIT.clamp(MAX_FIT.defaultValue);
        MAX_FIT.save();
        changed = true;
    } else {
        try {
            const float value = lf_parseFiniteFloat(text);
            if (value == parameter.current.load()) {
                gf_setStatus(qel::format("Same {} value {}, no changes made", parameter.name, value), true);
            } else {
                const float hours = clampHours(value);
                // For 3.3 hours this gives lround(6.6) - 1 = 6, and the line below turns 6 back
                // into 3.5 hours. Halves round up: 1.25 hours gives 3 - 1 = 2, shown as 1.5.
                MAX_FIT.current = MAX_FIT.clamp(std::lround(2.0f * hours) - 1);
                MAX_FIT.save();
                // The hours snap to the half-hour that MAX_FIT stands for.
                parameter.current = clampHours(static_cast<float>(MAX_FIT.current.load()) * 0.5f + 0.5f);
                changed = true;
            }
        } catch (const std::exception& error) {
            gf_log(qel::format("procesTbFloat exception {}, h={} ", error.what(), text));
        }
    }
    if (changed) gf_setStatus(qel::format("The new {} is {:.1F}", parameter.name, parameter.current.load()), false);
    parameter.showInControl();
    return changed;
}

std::string lf_readControlText(uint16_t controlId)
{
    try {
        return gf_trim(lf_controlText(controlById(MainWindow::mainHwnd.load(), controlId), g_textFieldUnits));
    } catch (const std::exception& error) {
        gf_log(error.what());
        return {};
    }
}

// An emptied field is handed to lf_unblockCallsign, so Enter on an empty field and a direct call
// of that function end in the same state. A rejected or repeated callsign puts the one in force
// back into the field and sends no request.
void lf_applyBlockCallsign()
{
    gf_clearStatus();
    const std::string text = lf_readControlText(BLOCK_CALLSIGN.controlId);
    if (text.empty()) {
        if (!BLOCK_CALLSIGN.current.empty()) lf_unblockCallsign();
        return;
    }
    const size_t length = lf_characterCount(text);
    if (length < g_minCallsignLength || length > g_maxCallsignLength) {
        gf_setStatus(qel::format("callsign \"{}\" is not valid", text), true);
        BLOCK_CALLSIGN.showInControl();
        return;
    }
    // Stored in upper case, so the comparison below treats "abc123" and "ABC123" as the same
    // callsign.
    const std::string callsign = lf_upperCase(text);
    if (BLOCK_CALLSIGN.current == callsign) {
        gf_setStatus(qel::format("callsign \"{}\" was already set ...", callsign), true);
        BLOCK_CALLSIGN.showInControl();
        return;
    }
    // The callsign is set before the request is raised, so that whoever takes the request finds
    // the new value in place.
    BLOCK_CALLSIGN.set(callsign);
    BLOCK_CALLSIGN.showInControl();
    UNBLOCK_BUTTON.enable(true);
    gf_setStatus(qel::format("live aircraft with callsign \"{}\" will be blocked", callsign), true);
    g_blockCallsignRequest.exchange(true);
}

void lf_unblockCallsign()
{
    if (BLOCK_CALLSIGN.current.empty()) return;
    // Copied before the setting is emptied, because the status message still names it.
    const std::string callsign = BLOCK_CALLSIGN.get();
    BLOCK_CALLSIGN.set(std::string());
    BLOCK_CALLSIGN.showInControl();
    UNBLOCK_BUTTON.enable(false);
    gf_setStatus(qel::format("no more blocking of live aircraft \"{}\"", callsign), true);
    g_blockCallsignRequest.exchange(true);
}

// Checks the text in steps, from its length through a comparison with the present destination to
// the airport list, and calls lf_setDestination only when all pass. Each rejection puts the
// destination in force back into the field.
void lf_applyDestination()
{
    gf_clearStatus();
    const std::string text = lf_readControlText(DESTINATION.controlId);
    if (text.empty()) {
        // Only the value in force is emptied; the park airport list keeps its order.
        DESTINATION.current = std::string();   // parameters.xml keeps the destination stored
        REREAD_BUTTON.enable(true);
        gf_setStatus("destination set to empty", true);
        return;
    }
    // Counts bytes, which equals letters for ASCII codes; other text of four bytes still has to
    // pass the airport lookup.
    if (text.size() != g_icaoLength) {
        gf_setStatus(qel::format("destination \"{}\" is not valid", text), true);
        DESTINATION.showInControl();
        return;
    }
    const std::string code = lf_upperCase(text);
    // Entering the present destination again stops here, so it does not move that airport back to
    // the front of the list.
    if (DESTINATION.current == code) {
        gf_setStatus(qel::format("destination \"{}\" was already set ...", code), true);
        DESTINATION.showInControl();
        return;
    }
    const std::optional<Airport> airport = gf_findAirport(code);
    if (!airport) {
        gf_setStatus(qel::format("destination \"{}\" is unknown ...", code), true);
        DESTINATION.showInControl();
        return;
    }
    lf_setDestination(code, airport->lat, airport->lon);
}

// Takes the code and position as given, without a lookup or a length check, so the caller must
// have validated them.
void lf_setDestination(const std::string& icao, double latitude, double longitude)
{
    DESTINATION.set(icao);
    DESTINATION.showInControl();
    gf_setStatus(qel::format("New destination: {}", icao), true);
    // The destination becomes the preferred park airport (the list file gains it when new).
    gf_putParkAirportFirst(icao, latitude, longitude);
    // The counterpart of emptying the field, which enables this button again.
    REREAD_BUTTON.enable(false);
}
