/*
 * Moves the whole process into a fresh temporary folder for the life of one object, and empties
 * the log and the reference tables around it. The current folder, the open log and the tables are
 * process-wide, so two such objects must not live side by side.
 */
#include "programFolder.h"

#include <algorithm>

#include "core/folders.h"
#include "core/log.h"
#include "refdata/dbase.h"

ProgramFolder::ProgramFolder() : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(m_dir.path());
    std::filesystem::create_directories("input");
    std::filesystem::create_directories("airports");
    gf_initDataFolder(m_dir.path() / "roaming");
    std::filesystem::create_directories(g_dataFolder);
    gf_openLogAt(m_dir.path() / "Log.txt");
    gf_clearDbase();
}

ProgramFolder::~ProgramFolder()
{
    gf_closeLog();
    gf_clearDbase();
    // This body runs before the members are destroyed, so the process has left the folder while
    // m_dir still exists.
    std::filesystem::current_path(m_previous);
}

std::string ProgramFolder::logText() const
{
    gf_flushLog();
    return readFile(m_dir.path() / "Log.txt");
}

std::vector<std::string> ProgramFolder::files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), m_dir.path()).generic_string();
        if (name.starts_with("Log") || name.starts_with("roaming/")) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
