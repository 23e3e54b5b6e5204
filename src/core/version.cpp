#include "core/version.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <regex>

#include "core/format.h"

const Version g_programVersion = gf_parseVersion("10.4.3");

std::string Version::text() const
{
    return qel::format("{}.{}.{}", major, minor, patch);
}

namespace {

// A whole decimal number that fits 32 bits.
bool lf_readNumber(const std::string& digits, int32_t& out)
{
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return result.ec == std::errc{} && result.ptr == digits.data() + digits.size();
}

}  // namespace

Version gf_parseVersion(std::string_view text)
{
    Version version;
    if (text.empty())
        return version;

    // The separators are any one character that is not a digit: "10-4-3" is a version, while
    // a run of digits such as "12345" must not be cut into three numbers.
    static const std::regex pattern(R"((\d+)[^\d](\d+)[^\d](\d+))");
    const std::string whole(text);
    std::smatch match;
    if (std::regex_match(whole, match, pattern)) {
        int32_t* const fields[] = {&version.major, &version.minor, &version.patch};
        for (int i = 0; i < 3; ++i) {
            if (!lf_readNumber(match[i + 1].str(), *fields[i]))
                break;
        }
        return version;
    }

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
