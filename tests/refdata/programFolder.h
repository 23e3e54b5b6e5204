#pragma once
// The refdata tests run in a fresh program folder: a temporary folder made the current folder
// (every file of the downloader and the readers is relative to it), with its own Log.txt and
// parameters.xml, and empty reference tables.
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempDir.h"

class ProgramFolder {
public:
    ProgramFolder();
    virtual ~ProgramFolder();

    const std::filesystem::path& path() const { return m_dir.path(); }
    // Everything logged so far.
    std::string logText() const;
    // The regular files below the folder, relative to it, sorted (Log.txt and the data folder left out).
    std::vector<std::string> files() const;

private:
    TempDir m_dir;
    std::filesystem::path m_previous;
};
