#include "core/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/format.h"
#include "core/log.h"

namespace {

// An output buffer on a file descriptor that remembers every write error, so that a commit can refuse
// to replace the target after a short or failed write. In CR LF mode each "\n" is stored as CR LF.
class FdBuffer : public std::streambuf {
public:
    FdBuffer(int fd, LineEnds lineEnds) : m_fd(fd), m_crlf(lineEnds == LineEnds::CrLf)
    {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }

    bool failed() const { return m_failed; }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const char* begin = pbase();
        const char* end = pptr();
        setp(m_buffer, m_buffer + sizeof m_buffer);
        if (m_failed) return false;
        if (!m_crlf) return writeAll(begin, end - begin);
        const char* start = begin;
        for (const char* p = begin; p != end; ++p) {
            if (*p != '\n') continue;
            if (!writeAll(start, p - start) || !writeAll("\r\n", 2)) return false;
            start = p + 1;
        }
        return writeAll(start, end - start);
    }

    bool writeAll(const char* data, std::ptrdiff_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, static_cast<size_t>(size));
            if (written < 0) {
                if (errno == EINTR) continue;
                m_failed = true;
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    int m_fd;
    bool m_crlf;
    bool m_failed = false;
    char m_buffer[1 << 14];
};

std::atomic<unsigned> g_temporaryCounter{0};
constexpr int g_temporaryAttempts = 100;

// Beside the target, so that the rename never crosses a file system; a name no scan of the folder takes
// for one of its own files.
std::filesystem::path lf_temporaryPathFor(const std::filesystem::path& target)
{
    const std::string name = target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(g_temporaryCounter.fetch_add(1)) + ".tmp";
    return target.parent_path() / name;
}

// The process id in a name lf_temporaryPathFor made; none for any other name.
std::optional<unsigned long> lf_temporaryOwner(const std::string& name)
{
    const auto digitsOnly = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - suffix.size());
    const size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const size_t dot = stem.rfind('.', dash);
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view pid = stem.substr(dot + 1, dash - dot - 1);
    if (!digitsOnly(pid) || !digitsOnly(stem.substr(dash + 1)) || pid.size() > 10) return std::nullopt;
    return std::stoul(std::string(pid));
}

}  // namespace

struct FileRewrite::Impl {
    Impl(int fd_, LineEnds lineEnds) : fd(fd_), buffer(fd_, lineEnds), stream(&buffer) {}

    int fd;
    FdBuffer buffer;
    std::ostream stream;
};

FileRewrite::FileRewrite(const std::filesystem::path& target, LineEnds lineEnds) : m_target(target)
{
    int fd = -1;
    // A run that ended between creating its temporary file and the rename leaves that file behind, and
    // a later process may get the same id: a name that is taken moves on to the next one.
    for (int attempt = 0; attempt < g_temporaryAttempts; ++attempt) {
        m_temporary = lf_temporaryPathFor(target);
        fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return;
    // A rewritten file keeps the permissions the old one had.
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
    m_impl = std::make_unique<Impl>(fd, lineEnds);
}

FileRewrite::~FileRewrite() { discard(); }

bool FileRewrite::isOpen() const { return m_impl != nullptr; }

std::ostream& FileRewrite::stream()
{
    if (!m_impl) {
        // Writes to a rewrite that could not open go nowhere and fail.
        static thread_local std::ostream nowhere(nullptr);
        nowhere.setstate(std::ios::badbit);
        return nowhere;
    }
    return m_impl->stream;
}

bool FileRewrite::commit()
{
    if (!m_impl) return false;
    m_impl->stream.flush();
    bool ok = m_impl->stream.good() && !m_impl->buffer.failed();
    ok = ok && ::fsync(m_impl->fd) == 0;
    const int fd = m_impl->fd;
    m_impl.reset();
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!ok) ::unlink(m_temporary.c_str());
    return ok;
}

void FileRewrite::discard()
{
    if (!m_impl) return;
    const int fd = m_impl->fd;
    m_impl.reset();
    ::close(fd);
    ::unlink(m_temporary.c_str());
}

bool gf_rewriteFile(const std::filesystem::path& target, const std::function<void(std::ostream&)>& writer,
                    LineEnds lineEnds)
{
    FileRewrite rewrite(target, lineEnds);
    if (!rewrite.isOpen()) return false;
    writer(rewrite.stream());  // an exception leaves through the destructor, which removes the temporary file
    return rewrite.commit();
}

int gf_removeEarlierTemporaryFiles(const std::filesystem::path& folder, bool belowToo)
{
    const unsigned long ownId = static_cast<unsigned long>(::getpid());
    std::vector<std::filesystem::path> leftovers;
    std::error_code error;
    const auto collect = [&](const std::filesystem::directory_entry& entry) {
        std::error_code statError;
        if (!entry.is_regular_file(statError)) return;
        const std::optional<unsigned long> owner = lf_temporaryOwner(entry.path().filename().string());
        if (owner && *owner != ownId) leftovers.push_back(entry.path());
    };
    if (!std::filesystem::is_directory(folder, error)) return 0;
    if (belowToo) {
        std::filesystem::recursive_directory_iterator entries(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error))
            collect(*entries);
    } else {
        std::filesystem::directory_iterator entries(folder, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
            collect(*entries);
    }
    if (error) gf_log(qel::format("temporary files in \"{}\" not all found: {}", folder.string(), error.message()));
    int removed = 0;
    for (const std::filesystem::path& path : leftovers) {
        std::error_code removeError;
        if (std::filesystem::remove(path, removeError)) {
            gf_log(qel::format("\"{}\" of an earlier run removed", path.string()));
            ++removed;
        } else if (removeError) {
            gf_log(qel::format("\"{}\" of an earlier run could not be removed: {}", path.string(), removeError.message()));
        }
    }
    return removed;
}

namespace {

// The ICAO code an airport file or link file of a folder is named by: a regular file whose name
// without extension has four characters; empty for any other entry. The extension comes back in
// upper case.
std::string lf_icaoFileName(const std::filesystem::directory_entry& entry, std::string& extension)
{
    std::error_code statError;
    if (!entry.is_regular_file(statError))
        return {};
    const std::filesystem::path& path = entry.path();
    extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string stem = path.stem().string();
    return stem.size() == 4 ? stem : std::string();
}

} // namespace

std::vector<std::string> gf_listXmlFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return names;
    for (const auto& entry : entries) {
        std::string extension;
        std::string icao = lf_icaoFileName(entry, extension);
        if (!icao.empty() && extension == ".XML")
            names.push_back(std::move(icao));
    }
    return names;
}

int32_t gf_countAirportFiles(const std::filesystem::path& folder)
{
    std::set<std::string> icaos;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    for (const auto& entry : entries) {
        std::string extension;
        std::string icao = lf_icaoFileName(entry, extension);
        if (!icao.empty() && (extension == ".XML" || extension == ".TXT"))
            icaos.insert(std::move(icao));
    }
    return static_cast<int32_t>(icaos.size());
}
