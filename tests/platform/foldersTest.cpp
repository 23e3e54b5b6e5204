/*
 * Runs a table of environment settings against platform::gf_specialFolder and compares the path it
 * answers for a folder kind. A row lists five variables and an expected path; an Environment
 * object applies the five for one pass of the loop and puts the earlier values back when the pass
 * ends, so no row sees the settings of another. An absent value means the variable is removed,
 * which is a different case from a variable set to empty text.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using platform::SpecialFolder;

namespace {

// Sets the variables of one case and puts the old values back afterwards.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            // The text is copied into m_saved before set() runs, because a later setenv may
            // overwrite the buffer getenv returned. A variable that did not exist is saved as
            // nullopt, so the destructor removes it again instead of leaving it empty.
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : m_saved) set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value)
    {
        // The final 1 lets setenv replace a value that is already there; with 0 an inherited
        // variable would stay and decide the case.
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(SpecialFolders, EnvironmentDecidesAndNothingFoundIsEmpty)
{
    const std::nullopt_t unset = std::nullopt;
    struct Case {
        const char* name;
        std::optional<std::string> appData, localAppData, configHome, dataHome, home;
        SpecialFolder folder;
        std::string expected;
    } cases[] = {
        {"APPDATA wins", "/w/Roaming", unset, "/x/config", unset, "/home/u", SpecialFolder::roamingAppData, "/w/Roaming"},
        {"LOCALAPPDATA wins", unset, "/w/Local", unset, "/x/data", "/home/u", SpecialFolder::localAppData, "/w/Local"},
        {"XDG config", unset, unset, "/x/config", unset, "/home/u", SpecialFolder::roamingAppData, "/x/config"},
        {"XDG data", unset, unset, unset, "/x/data", "/home/u", SpecialFolder::localAppData, "/x/data"},
        {"home config", unset, unset, unset, unset, "/home/u", SpecialFolder::roamingAppData, "/home/u/.config"},
        {"home data", unset, unset, unset, unset, "/home/u", SpecialFolder::localAppData, "/home/u/.local/share"},
        {"relative XDG ignored", unset, unset, "rel", unset, "/home/u", SpecialFolder::roamingAppData, "/home/u/.config"},
        {"empty APPDATA ignored", "", unset, unset, unset, "/home/u", SpecialFolder::roamingAppData, "/home/u/.config"},
        {"non-ASCII kept", "/home/Jürgen/Roaming", unset, unset, unset, unset, SpecialFolder::roamingAppData, "/home/Jürgen/Roaming"},
        {"nothing at all", unset, unset, unset, unset, unset, SpecialFolder::roamingAppData, ""},
        {"nothing at all, local", unset, unset, unset, unset, unset, SpecialFolder::localAppData, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // All five are set or removed in every pass, so the HOME or XDG values of the machine
        // running the test cannot decide a row.
        Environment environment({{"APPDATA", row.appData},
                                 {"LOCALAPPDATA", row.localAppData},
                                 {"XDG_CONFIG_HOME", row.configHome},
                                 {"XDG_DATA_HOME", row.dataHome},
                                 {"HOME", row.home}});
        EXPECT_EQ(platform::gf_specialFolder(row.folder), std::filesystem::path(row.expected));
    }
}

} // namespace
