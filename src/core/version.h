#pragma once
// A three-part version number: the program's own, the version files of the download server,
// the installed airport package. Text form "major.minor.patch".
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    // "{}.{}.{}", as in "10.4.3".
    std::string text() const;

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// "10.4.3": shown in the log banner, the main window, the meta block and PROGRAM_VERSION.
extern const Version g_programVersion;

// Three decimal numbers separated by one non-digit character each ("10.4.3", "10-4-3"), or a
// JSON object with the integer members "major", "minor" and "patch". Whatever cannot be read
// keeps 0, and the numbers read before the first error are kept. Never raises.
Version gf_parseVersion(std::string_view text);
