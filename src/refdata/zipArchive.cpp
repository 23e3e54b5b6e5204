/*
 * Lists and inflates zip entries through one libzip handle. open() collects the directory into
 * m_entries, readChunks() inflates one entry and hands it piece by piece to a sink, and readText()
 * supplies a sink that appends to a string. Handle and list are dropped together by close(), which
 * also runs before a reopening and in the destructor. gf_plainEntryStem works on names alone and
 * needs no open archive.
 */
#include "refdata/zipArchive.h"

#include <zip.h>

#include <regex>
#include <vector>

#include "core/format.h"
#include "core/log.h"

ZipLimits g_zipLimits;

ZipArchive::ZipArchive(std::filesystem::path path) : m_path(std::move(path)) {}

ZipArchive::~ZipArchive() { close(); }

bool ZipArchive::open()
{
    // Without this a second open() would leak the old handle and append to the old entries.
    close();
    int error = 0;
    m_zip = zip_open(m_path.c_str(), ZIP_RDONLY, &error);
    if (m_zip == nullptr) return false;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0 || count > g_zipLimits.maxEntries) {
        gf_logWarning(qel::format("{} holds {} entries, more than {}", m_path.string(), count, g_zipLimits.maxEntries));
        close();
        return false;
    }
    m_entries.reserve(static_cast<size_t>(count));
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            gf_logWarning(qel::format("entry {} of {} cannot be read, skipped", index, m_path.string()));
            continue;
        }
        ZipEntry entry;
        entry.name = (stat.valid & ZIP_STAT_NAME) && stat.name != nullptr ? stat.name : "";
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        // The archive's own index is kept because skipped entries shift the positions: when entry
        // 1 cannot be read, entry 2 sits at position 1 of m_entries but must still be opened as 2.
        entry.index = static_cast<uint64_t>(index);
        m_entries.push_back(std::move(entry));
    }
    return true;
}

void ZipArchive::close()
{
    if (m_zip != nullptr) zip_discard(m_zip);
    m_zip = nullptr;
    m_entries.clear();
}

int ZipArchive::readChunks(const ZipEntry& entry, const std::function<bool(const char*, size_t)>& sink,
                           size_t chunkBytes)
{
    if (m_zip == nullptr) return ZIP_ER_INVAL;
    // A header without a size counts as 0 and passes here; the running total below still limits
    // it.
    if (entry.size > static_cast<uint64_t>(g_zipLimits.maxEntryBytes)) {
        gf_logWarning(qel::format("entry {} of {} is larger than {} bytes", entry.name, m_path.string(),
                                  g_zipLimits.maxEntryBytes));
        return -1;
    }
    zip_file_t* file = zip_fopen_index(m_zip, entry.index, 0);
    if (file == nullptr) return zip_error_code_zip(zip_get_error(m_zip));
    std::vector<char> buffer(chunkBytes == 0 ? 0x80000 : chunkBytes);
    int result = 0;
    int64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
        if (read < 0) {
            result = zip_error_code_zip(zip_file_get_error(file));
            // 0 means success to the caller, so a failed read must not return it.
            if (result == 0) result = ZIP_ER_READ;
            break;
        }
        if (read == 0) break;
        total += read;
        // The header's size is the sender's claim; the bytes actually inflated are what counts.
        if (total > g_zipLimits.maxEntryBytes) {
            gf_logWarning(qel::format("entry {} of {} inflates to more than {} bytes", entry.name, m_path.string(),
                                      g_zipLimits.maxEntryBytes));
            result = -1;
            break;
        }
        // The cap is tested before this call, so the sink gets no chunk that crosses it. Earlier
        // chunks were already delivered: after a non-zero result the sink's output is incomplete,
        // and readText drops it.
        if (!sink(buffer.data(), static_cast<size_t>(read))) {
            result = -1;
            break;
        }
    }
    // libzip reports here what it found only at the end of the entry.
    const int closed = zip_fclose(file);
    if (result == 0 && closed != 0) result = closed;
    return result;
}

std::optional<std::string> ZipArchive::readText(const ZipEntry& entry)
{
    std::string text;
    text.reserve(static_cast<size_t>(std::min<uint64_t>(entry.size, static_cast<uint64_t>(g_zipLimits.maxEntryBytes))));
    const int result = readChunks(entry, [&text](const char* data, size_t bytes) {
        text.append(data, bytes);
        return true;
    });
    if (result != 0) {
        gf_logWarning(qel::format("entry {} of {} not read, error {}", entry.name, m_path.string(), result));
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> gf_plainEntryStem(std::string_view entryName)
{
    if (entryName.empty() || entryName.front() == '/' || entryName.find('\\') != std::string_view::npos ||
        entryName.find(':') != std::string_view::npos)
        return std::nullopt;
    std::string_view rest = entryName;
    std::string_view fileName;
    // The walk covers the folders too, so ".." is found at any depth: "a/../EDDF.xml" gives
    // nothing, while "a/EDDF.xml" ends with fileName "EDDF.xml".
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") return std::nullopt;
        fileName = part;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // "EDDF.xml" leaves "EDDF"; "EDDF.old.xml" leaves "EDDF.old", which fails the pattern on its
    // dot.
    const size_t dot = fileName.rfind('.');
    const std::string stem(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
    static const std::regex plainName("[A-Za-z0-9]{3,8}");
    if (!std::regex_match(stem, plainName)) return std::nullopt;
    // Windows opens a device, not a file in the folder, for these names (with any extension).
    static const std::regex deviceName("CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]", std::regex::icase);
    if (std::regex_match(stem, deviceName)) return std::nullopt;
    return stem;
}
