// The removal of folder contents: one level (the package update, the parameter migration, the
// scans' output folders) and whole trees (data left by older versions).
#include "core/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"

namespace fs = std::filesystem;

void gf_removeFilesInFolder(const fs::path& folder)
{
    try {
        if (!fs::exists(folder) || !fs::is_directory(folder)) return;
        // Collected first: removing entries while the listing runs may skip some.
        std::vector<fs::path> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
        for (const fs::path& entry : entries) {
            if (!fs::exists(fs::symlink_status(entry))) continue;
            if (!fs::remove(entry)) gf_log(qel::format("{} could not be removed", folder.string()));
        }
    } catch (const fs::filesystem_error& error) {
        throw gf_userError(userErrors::folderNotEmptied, error.what());
    }
}

void gf_removeFolderTree(const fs::path& folder)
{
    if (!fs::exists(fs::symlink_status(folder))) return;
    std::vector<fs::path> entries;
    if (fs::is_directory(fs::symlink_status(folder))) {
        // A link inside is removed as a link: the walk never follows one out of the tree.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            entries.push_back(entry.path());
    }
    // A path sorts after every path above it: from the back, every entry goes before its folder.
    std::sort(entries.begin(), entries.end());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) fs::remove(*entry);
    fs::remove(folder);
}
