/*
 * Fetches files through libcurl and puts them in place only once they are whole. gf_downloadFile
 * checks the URL, lets lf_writeReceived fill a WriteTarget on its own stack while the transfer
 * runs, and finishes with a rename; gf_fetchVersion builds on it. The abort flag belongs to the
 * thread and is picked up while the options are set, so it has to be registered on the same thread
 * before the download starts. Base and limits are plain globals without a lock, so change them
 * only while no transfer is running.
 */
#include "refdata/download.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"

namespace {

std::string lf_baseFromEnvironment()
{
    const char* value = std::getenv(std::string(g_downloadBaseVariable).c_str());
    // An empty variable counts as unset, so base holds at least one character and back() below is
    // valid.
    std::string base = (value != nullptr && *value != '\0') ? std::string(value) : std::string(g_makerDownloadBase);
    if (base.back() != '/') base += '/';
    return base;
}

// Changes ASCII letters only, whatever the locale, and keeps the length, so offsets into the
// result also fit the original text.
std::string lf_lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The host of an URL without scheme: up to the first '/', '?' or '#', without user info and
// port; a bracketed IPv6 address keeps its brackets.
std::string lf_hostOf(std::string_view rest)
{
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    // "[::1]:8080" gives "[::1]". Without a closing bracket find returns npos, npos + 1 wraps to
    // 0, and the empty host that results is refused by gf_downloadUrlAllowed.
    if (authority.starts_with('[')) return lf_lowerCase(authority.substr(0, authority.find(']') + 1));
    return lf_lowerCase(authority.substr(0, authority.find(':')));
}

struct WriteTarget {
    std::FILE* file = nullptr;
    int64_t written = 0;
    int64_t maxBytes = 0;
    // Tells the size cap apart from a failed write, since libcurl reports the same error code for
    // both.
    bool overCap = false;
};

// libcurl's write function: a short count (over the size cap, or a failed write) aborts the
// transfer with CURLE_WRITE_ERROR.
size_t lf_writeReceived(char* data, size_t size, size_t count, void* userData)
{
    auto* target = static_cast<WriteTarget*>(userData);
    const size_t bytes = size * count;
    // Checked before writing, because CURLOPT_MAXFILESIZE_LARGE can refuse up front only a size
    // the server announces. With maxBytes 1000 and 900 written, a block of 100 still fits, while
    // one of 101 is dropped whole and ends the transfer.
    if (target->written + static_cast<int64_t>(bytes) > target->maxBytes) {
        target->overCap = true;
        return 0;
    }
    const size_t stored = std::fwrite(data, 1, bytes, target->file);
    target->written += static_cast<int64_t>(stored);
    return stored;
}

// Not owned: the flag must outlive every download of this thread, or be replaced by nullptr first.
thread_local const std::atomic<bool>* t_abort = nullptr;

// libcurl's progress function, called at least about once a second even while nothing arrives.
int lf_abortRequested(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Sets every option of one transfer; the first refusal of libcurl is the result.
CURLcode lf_setTransferOptions(CURL* curl, const std::string& url, WriteTarget& target, char* errorBuffer)
{
    const bool https = lf_lowerCase(url).starts_with("https://");
    const DownloadLimits limits = g_downloadLimits;
    CURLcode code = CURLE_OK;
    // Keeps the first error; later calls still run but cannot overwrite it, and gf_downloadFile
    // then skips the transfer.
    auto set = [&code](CURLcode result) {
        if (code == CURLE_OK) code = result;
    };
    set(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer));
    set(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, https ? "https" : "http"));
    set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L));
    set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs)));
    set(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond)));
    set(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds)));
    set(curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes)));
    set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, lf_writeReceived));
    set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target));
    // libcurl leaves progress calls off by default, so NOPROGRESS must be cleared for the flag to
    // be polled. The const_cast only suits the void* option; lf_abortRequested just reads the
    // flag.
    if (t_abort != nullptr) {
        set(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
        set(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, lf_abortRequested));
        set(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(t_abort)));
    }
    return code;
}

// Clears the options of a finished transfer: they point at its stack (error buffer, write
// target), so a later use of the handle can never write through them.
class TransferReset {
public:
    explicit TransferReset(CURL* curl) : m_curl(curl) {}
    // A reset drops the options but keeps live connections, so the handle can be used for another
    // download.
    ~TransferReset() { curl_easy_reset(m_curl); }
    TransferReset(const TransferReset&) = delete;
    TransferReset& operator=(const TransferReset&) = delete;

private:
    CURL* m_curl;
};

}  // namespace

void gf_setThreadDownloadAbort(const std::atomic<bool>* flag) { t_abort = flag; }

void gf_removeQuietly(const std::filesystem::path& path)
{
    // The error_code overload reports failures instead of throwing them, which lets the catch
    // block of gf_downloadFile call this.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Filled during static initialisation, so initialisers in other source files cannot count on it
// being set yet.
std::string g_downloadBase = lf_baseFromEnvironment();
DownloadLimits g_downloadLimits;

void gf_initDownloadBase() { g_downloadBase = lf_baseFromEnvironment(); }

CurlHandle::CurlHandle()
{
    static std::once_flag s_globalInit;
    // The global set-up of libcurl must happen once per process, also when several threads create
    // their first handle together.
    std::call_once(s_globalInit, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK)
            gf_logWarning(qel::format("libcurl could not be initialised: {}", curl_easy_strerror(result)));
    });
    m_curl = curl_easy_init();
}

CurlHandle::~CurlHandle() { gf_curlCleanup(m_curl); }

void gf_curlCleanup(CURL* curl)
{
    if (curl != nullptr) curl_easy_cleanup(curl);
}

bool gf_downloadUrlAllowed(std::string_view url)
{
    const std::string lower = lf_lowerCase(url);
    if (lower.starts_with("https://")) return !lf_hostOf(std::string_view(lower).substr(8)).empty();
    if (lower.starts_with("http://")) {
        const std::string host = lf_hostOf(std::string_view(lower).substr(7));
        // Compares the whole host, so "localhost.example.com" does not pass as loopback.
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }
    return false;
}

std::string gf_downloadBaseUrl(bool force2020)
{
    return g_downloadBase + ((MSFS_2020.current || force2020) ? "MSFS/" : "MSFS2024/");
}

bool gf_downloadFile(CurlHandle& curl, const std::string& url, const std::filesystem::path& file, bool binary)
{
    if (!curl) return false;
    // The transfer is written beside the target and renamed over it only when complete.
    const std::filesystem::path partial = std::filesystem::path(file).concat(".download");
    // Declared outside the try block so that the catch block can still close the file.
    WriteTarget target;
    try {
        if (!gf_downloadUrlAllowed(url)) {
            gf_logWarning(qel::format("download refused, not an https address: {}", url));
            return false;
        }
        target.maxBytes = g_downloadLimits.maxBytes;
        target.file = std::fopen(partial.c_str(), binary ? "wb" : "w");
        if (target.file == nullptr) {
            gf_log(qel::format("could not open output file: {}", file.string()));
            return false;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_easy_reset(curl.get());
        CURLcode result = CURLE_OK;
        long status = 0;
        {
            // Destroyed at the end of this block, after the status has been read and while
            // errorBuffer and target still exist.
            const TransferReset reset(curl.get());
            result = lf_setTransferOptions(curl.get(), url, target, errorBuffer);
            if (result == CURLE_OK) result = curl_easy_perform(curl.get());
            // Redirects are not followed, and libcurl counts a 3xx answer as a success: only a
            // 2xx answer carries the file.
            if (result == CURLE_OK) result = curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        }
        const bool answered = result == CURLE_OK && status >= 200 && status < 300;
        // Closing flushes buffered data, so a full disk may show up only here. It also has to come
        // before the remove or rename, which Windows refuses for a file opened this way.
        const bool closed = std::fclose(target.file) == 0;
        // Cleared so that an exception thrown further down, for instance while formatting a
        // message, does not close the file twice.
        target.file = nullptr;
        if (!answered || !closed) {
            gf_removeQuietly(partial);
            // The most specific cause comes first: the cap, then libcurl's own text, or its
            // generic one when the buffer stayed empty, then the status. A 302 answer ends up as
            // "HTTP status 302".
            const std::string reason = target.overCap ? qel::format("larger than {} bytes", target.maxBytes)
                                     : result != CURLE_OK ? std::string(*errorBuffer ? errorBuffer : curl_easy_strerror(result))
                                     : !answered          ? qel::format("HTTP status {}", status)
                                                          : std::string("the file could not be closed");
            gf_logWarning(qel::format("download of {} failed: {}", url, reason));
            return false;
        }
        // Both names lie in the same folder, so the rename does not have to cross volumes, and it
        // replaces an existing target.
        std::error_code renameError;
        std::filesystem::rename(partial, file, renameError);
        if (renameError) {
            gf_removeQuietly(partial);
            gf_logWarning(qel::format("download of {} not stored in {}: {}", url, file.string(), renameError.message()));
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        if (target.file != nullptr) std::fclose(target.file);
        gf_removeQuietly(partial);
        gf_log(qel::format("downloader exception: {}, {} => {}", error.what(), url, file.string()));
        return false;
    }
}

Version gf_fetchVersion(CurlHandle& curl, const std::string& url)
{
    const std::filesystem::path versionFile = "version.json";
    if (!gf_downloadFile(curl, url, versionFile, false)) {
        gf_logWarning(qel::format("downloading \"{}\" failed", url));
        return {};
    }
    std::string firstLine;
    {
        // The inner scope closes the stream before the file is removed; Windows would not delete
        // it while open.
        std::ifstream stream(versionFile);
        if (!stream) return {};
        std::getline(stream, firstLine);
    }
    gf_removeQuietly(versionFile);
    // getline strips only '\n', so a line ending in "\r\n" may leave a '\r' that does not belong
    // to the version text.
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.pop_back();
    return gf_parseVersion(firstLine);
}
