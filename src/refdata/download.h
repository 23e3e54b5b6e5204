#pragma once
// The downloader: every file the program fetches comes from one download server, through one
// libcurl easy handle per download. Each transfer is bounded (connect time-out, low-speed limit,
// size cap), follows no redirects, keeps certificate checks on and talks HTTPS only; plain HTTP
// is accepted for a loopback host, which is how the tests and the demo serve their packages.
// A download lands in a temporary file beside its target and is renamed over the target only
// when the whole transfer arrived and the file closed without error.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/version.h"

typedef void CURL;

// The maker's download folder; every download URL is the base followed by a relative path.
inline constexpr std::string_view g_makerDownloadBase = "https://download.corvane.app/corv/";
// The environment variable that replaces the base (tests, the demo with the loopback server).
inline constexpr std::string_view g_downloadBaseVariable = "CORVANE_DOWNLOAD_BASE";

// The base in force, always ending in "/": CORVANE_DOWNLOAD_BASE when set and not empty,
// else g_makerDownloadBase. Read once at program start; tests may assign it.
extern std::string g_downloadBase;
// Reads the environment variable again (tests that change it after start-up).
void gf_initDownloadBase();

// The bounds of every transfer. Settable so that tests of a stalled server take a second.
struct DownloadLimits {
    int64_t connectTimeoutMs = 15000;      // TCP and TLS connect
    int64_t lowSpeedBytesPerSecond = 100;  // below this rate ...
    int64_t lowSpeedSeconds = 30;          // ... for this long, the transfer is abandoned
    int64_t maxBytes = int64_t{512} << 20; // no package of the server is near this size
};
extern DownloadLimits g_downloadLimits;

// Owns one libcurl easy handle; cleaned up (gf_curlCleanup) when it goes out of scope.
class CurlHandle {
public:
    CurlHandle();
    virtual ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return m_curl; }
    explicit operator bool() const { return m_curl != nullptr; }

private:
    CURL* m_curl = nullptr;
};

void gf_curlCleanup(CURL* curl);

// True for an https:// URL, and for an http:// URL whose host is 127.0.0.1, localhost or [::1].
bool gf_downloadUrlAllowed(std::string_view url);

// g_downloadBase + "MSFS/" when MSFS_2020 is on or force2020, else g_downloadBase + "MSFS2024/".
std::string gf_downloadBaseUrl(bool force2020);

// Downloads url into file. False (logged, never thrown) on any failure: a refused URL, an
// HTTP status of 400 or more, a time-out, a transfer over the size cap, a cut transfer, a write
// error. On failure the target file is left as it was and no partial file remains.
bool gf_downloadFile(CurlHandle& curl, const std::string& url, const std::filesystem::path& file, bool binary);

// Downloads on the calling thread fail soon (within about a second) after *flag becomes true: a
// worker's way to end a transfer that its owner no longer waits for. nullptr: no such flag.
void gf_setThreadDownloadAbort(const std::atomic<bool>* flag);

// Removes a file when it exists, ignoring every failure (temporary files of the downloads).
void gf_removeQuietly(const std::filesystem::path& path);

// The version named by a version file on the server (downloaded into "version.json" and removed
// again); 0.0.0 when it cannot be had.
Version gf_fetchVersion(CurlHandle& curl, const std::string& url);
