/*
 * Reads and writes whole text files line by line and answers simple questions about paths. Reading
 * goes through InputFile, which opens in binary and leaves the line ends to lf_readLines. Writing
 * goes through OutFile, which holds a FileRewrite from open until close or discard, so its
 * presence is what marks the file as open. The gf_ writers at the end wrap one open, write and
 * close each.
 */
#include "core/textFile.h"

#include <exception>
#include <stdexcept>

namespace {

// Windows text mode turns CR LF into "\n"; a line read here loses one trailing CR the same way.
template <typename Container>
void lf_readLines(std::ifstream& stream, Container& lines)
{
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line = std::string();
    }
    // Reaching the end sets the eof and fail bits; they are cleared so that the stream can be used
    // again.
    stream.clear();
}

}  // namespace

InputFile::~InputFile()
{
    if (stream.is_open()) stream.close();
}

bool InputFile::open(const std::filesystem::path& path)
{
    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        stream.clear();
        return false;
    }
    return true;
}

void InputFile::readLines(std::list<std::string>& lines) { lf_readLines(stream, lines); }
void InputFile::readLines(std::vector<std::string>& lines) { lf_readLines(stream, lines); }

void InputFile::close()
{
    if (stream.is_open()) stream.close();
}

OutFile::~OutFile()
{
    // Closing without an exception in flight completes the file; an unwinding writer keeps the old one.
    if (m_rewrite && std::uncaught_exceptions() == m_uncaughtAtOpen) close();
}

bool OutFile::open(const std::filesystem::path& path)
{
    m_rewrite = std::make_unique<FileRewrite>(path, LineEnds::CrLf);
    // The destructor compares with this count instead of zero, so a file opened and finished while
    // another exception is already unwinding is still completed.
    m_uncaughtAtOpen = std::uncaught_exceptions();
    if (!m_rewrite->isOpen()) {
        m_rewrite.reset();
        return false;
    }
    return true;
}

bool OutFile::isOpen() const { return m_rewrite != nullptr; }

std::ostream& OutFile::stream()
{
    // Text written without an open file goes to this bufferless stream and is dropped. One per
    // thread, so no stream state is shared.
    static thread_local std::ostream nowhere(nullptr);
    if (!m_rewrite) {
        nowhere.setstate(std::ios::badbit);
        return nowhere;
    }
    return m_rewrite->stream();
}

bool OutFile::close()
{
    if (!m_rewrite) return false;
    // The result is taken before the reset destroys the rewrite; a second close then finds none
    // and returns false.
    const bool ok = m_rewrite->commit();
    m_rewrite.reset();
    return ok;
}

void OutFile::discard() { m_rewrite.reset(); }

std::optional<std::vector<std::string>> TextFile::readLines(int64_t reserve)
{
    InputFile file;
    if (!file.open(path)) return std::nullopt;
    // Tested before the cast below, which would turn -1 into a huge size. A file that cannot be
    // opened has already returned nothing, whatever the reserve.
    if (reserve < 0) throw std::length_error("vector::reserve");
    if (lines.capacity() < static_cast<uint64_t>(reserve)) lines.reserve(static_cast<size_t>(reserve));
    file.readLines(lines);
    file.close();
    if (lines.empty()) return std::nullopt;
    return lines;
}

bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool lineEnd)
{
    OutFile file;
    if (!file.open(path)) return false;
    file.stream() << text;
    if (lineEnd) file.stream() << '\n' << std::flush;
    // Closed explicitly because the destructor would discard the result of the commit.
    return file.close();
}

bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path)
{
    OutFile file;
    if (!file.open(path)) return false;
    // No flush per line: the file becomes visible only complete, at the rename.
    for (const std::string& line : lines) file.stream() << line << '\n';
    return file.close();
}

bool gf_pathExists(const std::filesystem::path& path)
{
    if (path.empty()) return false;
    std::error_code error;
    // With the error code overload a missing path is plain false and sets no error, so only real
    // failures reach the throw.
    const bool exists = std::filesystem::exists(path, error);
    if (error) throw std::filesystem::filesystem_error("exists", path, error);
    return exists;
}

bool gf_removeIfExists(const std::filesystem::path& path)
{
    if (!std::filesystem::exists(path)) return true;
    return std::filesystem::remove(path);
}

int32_t gf_countSubfolders(const std::filesystem::path& folder)
{
    if (!std::filesystem::exists(folder)) return 0;
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_directory()) ++count;
    }
    return count;
}

int32_t gf_countFiles(const std::filesystem::path& folder)
{
    std::error_code error;
    // A missing folder, a path that is no folder and a failed test all count as 0.
    if (!std::filesystem::is_directory(folder, error)) return 0;
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) ++count;
    }
    return count;
}
