/*
 * Picks a per-user folder from environment variables in a fixed order, passing over unset or empty
 * ones; nothing is created or checked on disk.
 */
#include "platform/folders.h"

#include <cstdlib>

namespace platform {
namespace {

std::filesystem::path fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the caller moves on to its next choice.
    if (value == nullptr || *value == '\0') return {};
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path gf_specialFolder(SpecialFolder folder)
{
    const bool roaming = folder == SpecialFolder::roamingAppData;
    if (auto path = fromEnvironment(roaming ? "APPDATA" : "LOCALAPPDATA"); !path.empty()) return path;
    if (auto path = fromEnvironment(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME"); path.is_absolute())
        return path;   // a relative XDG folder is to be ignored
    const auto home = fromEnvironment("HOME");
    if (home.empty()) return {};
    return roaming ? home / ".config" : home / ".local" / "share";
}

} // namespace platform
