// Fuzz target: a downloaded zip package (program installer, airport package, data packages),
// opened and read entry by entry as the updater does, with small caps so that they are reached.
// Invariants: an opened package never lists more entries than the entry cap; no entry yields more
// bytes than the size cap, in one text or in chunks; text and chunks of one entry agree; and an
// entry's name admitted as an airport file names a plain file directly inside the target folder.
#include <cctype>
#include <filesystem>
#include <string>

#include "core/format.h"
#include "fuzzSupport.h"
#include "refdata/zipArchive.h"

namespace {

constexpr int64_t g_entryCap = 64;
constexpr int64_t g_byteCap = 64 * 1024;

void lf_checkStem(const std::string& name)
{
    const std::optional<std::string> stem = gf_plainEntryStem(name);
    if (!stem) return;
    const std::filesystem::path folder = "airports/my_simaddon2024.new";
    const std::filesystem::path target = (folder / (*stem + ".txt")).lexically_normal();
    FUZZ_CHECK_MSG(target.parent_path() == folder && target.filename() == *stem + ".txt", name);
    FUZZ_CHECK_MSG(stem->size() >= 3 && stem->size() <= 8, name);
    for (char c : *stem) FUZZ_CHECK_MSG(std::isalnum(static_cast<unsigned char>(c)), name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    g_zipLimits.maxEntries = g_entryCap;
    g_zipLimits.maxEntryBytes = g_byteCap;
    const std::filesystem::path path = "package.zip";
    fuzz::writeInput(path, data, size);

    ZipArchive package(path);
    if (!package.open()) return 0;
    FUZZ_CHECK(package.isOpen());
    FUZZ_CHECK_MSG(static_cast<int64_t>(package.entries().size()) <= g_entryCap,
                   qel::format("{} entries", package.entries().size()));
    fuzz::note(qel::format("{} entries", package.entries().size()));
    for (const ZipEntry& entry : package.entries()) {
        lf_checkStem(entry.name);
        if (entry.isFolder()) continue;
        const std::optional<std::string> text = package.readText(entry);
        if (text) FUZZ_CHECK_MSG(static_cast<int64_t>(text->size()) <= g_byteCap, entry.name);
        std::string chunks;
        const int result = package.readChunks(
            entry,
            [&chunks](const char* bytes, size_t count) {
                chunks.append(bytes, count);
                return true;
            },
            4096);
        FUZZ_CHECK_MSG(static_cast<int64_t>(chunks.size()) <= g_byteCap, entry.name);
        FUZZ_CHECK_MSG((result == 0) == text.has_value(), qel::format("{}: chunks {}, text {}", entry.name, result,
                                                                      text.has_value()));
        if (text) FUZZ_CHECK_MSG(chunks == *text, entry.name);
    }
    package.close();
    return 0;
}
