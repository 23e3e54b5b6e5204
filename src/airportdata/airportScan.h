#pragma once
// The airports scan of the start-up: walks the simulator's package folders ("Official" and
// "Community" for MSFS 2020, "Community" for MSFS 2024), reads every scenery .BGL file that lists
// an airport section in a worker task (link files and generated airport files), writes
// output/info/AirportsScanLog.txt, and fills the off-line learning folder (airports/TBLO or
// airports/TBLO2024) with the publishers' airport files that still need learning.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Files copied into the off-line learning folder by the last scan (0 when it starts); the main
// window shows it when above 0.
extern std::atomic<int32_t> g_offlineLearningCount;
// Scenery files read by the current scan's tasks (the status line's progress).
extern std::atomic<int32_t> g_sceneryFilesRead;
// The address the off-line learning warning asks the user to mail the zipped folder to.
extern const std::string g_offlineLearningContact;
// Called on the scan thread before each task is started (tests set it to close the program at a
// chosen file); empty in the program.
extern std::function<void(const std::filesystem::path& file)> g_beforeAirportTask;
// The last scan was stopped by an exit or a close before its walks ended.
extern std::atomic<bool> g_airportsScanStopped;

// Runs the whole scan on the calling (start-up) thread; `folders` are scanned first and the
// simulator folders are appended to them. True when the scan wrote a link file or a generated
// airport file; false when an exit or a close stopped it (g_airportsScanStopped, logged as
// stopped, the off-line learning folder left as it was): what it wrote is then part of a scan only. File-system errors other than "not found" (status, creation, removal, copy)
// propagate; every task started has ended when it returns or throws.
bool gf_scanAirports(std::vector<std::string>& folders);
inline bool gf_scanAirports(std::vector<std::string>&& folders)
{
    return gf_scanAirports(folders);
}

// One folder of the list: an empty text does nothing; a missing folder or one that is not a folder
// shows a status line (logged) and is skipped.
void lf_scanUserAirportFolder(const std::string& folder);
// Walks one folder tree and runs its tasks; returns when every task it started has ended.
void lf_scanAirportFolder(const std::filesystem::path& folder);

// 250 bytes or longer, or holding one of the excluded package texts (case-sensitive) after its
// first scanFolderLength bytes, the folder the walk started in.
bool lf_isExcludedFolder(const std::string& path, size_t scanFolderLength);
// Exactly ".BGL" or ".bgl".
bool lf_isBglExtension(const std::string& extension);
