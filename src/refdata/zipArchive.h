#pragma once
// Read-only access to the downloaded zip packages, over libzip: list the entries, read one
// entry as text or in chunks. A package is outside input: the entry count and each entry's
// size are capped, and an entry's actual size is checked while it is read, not only its header.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ZipLimits {
    int64_t maxEntries = 20000;
    int64_t maxEntryBytes = int64_t{256} << 20;
};
extern ZipLimits g_zipLimits;

struct ZipEntry {
    std::string name;   // as stored, folders separated by "/"
    uint64_t size = 0;  // uncompressed size from the header
    uint64_t index = 0;

    bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

class ZipArchive {
public:
    explicit ZipArchive(std::filesystem::path path);
    virtual ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens read-only; false when the file is missing, is no zip, or has more entries than
    // the cap (logged).
    bool open();
    bool isOpen() const { return m_zip != nullptr; }
    void close();
    const std::filesystem::path& path() const { return m_path; }

    // The entries in the order of the archive's directory.
    const std::vector<ZipEntry>& entries() const { return m_entries; }

    // The whole content of one entry; nothing when it cannot be read or is over the cap (logged).
    std::optional<std::string> readText(const ZipEntry& entry);

    // Streams the entry to sink in chunks of at most chunkBytes; the sink returns false to stop.
    // 0 when the whole entry was read, else a non-zero libzip error code (or -1 for the cap or a
    // refusing sink).
    int readChunks(const ZipEntry& entry, const std::function<bool(const char*, size_t)>& sink,
                   size_t chunkBytes = 0x80000);

private:
    std::filesystem::path m_path;
    struct zip* m_zip = nullptr;
    std::vector<ZipEntry> m_entries;
};

// The file name of an entry without folders and without its last extension, only when it is a
// plain ICAO-like name (3 to 8 ASCII letters or digits, not a Windows device name such as CON
// or COM1) and the entry name stays inside its folder (no "..", no absolute path, no
// backslash). Used for the files of the airport package,
// so an entry can never name a file outside the folder it is extracted into.
std::optional<std::string> gf_plainEntryStem(std::string_view entryName);
