#pragma once
// The main window's edit fields: a typed value is applied when the user presses Enter in the
// field (WM_CHAR 13, which the field then swallows); every other message goes on to the field's
// own procedure. GUI thread, except lf_setDestination, which the start of a run calls too.
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "platform/window.h"

// Procedures of the integer fields, the text fields and the MAX_FIT_FL field.
platform::LResult lf_intEditProc(IntEditParameter& parameter, platform::Hwnd window, uint32_t message,
                                 platform::WParam wParam, platform::LParam lParam);
platform::LResult lf_textEditProc(TextParameter& parameter, platform::Hwnd window, uint32_t message,
                                  platform::WParam wParam, platform::LParam lParam);
platform::LResult lf_maxFitEditProc(platform::Hwnd window, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam);

// Applies the text of an integer field: true when the value changed. The field then shows the
// value in force.
bool procesTbInt(IntEditParameter& parameter);
// The same for MAX_FIT_FL (hours), which stands for MAX_FIT (half-hours, saved).
bool procesTbFloat(FloatEditParameter& parameter);

// The text of a control of the main window (at most 2047 UTF-16 units), trimmed; empty (and
// logged) when it cannot be converted.
std::string lf_readControlText(uint16_t controlId);

// BLOCK_CALLSIGN: a new callsign is blocked, an emptied field stops blocking.
void lf_applyBlockCallsign();
void lf_unblockCallsign();
// DESTINATION: a known 4-letter ICAO code becomes the destination.
void lf_applyDestination();
// The destination airport is saved, shown and made the first park airport.
void lf_setDestination(const std::string& icao, double latitude, double longitude);
