/*
 * Cuts, trims, compares and formats short texts without keeping any state. The two list splitters
 * share lf_splitList, which trims each item with gf_trim, and gf_trimCommaList rebuilds a text
 * from the split items. Results are new strings, so they do not depend on the lifetime of the
 * views passed in.
 */
#include "core/textFileStrings.h"

#include <cmath>

#include "core/format.h"

namespace {

constexpr std::string_view g_blanks = " \t\n\r";

// Items up to each separator, read the way a stream of lines would be: no item for an empty text and
// none after a trailing separator.
std::vector<std::string> lf_splitList(std::string_view text, char separator, size_t reserve)
{
    std::vector<std::string> items;
    items.reserve(reserve);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        // Without this the last item would leave `end` at npos, and npos + 1 wraps to 0 and starts
        // the text again.
        if (end == std::string_view::npos) end = text.size();
        items.push_back(gf_trim(text.substr(start, end - start)));
        // For "a,,b," the starts are 0, 2, 3 and 5; 5 is the size, so the items are "a", "" and
        // "b".
        start = end + 1;
    }
    return items;
}

}  // namespace

std::string gf_trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(g_blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(g_blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> gf_splitCommaList(std::string_view text) { return lf_splitList(text, ',', 24); }

std::vector<std::string> gf_splitSemicolonList(std::string_view text) { return lf_splitList(text, ';', 16); }

void gf_trimCommaList(std::string& text)
{
    // A text without blanks stays exactly as it is: "a,b," keeps its last comma, while "a, b,"
    // becomes "a,b".
    if (text.find_first_of(g_blanks) == std::string::npos) return;
    std::string joined;
    // A flag rather than a test for an empty `joined`, since the first item may be empty: " ,b"
    // must give ",b".
    bool first = true;
    for (const std::string& item : gf_splitCommaList(text)) {
        if (!first) joined += ',';
        joined += item;
        first = false;
    }
    text = std::move(joined);
}

std::string gf_splitAtColon(std::string_view text, std::string& after)
{
    const size_t colon = text.find(':');
    // Emptied before `text` is read further, so `text` must not view the string passed as `after`.
    // "a:b" gives "a" and "b"; "a:b:c" gives "a" and "".
    after.clear();
    if (colon == std::string_view::npos) return std::string(text);
    if (text.find(':', colon + 1) == std::string_view::npos) after = std::string(text.substr(colon + 1));
    return std::string(text.substr(0, colon));
}

std::string gf_quotedText(std::string_view text)
{
    const size_t open = text.find('"');
    if (open == std::string_view::npos) return std::string(text);
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

bool gf_contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool gf_equalsStarred(std::string_view code, std::string_view text)
{
    // The size test comes first and keeps back() away from an empty text.
    return text.size() == code.size() + 1 && text.substr(0, code.size()) == code && text.back() == '*';
}

bool gf_matchesUpperCase(std::string_view upperCase, std::string_view text)
{
    if (upperCase.size() != text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only `text` is converted, so a lower-case letter in `upperCase` never matches; bytes
        // outside a..z are compared unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperCase[i]) return false;
    }
    return true;
}

std::string gf_floatText(float value)
{
    float whole = 0.0f;
    if (std::modf(value, &whole) == 0.0f) return qel::format("{:.0f}", value);
    return qel::format("{:.1F}", value);
}

std::string gf_latLonText(const LatLon& position)
{
    return qel::format("{:.6f},{:.6f}", position.latitude, position.longitude);
}
