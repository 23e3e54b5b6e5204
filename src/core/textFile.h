#pragma once
// Line-oriented text files as Windows text mode has them: written with CR LF line ends on every
// platform; read split at "\n" with one trailing CR removed from each line.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

class InputFile {
public:
    virtual ~InputFile();

    // Whether the file is open; a failed open clears the stream's state, so the object can open again.
    bool open(const std::filesystem::path& path);
    // Appends every line (without "\n" and one trailing CR) in file order, then clears the stream state.
    void readLines(std::list<std::string>& lines);
    void readLines(std::vector<std::string>& lines);
    void close();

    std::ifstream stream;  // opened in binary; line ends are handled by readLines
};

// Writes a file the program rewrites: the lines go to a temporary file that replaces the target when
// the OutFile is closed (or destroyed without an exception in flight). "\n" is stored as CR LF.
class OutFile {
public:
    virtual ~OutFile();

    // Opens for writing; the target is replaced only at close. False when it cannot be opened.
    bool open(const std::filesystem::path& path);
    bool isOpen() const;
    std::ostream& stream();
    // Flush, close and replace the target; false (target unchanged) on any failure.
    bool close();
    // Drops what was written; the target stays as it was.
    void discard();

private:
    std::unique_ptr<FileRewrite> m_rewrite;
    int m_uncaughtAtOpen = 0;
};

struct TextFile {
    std::filesystem::path path;
    std::vector<std::string> lines;

    // Reads every line into `lines` (room for `reserve` lines made first) and returns them; nothing when
    // the file cannot be opened or holds no line. A negative reserve raises std::length_error.
    std::optional<std::vector<std::string>> readLines(int64_t reserve = 0);
};

// The text (and a line end when `lineEnd` is set) as the whole new content of `path`, flushed.
// False when the file cannot be written; the old content then stays.
bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool lineEnd);
// Every line followed by a line end. False when the file cannot be written; the old content then stays.
bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path);

// Whether the path exists; a test that fails for another reason than "not found" raises
// filesystem_error ("exists"). An empty path does not exist.
bool gf_pathExists(const std::filesystem::path& path);
// True when the path does not exist; else whether it was removed. Failures raise filesystem_error.
bool gf_removeIfExists(const std::filesystem::path& path);
// Direct sub-folders (not recursive); 0 when the folder does not exist. Failures raise filesystem_error.
int32_t gf_countSubfolders(const std::filesystem::path& folder);
// Regular files directly in the folder; 0 when the folder does not exist.
int32_t gf_countFiles(const std::filesystem::path& folder);

// Special folder ids, with the Windows values.
inline constexpr int32_t CSIDL_APPDATA = 0x001a;        // roaming application data
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001c;  // local application data
// The special folder as the system gives it; the empty path when it cannot be found.
std::filesystem::path gf_specialFolderPath(int32_t csidl);
