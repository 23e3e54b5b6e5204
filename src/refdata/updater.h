#pragma once
// The start-up's update checks (a newer program version, a newer my_simaddon2024 airport
// package) and the two data packages (the reference data base, the AIG registration codes).
// Downloads run synchronously on the calling thread; failures are logged and reported by the
// result, never thrown.
//
// Server paths below g_downloadBase: "release/version.json", "release/setup_Corvane_v{}.zip",
// "mysimaddon24/version.json", "mysimaddon24/my_simaddon2024.zip", "dbase/dbase.zip",
// "aig/AIG-regcodes.zip".
#include <filesystem>
#include <string>

#include "core/version.h"

// The program update check. Returns normally, or throws qel::UserErrorException 99
// "New version {} available. Exit here, and run as administrator:   \"{}\"" (the absolute path
// of the installer written) when the user must run the downloaded installer.
void gf_checkNewProgramVersion();

// The folder airports/my_simaddon2024 does not exist.
bool gf_mySimaddon2024Missing();

// Brings airports/my_simaddon2024 up to the server's version; true when a package was installed.
// The package is extracted into a sibling folder and swapped in only when every file was
// written; MYSIMADDON24_VERSION is saved only then.
bool gf_updateMySimaddon();

// Fetch dbase.zip / AIG-regcodes.zip and write the package's first .xml entry into target.
// The target is removed first, so a failure never leaves stale data behind it; true when
// target holds the fresh text. The local package is removed in every case.
bool gf_downloadDbase(const std::filesystem::path& target);
bool gf_downloadAigRegcodes(const std::filesystem::path& target);
