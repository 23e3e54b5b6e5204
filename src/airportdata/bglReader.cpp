/*
 * Finds the airports in the bytes of a scenery file and turns their helipads and parkings into
 * stands. gf_parseBgl goes from section headers to a walk over records, and from each airport
 * record to its sub-records. The functions share one BglReading, which holds the words, the
 * result, the marks of visited records and a step count for the whole file. Bad offsets and
 * endless structures surface as exceptions, which gf_parseBgl turns into an error text beside the
 * airports already finished. Separately, two functions answer from the headers alone whether an
 * airport section is listed.
 */
#include "airportdata/bglReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <stdexcept>

#include "airportdata/archiveLinks.h"
#include "airportdata/standIds.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/textFileStrings.h"
#include "refdata/scanLog.h"

namespace {

constexpr uint32_t g_headerSize = 0x38;
constexpr uint32_t g_airportSectionType = 3;
constexpr uint32_t g_wideEntriesFlag = 0x10000;
constexpr uint16_t g_airportId = 0x0056;
constexpr uint16_t g_helipadId = 0x0026;
constexpr uint16_t g_parkingId = 0x00E7;
// The 56 header bytes as words, and so also the word index of the first section header.
constexpr uint64_t g_headerWords = 14;

// A file can only make the walks step through its records so often: real files need fewer steps
// than they have words. A hostile one (records nested in records, sections all pointing into one
// another) would otherwise make the reading quadratic in its size.
uint64_t lf_stepBudget(uint64_t words)
{
    // The fixed part gives tiny files some room: 1000 words allow 8096 steps.
    return 4 * words + 4096;
}

// What one file's reading owns.
struct BglReading {
    // These are references, so the words, path, names and result must outlive the reading.
    // gf_parseBgl keeps it as a local beside them.
    const BglWords& words;
    const std::string& path;
    const std::unordered_map<std::string, std::string>& names;
    BglParse& result;
    std::vector<bool> walked;  // word indexes a section walk has passed
    // One count for the whole file: record walks, sub-records and parking entries all draw on it.
    uint64_t steps = 0;

    void step()
    {
        // The exception ends the reading of the file, and its text becomes the error of the
        // result.
        if (++steps > lf_stepBudget(words.size()))
            throw std::length_error("more records than the file's size allows");
    }
};

// What reading one airport record keeps.
struct AirportState {
    std::vector<LatLon> helipads;
    // Moves on for accepted helipads alone, so skipped ones leave no gap in the numbers.
    int helipadCounter = 1;
    // Parking ids given out so far, with those that got a suffix. Helipad names are not entered
    // here.
    std::set<std::string> ids;
    bool duplicatesFound = false;
};

// The radius test of parkings and helipads: NaN and infinity are no radius either.
bool lf_radiusUsable(double metres)
{
    // Both bounds are excluded. Each comparison with NaN is false, so NaN fails without a test of
    // its own.
    return metres > 1.0 && metres < 200.0;
}

// Reads one helipad, which becomes a stand once radius, position and repetition have been checked
// in turn. Each refusal leaves a log line.
void lf_readHelipads(uint64_t h, BglReading& reading, BglAirport& airport, AirportState& state)
{
    // The file holds twice the radius: 20.0 becomes 10.0 m.
    const double radius = reading.words.real(h + 7) * 0.5;
    const double latitude = gf_bglLatitude(reading.words.word(h + 4));
    const double longitude = gf_bglLongitude(reading.words.word(h + 3));
    // A helipad of 1e30 m would overlap, and so block, every stand of the airport.
    if (!lf_radiusUsable(radius)) {
        airport.scanLogLines.push_back(
            qel::format("skipped position with radius {:.1F} meters, in {}", radius, reading.path));
        return;
    }
    const LatLon position{latitude, longitude};
    if (!gf_bglPositionValid(latitude, longitude)) {
        airport.scanLogLines.push_back("lat/lon helipad incorrect (skipped): " + gf_latLonText(position));
        return;
    }
    for (const LatLon& other : state.helipads) {
        // Comparing doubles exactly works here, because equal packed words decode to equal values.
        if (other.latitude == latitude && other.longitude == longitude) {
            airport.scanLogLines.push_back("double helipad " + airport.data.airportName + " (skipped) " +
                                           gf_latLonText(position));
            return;
        }
    }
    state.helipads.push_back(position);
    airport.data.stands.emplace_back(qel::format("helipad{}", state.helipadCounter), std::vector<StandOption>{},
                                     StandPosition{latitude, longitude, 0.0}, radius, false, false, true);
    ++state.helipadCounter;
    ++airport.helipads;
}

// Walks the entries of one parking sub-record. Their length varies, so the start of the next entry
// is worked out first, and each path through the loop must move e there or the same entry would be
// read again.
void lf_readParkings(uint64_t p, BglReading& reading, BglAirport& airport, AirportState& state)
{
    static const char* const suffixes[] = {"a", "b", "c", "d", "e", "f"};
    const BglWords& words = reading.words;
    const uint32_t count = words.high16(p + 1);
    uint64_t e = p + 2;
    for (uint32_t n = 0; n < count; ++n) {
        reading.step();
        const uint32_t head = words.word(e);
        // The top byte counts extra words: with 3 there, the next entry begins 17 words on.
        const uint64_t next = e + 14 + (head >> 24);
        const double radius = words.real(e + 1);
        if (!lf_radiusUsable(radius)) {
            airport.scanLogLines.push_back(
                qel::format("skipped position with radius {:.1F} meters, in {}", radius, reading.path));
            e = next;
            continue;
        }
        // Name code and number share the head word: 0x0000C50B holds name code 11, type 5 and
        // number 12, so the id is the prefix for 11 followed by "12".
        const std::string id = lf_parkingNamePrefix(head & 0x3F) + std::to_string((head >> 12) & 0xFFF);
        const uint32_t type = (head >> 8) & 0xF;
        // These three types give no stand and no log line.
        if (type == 0 || type == 12 || type == 13) {
            e = next;
            continue;
        }
        const double latitude = gf_bglLatitude(words.word(e + 8));
        const double longitude = gf_bglLongitude(words.word(e + 7));
        if (!gf_bglPositionValid(latitude, longitude)) {
            airport.scanLogLines.push_back(
                qel::format("lat/lon: {}, incorrect (skipped) ", gf_latLonText({latitude, longitude})));
            e = next;
            continue;
        }
        std::string standId = id;
        // The first holder keeps the plain id. Repeats of A12 become A12a to A12f, so seven can
        // share an id and the eighth is skipped with a warning.
        const bool duplicate = !state.ids.insert(id).second;
        if (duplicate) {
            state.duplicatesFound = true;
            standId.clear();
            for (const char* suffix : suffixes) {
                if (state.ids.insert(id + suffix).second) {
                    standId = id + suffix;
                    break;
                }
            }
            if (standId.empty()) {
                airport.scanLogLines.push_back(qel::format("{}Warning more then 6 the same ids {}, in {}",
                                                           g_warningPrefix, id, reading.path));
                e = next;
                continue;
            }
        }
        double heading = words.real(e + 2) * (std::numbers::pi / 180.0);
        // A heading of zero, NaN or infinity is stored as a full turn, so a parking read here
        // never has heading 0.
        if (heading == 0.0 || !std::isfinite(heading)) heading = g_twoPi;
        // Type 5 sets the first flag and, being within 1 to 7, the second as well. Types 8 to 11
        // and 15 set neither.
        Stand& stand = airport.data.stands.emplace_back(std::move(standId), std::vector<StandOption>{},
                                                        StandPosition{latitude, longitude, heading}, radius,
                                                        type == 5, (type >= 1 && type <= 7) || type == 14, false);
        // Marks the repeats; the first stand with the id stays unmarked.
        stand.duplicateId = duplicate;
        e = next;
    }
}

// Builds one airport from the record at word d. It joins the result at the very end, so an
// exception on the way loses this airport and keeps the earlier ones.
void lf_readAirportRecord(uint64_t d, int64_t sizeWords, const std::string& icao, BglReading& reading)
{
    const BglWords& words = reading.words;
    BglAirport airport;
    airport.data.icao = icao;
    airport.data.rtTrafficWeek = 0;
    airport.data.qfReal = 0;
    airport.data.qfSoft = 0;
    // The signed reading allows heights below sea level: -3000 mm gives -10 feet and 25300 mm
    // gives 83. Anything outside -20 to 10000 feet is stored as 0.
    const int32_t millimetres = static_cast<int32_t>(words.word(d + 5));
    const double feet = std::round(static_cast<double>(millimetres) * 3.2808399 / 1000.0);
    airport.data.altitude = (feet >= -20.0 && feet <= 10000.0) ? static_cast<int32_t>(feet) : 0;
    if (const auto name = reading.names.find(icao); name != reading.names.end())
        airport.data.airportName = name->second;
    AirportState state;
    // Signed, because a damaged size can be negative. The loop then does not run, and the airport
    // is kept without stands.
    const int64_t end = static_cast<int64_t>(d) + sizeWords;
    uint64_t sub = d + 17;
    while (static_cast<int64_t>(sub) < end) {
        reading.step();
        const uint16_t id = words.low16(sub);
        if (id == g_helipadId) {
            lf_readHelipads(sub, reading, airport, state);
        } else if (id == g_parkingId) {
            lf_readParkings(sub, reading, airport, state);
            // Renaming waits until the parkings have all been read. The first parking sub-record
            // also ends the airport, so nothing behind it is looked at.
            if (state.duplicatesFound) lf_renameDuplicateIds(airport.data);
            break;
        }
        const int64_t next = static_cast<int64_t>(sub) + words.recordSize(sub) / 4;
        // A size below 4 bytes, or a negative one, would not move forward and the loop would stay
        // on the same record.
        if (next <= static_cast<int64_t>(sub)) break;
        sub = static_cast<uint64_t>(next);
    }
    reading.result.airports.push_back(std::move(airport));
}

// From the first record of an airport section to the end of the file, through whatever follows.
// A walk that comes to a record another walk has passed stops: from there on it would only meet
// the same records again, and every airport record is read once per file.
void lf_walkRecords(uint64_t d, BglReading& reading)
{
    const BglWords& words = reading.words;
    while (d < words.size()) {
        if (reading.walked[d]) return;
        reading.walked[d] = true;
        reading.step();
        if (words.low16(d) == g_airportId) {
            const int32_t size = words.recordSize(d);
            const auto [icao, valid] = lf_decodeIdentifierOrRegionCode(words.word(d + 10));
            // An airport with an unusable identifier is passed over, but the walk still continues
            // behind it.
            if (valid) lf_readAirportRecord(d, size / 4, icao, reading);
        }
        // Steps over the whole record, airports included, as their sub-records have been read
        // above.
        const int64_t next = static_cast<int64_t>(d) + words.recordSize(d) / 4;
        if (next <= static_cast<int64_t>(d)) return;
        d = static_cast<uint64_t>(next);
    }
}

void lf_readSections(BglReading& reading)
{
    const BglWords& words = reading.words;
    // Such a short file ends with an error, while a wrong header size gives an empty result and no
    // error.
    if (words.size() < 2) throw std::out_of_range("file shorter than two words");
    if (words.word(1) != g_headerSize || words.size() < 15) return;
    // The number comes from the file and may be huge. The loop still ends, because reading a
    // header past the end throws.
    const uint64_t sections = words.word(5);
    for (uint64_t i = 0; i < sections; ++i) {
        const uint64_t header = g_headerWords + 5 * i;
        if (words.word(header) != g_airportSectionType) continue;
        // Entries of 16 bytes only: ((flags & 0x10000) | 0x40000) >> 14 is 16 with the bit clear.
        if ((words.word(header + 1) & g_wideEntriesFlag) != 0) continue;
        // Offsets are in bytes and divided by 4 to index words: 0x200 leads to word 128, and word
        // 130 then holds the offset of the first record.
        const uint64_t table = words.word(header + 3) / 4;
        lf_walkRecords(words.word(table + 2) / 4, reading);
    }
}

}  // namespace

uint32_t BglWords::word(uint64_t index) const
{
    if (index >= size())
        throw std::out_of_range(qel::format("word {} read past the end of a file of {} words", index, size()));
    // Little-endian whatever the machine's order; the missing bytes of a last partial word are 0.
    const uint64_t first = 4 * index;
    // In a file of 10 bytes, word 2 has two bytes left, so its upper half stays 0.
    const uint64_t available = std::min<uint64_t>(4, m_bytes.size() - first);
    uint32_t value = 0;
    // The step through unsigned char matters: where char is signed, a byte such as 0xE7 would
    // otherwise spread ones into the higher bits.
    for (uint64_t i = 0; i < available; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(m_bytes[first + i])) << (8 * i);
    return value;
}

float BglWords::real(uint64_t index) const
{
    const uint32_t bits = word(index);
    float value;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The size straddles two words: its low half is the upper half of the first, its high half the
// lower half of the second. Both are read, so a head in the last word of the file throws.
int32_t BglWords::recordSize(uint64_t index) const
{
    const uint32_t low = word(index) >> 16;
    const uint32_t high = word(index + 1) << 16;
    return static_cast<int32_t>(low | high);
}

// EGLL is packed as 904841 shifted left by 5. Dividing by 38 gives the digits 23, 23 and 18 and
// leaves 16, which in reverse order read as E, G, L, L.
std::pair<std::string, bool> lf_decodeIdentifierOrRegionCode(uint32_t value)
{
    std::string text;
    bool valid = true;
    try {
        std::vector<uint32_t> digits;
        uint32_t b = value >> 5;
        // Each remainder goes to the front, and the first quotient below 38 is the leading digit.
        // A value of 37 or less yields no digits, so the text is empty and not valid.
        while (b > 37) {
            digits.insert(digits.begin(), b % 38);
            b /= 38;
            if (b < 38) {
                digits.insert(digits.begin(), b);
                break;
            }
        }
        for (uint32_t digit : digits) {
            if (digit == 0) {
                // The blank stays in the text but makes the identifier invalid.
                text += ' ';
                valid = false;
            } else if (digit >= 2 && digit <= 11) {
                text += static_cast<char>(digit + 46);
            } else {
                text += static_cast<char>(digit + 53);
            }
        }
    } catch (const std::exception&) {
        gf_log(qel::format("! Exception in {}", "lf_decodeIdentifierOrRegionCode"));
    }
    return {text, valid && text.size() == 4};
}

double gf_bglLatitude(uint32_t value)
{
    // 0 is the north pole, 2^28 the equator and 2^29 the south pole. Larger values fall below -90
    // and are refused by gf_bglPositionValid.
    return 90.0 - static_cast<double>(value) * 180.0 / 536870912.0;
}

double gf_bglLongitude(uint32_t value)
{
    // 0 gives -180, 402653184 gives 0 and 805306368 gives 180.
    return static_cast<double>(value) * 360.0 / (3.0 * 268435456.0) - 180.0;
}

bool gf_bglPositionValid(double latitude, double longitude)
{
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) return false;
    // Positions at or just beside 0, 0 count as no position: 0.0005, 0.02 is refused, while
    // -0.0001, 0.02 passes.
    const bool nullBox = latitude >= 0.0 && latitude <= 0.0009 && longitude >= 0.0 && longitude <= 0.05;
    return !nullBox;
}

BglParse gf_parseBgl(std::string_view bytes, const std::string& path,
                     const std::unordered_map<std::string, std::string>& names)
{
    BglParse result;
    const BglWords words(bytes);
    // One mark per word, all clear, since a record may start at any word.
    BglReading reading{words, path, names, result, std::vector<bool>(words.size(), false)};
    try {
        lf_readSections(reading);
    } catch (const std::exception& error) {
        // Airports finished before the failure stay in the result.
        result.error = error.what();
    }
    return result;
}

bool gf_bglListsAirportSection(std::string_view bytes, uint64_t fileSize)
{
    // A file shorter than its 56-byte header has no word 13 to read (nor, below 24 bytes, a word 5).
    if (fileSize < 4 * g_headerWords || bytes.size() < 4 * g_headerWords) return false;
    const BglWords header(bytes);
    const uint64_t sections = header.word(5);
    // Two sections need 96 bytes, and the file must be longer than that, as headers with nothing
    // behind them hold no airport. The 64-bit sum cannot overflow with a 32-bit count.
    if (sections == 0 || 56 + 20 * sections >= fileSize) return false;
    if (bytes.size() < 56 + 20 * sections) return false;
    for (uint64_t i = 0; i < sections; ++i)
        if (header.word(g_headerWords + 5 * i) == g_airportSectionType) return true;
    return false;
}

// Looks at the section type alone. lf_readSections also skips sections with wide entries, so true
// does not promise that an airport will be read.
bool lf_hasAirportSection(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    // A failed position query gives -1, which must be caught before the conversion to an unsigned
    // size.
    const std::streamoff end = file.tellg();
    if (end < 0) return false;
    const uint64_t size = static_cast<uint64_t>(end);
    if (size < 4 * g_headerWords) return false;
    file.seekg(0);
    std::string buffer(4 * g_headerWords, '\0');
    if (!file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) return false;
    const uint64_t sections = BglWords(buffer).word(5);
    if (sections == 0 || 56 + 20 * sections >= size) return false;
    // The section headers follow the header; read a few at a time, up to the first airport section
    // (a file may list very many sections).
    constexpr uint64_t chunk = 256;
    // Reading goes on from byte 56, where the header read stopped, with at most 5120 bytes at a
    // time.
    for (uint64_t done = 0; done < sections;) {
        const uint64_t count = std::min(chunk, sections - done);
        buffer.resize(20 * count);
        if (!file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) return false;
        // Made anew for each chunk, after the resize: it views the buffer's bytes, which a resize
        // may move. Its word indexes count from the start of the chunk.
        const BglWords headers(buffer);
        for (uint64_t i = 0; i < count; ++i)
            if (headers.word(5 * i) == g_airportSectionType) return true;
        done += count;
    }
    return false;
}
