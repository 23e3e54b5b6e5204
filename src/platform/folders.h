#pragma once
// The user's special folders. On Windows the shell tells them; here the environment does:
// APPDATA / LOCALAPPDATA when set (so tests and Windows-like set-ups can point them at a tree
// of their own), else the XDG base folders.
#include <filesystem>

namespace platform {

enum class SpecialFolder {
    roamingAppData,   // APPDATA, else XDG_CONFIG_HOME, else $HOME/.config
    localAppData,     // LOCALAPPDATA, else XDG_DATA_HOME, else $HOME/.local/share
};

// The folder as the environment names it now, every character kept; the empty path when
// none can be found (no variable set and no home folder). The folder need not exist.
std::filesystem::path gf_specialFolder(SpecialFolder folder);

} // namespace platform
