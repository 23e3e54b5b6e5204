#pragma once
// Text files by their byte-order mark, read into UTF-8 lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum TextEncoding : int32_t {
    ANSI = 0,                // no byte-order mark: bytes taken as UTF-8
    Unicode = 1,             // UTF-16 little endian, FF FE
    Unicode_big_endian = 2,  // UTF-16 big endian, FE FF
    UTF8_with_BOM = 3,       // EF BB BF
    UTF8_without_BOM = 4,    // never detected; read like ANSI
    none_found = 5,          // the file cannot be opened (logged)
};

// The encoding by the first bytes of the file. Never raises.
int32_t gf_detectEncoding(const std::filesystem::path& path);

// Appends the file's lines as UTF-8 (without line ends; one trailing CR removed). False when the file
// cannot be opened or a UTF-16 line cannot be converted (reported on the status line); the lines read
// before the failure stay.
bool gf_readEncodedLines(int32_t encoding, const std::filesystem::path& path, std::vector<std::string>& lines);
