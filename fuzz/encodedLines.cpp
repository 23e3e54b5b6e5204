// Fuzz target: a text file read by its byte-order mark into UTF-8 lines (the registration code
// files, the park airport list and other user text files).
// Invariants: the detected encoding is one the reader knows; no line holds a line feed; and the
// lines are exactly those of a plain model of the format: 8-bit files split at LF with one
// trailing CR dropped and a UTF-8 mark taken off the first line; UTF-16 files (FF FE little
// endian, FE FF or none big endian) decoded unit by unit, split at LF units, one CR dropped, each
// line valid UTF-8 equal to its units, and a failure only at a line that is no valid UTF-16,
// with the lines before it kept.
#include <utf8cpp/utf8.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/format.h"
#include "fuzzSupport.h"

namespace {

std::vector<std::string> lf_modelBytes(std::string_view bytes, bool utf8Mark)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = bytes.size();
        std::string line(bytes.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (utf8Mark && !lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
    return lines;
}

std::vector<std::u16string> lf_modelUnits(std::string_view bytes)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    bool big = true;
    size_t i = 0;
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) big = false, i = 2;
    else if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) i = 2;
    std::u16string units;
    for (; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t(big ? (byte(i) << 8) | byte(i + 1) : (byte(i + 1) << 8) | byte(i)));
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = units.find(u'\n', start);
        if (end == std::u16string::npos) end = units.size();
        std::u16string line = units.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool lf_validUtf16(const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = fuzz::scratchFolder() / "lines.txt";
    fuzz::writeInput(path, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const int32_t encoding = gf_detectEncoding(path);
    FUZZ_CHECK_MSG(encoding == ANSI || encoding == Unicode || encoding == Unicode_big_endian || encoding == UTF8_with_BOM,
                   qel::format("encoding {}", encoding));
    std::vector<std::string> lines{"kept"};  // the reader appends
    const bool ok = gf_readEncodedLines(encoding, path, lines);
    FUZZ_CHECK(!lines.empty() && lines.front() == "kept");
    lines.erase(lines.begin());
    fuzz::note(qel::format("encoding {} ok {} lines {}", encoding, ok, lines.size()));
    for (const std::string& line : lines) FUZZ_CHECK(line.find('\n') == std::string::npos);

    if (encoding != Unicode && encoding != Unicode_big_endian) {
        FUZZ_CHECK(ok);
        FUZZ_CHECK_MSG(lines == lf_modelBytes(bytes, encoding == UTF8_with_BOM),
                       qel::format("{} lines read", lines.size()));
        return 0;
    }
    const std::vector<std::u16string> model = lf_modelUnits(bytes);
    size_t firstInvalid = model.size();
    for (size_t i = 0; i < model.size(); ++i)
        if (!lf_validUtf16(model[i])) {
            firstInvalid = i;
            break;
        }
    FUZZ_CHECK_MSG(ok == (firstInvalid == model.size()), qel::format("ok {} first invalid line {}", ok, firstInvalid));
    FUZZ_CHECK_MSG(lines.size() == firstInvalid, qel::format("{} lines read, {} expected", lines.size(), firstInvalid));
    for (size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK_MSG(utf8::is_valid(lines[i].begin(), lines[i].end()), qel::format("line {} no UTF-8", i));
        std::u16string back;
        utf8::utf8to16(lines[i].begin(), lines[i].end(), std::back_inserter(back));
        FUZZ_CHECK_MSG(back == model[i], qel::format("line {} differs from its units", i));
    }
    return 0;
}
