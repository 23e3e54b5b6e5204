#include "core/version.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>

#include "core/format.h"

const Version g_programVersion = gf_parseVersion("10.4.3");

std::string Version::text() const
{
    return qel::format("{}.{}.{}", major, minor, patch);
}

namespace {

bool lf_isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number that fits 32 bits.
bool lf_readNumber(std::string_view digits, int32_t& out)
{
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return result.ec == std::errc{} && result.ptr == digits.data() + digits.size();
}

// The whole text is three runs of decimal digits, each two separated by exactly one character that
// is not a digit: "10.4.3", "10-4-3", but not "12345" (digits cannot stand in for a separator).
// Matched by hand: the standard library's regular expressions recurse once per character and run
// out of stack on a long text, and the text comes from files and the download server.
bool lf_matchVersionText(std::string_view text, std::string_view (&groups)[3])
{
    size_t at = 0;
    for (int group = 0; group < 3; ++group) {
        if (group > 0) {
            if (at == text.size() || lf_isDigit(text[at]))
                return false;
            ++at;
        }
        const size_t start = at;
        while (at < text.size() && lf_isDigit(text[at]))
            ++at;
        if (at == start)
            return false;
        groups[group] = text.substr(start, at - start);
    }
    return at == text.size();
}

}  // namespace

Version gf_parseVersion(std::string_view text)
{
    Version version;
    if (text.empty())
        return version;

    std::string_view groups[3];
    if (lf_matchVersionText(text, groups)) {
        int32_t* const fields[] = {&version.major, &version.minor, &version.patch};
        for (int i = 0; i < 3; ++i) {
            if (!lf_readNumber(groups[i], *fields[i]))
                break;
        }
        return version;
    }

    const std::string whole(text);
    try {
        const nlohmann::json json = nlohmann::json::parse(whole);
        int32_t* const fields[] = {&version.major, &version.minor, &version.patch};
        const char* const names[] = {"major", "minor", "patch"};
        for (int i = 0; i < 3; ++i) {
            const nlohmann::json& member = json.at(names[i]);
            if (!member.is_number())
                break;
            // A number beyond 32 bits ends the reading, as in the text form.
            const double value = member.get<double>();
            if (value < INT32_MIN || value > INT32_MAX)
                break;
            *fields[i] = member.get<int32_t>();
        }
    } catch (const std::exception&) {
        // Neither form, a missing member or one that is no number: keep what was read.
    }
    return version;
}
