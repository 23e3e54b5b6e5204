#pragma once
// The one way the program rewrites a file: everything is written to a temporary file beside the target,
// flushed, synced and closed with every error checked, and only then renamed over the target. A failure
// at any step leaves the old file byte-identical and removes the temporary file.
//
//   FileRewrite rewrite("airports/EDDF.xml");
//   if (!rewrite.isOpen()) return false;
//   rewrite.stream() << text;
//   return rewrite.commit();
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

enum class LineEnds {
    AsWritten,  // bytes as written (XML, binary)
    CrLf,       // Windows text mode: every "\n" is stored as CR LF
};

class FileRewrite {
public:
    explicit FileRewrite(const std::filesystem::path& target, LineEnds lineEnds = LineEnds::AsWritten);
    // Without a successful commit the temporary file is removed and the target stays as it was.
    ~FileRewrite();
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // False when the temporary file could not be created (missing or read-only folder).
    bool isOpen() const;
    // Writes go to the temporary file; a write error shows in the stream's state and fails the commit.
    std::ostream& stream();
    // Flush, sync, close and rename over the target. True only when the target now holds what was written.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& temporaryPath() const { return m_temporary; }

private:
    struct Impl;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::unique_ptr<Impl> m_impl;
};

// Rewrites `target` with what `writer` writes. False (old file kept) when the temporary file cannot be
// made or any write, flush, close or rename fails. An exception of the writer removes the temporary
// file, keeps the old file and propagates.
bool gf_rewriteFile(const std::filesystem::path& target, const std::function<void(std::ostream&)>& writer,
                    LineEnds lineEnds = LineEnds::AsWritten);

// Removes the temporary files that rewrites of an earlier process left in the folder: a process killed
// between creating its temporary file and the rename leaves "<file>.<pid>-<n>.tmp" behind for good.
// Only names of exactly that form go, and never one of this process's id (a rewrite of another thread
// may be under way). With `belowToo` the folder's sub-folders are searched as well (links are not
// followed). Each removal is logged; errors are logged and skipped, never raised: a leftover must not
// stop a start. Returns how many were removed; a missing folder has none.
int gf_removeEarlierTemporaryFiles(const std::filesystem::path& folder, bool belowToo);

// The names without extension of a folder's files (not its sub-folders' files) whose extension is
// ".xml" in any case and whose name without it has exactly four characters (an ICAO code), in the
// order of the folder listing. A missing or unreadable folder gives none.
std::vector<std::string> gf_listXmlFiles(const std::filesystem::path& folder);
// The airports a folder of airport files holds: the ICAO codes of its files (not its sub-folders')
// named like those of gf_listXmlFiles with the extension ".xml" (an airport file) or ".txt" (a link
// file) in any case, each code once. A missing or unreadable folder holds none.
int32_t gf_countAirportFiles(const std::filesystem::path& folder);

// Removes the direct entries of a folder, each with one non-recursive remove (a sub-folder that
// is not empty therefore fails). An entry the system reports as not removed logs
// "<folder> could not be removed". Any failure (listing, status, removal) is raised as
// qel::UserErrorException 5 with the system's text. A missing folder, or a path that is no
// folder, is no error: nothing happens.
void gf_removeFilesInFolder(const std::filesystem::path& folder);

// Removes a folder with its whole tree: every entry below it is collected first, then removed
// deepest first (files before the folders that held them), the folder itself last; removing while
// walking would invalidate the walk. A missing path is no error. Failures raise
// std::filesystem::filesystem_error ("remove").
void gf_removeFolderTree(const std::filesystem::path& folder);
