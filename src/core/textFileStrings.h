#pragma once
// Splitting, trimming and matching of texts, shared by the readers of every subsystem.
#include <string>
#include <string_view>
#include <vector>

#include "core/geodesy.h"

// Without leading and trailing " \t\n\r".
std::string gf_trim(std::string_view text);
// Items between "," (";"), each trimmed: "" gives none, a trailing separator no empty last item,
// an empty item between two separators stays.
std::vector<std::string> gf_splitCommaList(std::string_view text);
std::vector<std::string> gf_splitSemicolonList(std::string_view text);
// When the text holds any of " \t\n\r": its comma items trimmed and joined with ",".
void gf_trimCommaList(std::string& text);
// The part before the first ":"; `after` gets the part after it when there is exactly one ":", else "".
std::string gf_splitAtColon(std::string_view text, std::string& after);
// Between the first two double quotes; the whole text without quotes; "" when there is no second quote.
std::string gf_quotedText(std::string_view text);
bool gf_contains(const std::string& text, std::string_view part);
// The text is the code followed by "*".
bool gf_equalsStarred(std::string_view code, std::string_view text);
// `text` with a..z made upper case equals `upperCase`.
bool gf_matchesUpperCase(std::string_view upperCase, std::string_view text);
// "{:.1F}", or "{:.0f}" when the fraction is exactly zero ("24", "0.5").
std::string gf_floatText(float value);
// "{:.6f},{:.6f}" of latitude and longitude.
std::string gf_latLonText(const LatLon& position);
