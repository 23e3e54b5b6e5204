#include "core/encoding.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/log.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/utf.h"

namespace {

constexpr std::string_view g_utf8Mark = "\xEF\xBB\xBF";

// Splits decoded UTF-16 text at each line feed unit and appends the lines as UTF-8, each without one
// trailing CR (the file's CR LF line end). A last line without a line feed counts like the others.
// Raises what gf_utf16ToUtf8 raises; the lines before the failing one stay appended.
void lf_readUtf16Lines(std::u16string_view text, std::vector<std::string>& lines)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::string line = gf_utf16ToUtf8(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
}

// The code units of a UTF-16 file: the first unit is read big-endian; FF FE switches to little-endian
// and is dropped, FE FF is dropped. An odd last byte is no unit.
std::u16string lf_decodeUtf16(const std::string& bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    bool bigEndian = true;
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (bytes.size() >= 2) {
        const unsigned first = (byte(0) << 8) | byte(1);
        if (first == 0xFFFE) {
            bigEndian = false;
            i = 2;
        } else if (first == 0xFEFF) {
            i = 2;
        }
    }
    for (; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = bigEndian ? (byte(i) << 8) | byte(i + 1) : (byte(i + 1) << 8) | byte(i);
        units.push_back(static_cast<char16_t>(unit));
    }
    return units;
}

bool lf_readUtf16File(const std::filesystem::path& path, std::vector<std::string>& lines)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        lf_readUtf16Lines(lf_decodeUtf16(bytes), lines);
    } catch (const win32::Utf8ConversionException& e) {
        gf_setStatus(qel::format("conversion from error from utf16 to utf8, code: {}", e.errorCode), true);
        return false;
    } catch (const std::runtime_error& e) {
        gf_setStatus(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
        return false;
    }
    return true;
}

}  // namespace

int32_t gf_detectEncoding(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        const int error = errno;
        gf_log(qel::format("cannot open file {} for character encoding, err: {}", path.string(), error));
        return none_found;
    }
    unsigned char mark[3] = {};
    const size_t count = std::fread(mark, 1, sizeof mark, file);
    std::fclose(file);
    if (count < 2) return ANSI;
    if (mark[0] == 0xFF && mark[1] == 0xFE) return Unicode;
    if (mark[0] == 0xFE && mark[1] == 0xFF) return Unicode_big_endian;
    // The whole three-byte mark: a text that merely begins EF BB keeps its bytes.
    if (count == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return UTF8_with_BOM;
    return ANSI;
}

bool gf_readEncodedLines(int32_t encoding, const std::filesystem::path& path, std::vector<std::string>& lines)
{
    if (encoding == Unicode || encoding == Unicode_big_endian) return lf_readUtf16File(path, lines);

    InputFile file;
    if (!file.open(path)) return false;
    const size_t first = lines.size();
    file.readLines(lines);
    if (encoding == UTF8_with_BOM && lines.size() > first && lines[first].starts_with(g_utf8Mark)) {
        lines[first].erase(0, g_utf8Mark.size());
    }
    return true;
}
