#pragma once
// The airports of a scenery .BGL file: the whole file as little-endian 32-bit words (a last
// partial word completed with zero bytes), a 56-byte header (word 1 = 0x38, word 5 = the number of
// section headers), section headers of 20 bytes from offset 56 (type 3 = airport), and airport
// records (id 0x0056) whose sub-records hold the helipads (0x0026) and the parkings (0x00E7):
//   record head   +0 id (16 bits), +2 size in bytes (32 bits, signed, head included)
//   airport       +20 altitude mm, +40 packed ICAO, sub-records from +68
//   helipad       +12 packed longitude, +16 packed latitude, +28 float: twice the radius (m)
//   parking       +6 number of entries, entries of 14 + k words from +8: word 0 name code (bits 0-5),
//                 type (8-11), number (12-23), k (24-31); word 1 radius m, 2 heading deg,
//                 7 packed longitude, 8 packed latitude
// Reading keeps apart from writing: gf_parseBgl takes the bytes and gives the airports and the scan
// log lines their reading produced; lf_toParkingPositions (one scan task) adds the archive lookup
// and writes the files. Every word index is 64-bit and checked before use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "airportdata/apfData.h"

// The words of one file, read from its bytes where they lie (the bytes must outlive the words); every
// access is checked and a read past the end throws std::out_of_range.
class BglWords {
public:
    explicit BglWords(std::string_view bytes) : m_bytes(bytes) {}
    uint64_t size() const { return (static_cast<uint64_t>(m_bytes.size()) + 3) / 4; }
    uint32_t word(uint64_t index) const;
    uint16_t low16(uint64_t index) const { return static_cast<uint16_t>(word(index) & 0xFFFF); }
    uint16_t high16(uint64_t index) const { return static_cast<uint16_t>(word(index) >> 16); }
    float real(uint64_t index) const;
    // The signed 32-bit record size at byte 2 of the record head at the word index.
    int32_t recordSize(uint64_t index) const;

private:
    std::string_view m_bytes;
};

// One airport record as read: its stands in the order read (duplicate ids renamed), the number of
// helipads among them, and the scan log lines of its reading. publisher, bglPath, manufacturer and
// creator are left for the archive lookup.
struct BglAirport {
    ApfData data;
    int helipads{};
    std::vector<std::string> scanLogLines;
};

struct BglParse {
    std::vector<BglAirport> airports;  // every airport record read before reading ended
    std::optional<std::string> error;  // why reading ended early (a read past the end, ...)
};

// Reads the airports of a file's bytes; `path` appears in the scan log lines, `names` gives the
// airport names. Never throws for any input (the failure comes back in `error`).
BglParse gf_parseBgl(std::string_view bytes, const std::string& path,
                     const std::unordered_map<std::string, std::string>& names);

// Whether the header lists an airport section: at least 15 bytes, n = word 5 is not 0, all n
// section headers (56 + 20 n bytes, in 64 bits) lie inside the file of fileSize bytes, and one of
// them has type 3. `bytes` holds the start of the file (its header and section headers).
bool gf_bglListsAirportSection(std::string_view bytes, uint64_t fileSize);
// The same for a file; false when it cannot be opened. Reads only the header and section headers.
bool lf_hasAirportSection(const std::filesystem::path& path);

// The body of one scan task: reads the file, then for each airport asks the archive lookup, adds its
// lines to the scan log and writes the generated file when wanted. A file that cannot be opened is
// passed over. A file whose reading fails keeps the airports before the failure written, logs the
// warning "Exception in lf_toParkingPositions: <path>" and throws the failure.
void lf_toParkingPositions(const std::filesystem::path& path);

// The packed ICAO identifier: value >> 5 in base 38, most significant digit first; 0 a blank, 2..11
// "0".."9", any other digit the character of code digit + 53. Valid: four characters, no blank.
std::pair<std::string, bool> lf_decodeIdentifierOrRegionCode(uint32_t value);

// Packed coordinates: latitude 90 - v 180 / 2^29, longitude v 360 / (3 2^28) - 180.
double gf_bglLatitude(uint32_t value);
double gf_bglLongitude(uint32_t value);
// Within [-90, 90] x [-180, 180] and outside the null box 0..0.0009 x 0..0.05 (bounds inclusive).
bool gf_bglPositionValid(double latitude, double longitude);
