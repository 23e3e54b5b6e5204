/*
 * Generates scenery files in a binary layout from plain descriptions of airports, parkings and
 * helipads. writeBgl lays a file out as a 56-byte header, a section table, one subsection entry
 * per section and then the records, whose size fields are filled in once their content is known.
 * Optional values in the descriptions replace computed sizes, counts, offsets and packed
 * positions, so a file can be made inconsistent on purpose. sampleAirport derives its airports
 * from a seed, and the scenery tree and fuzz seed writers combine these parts into whole folders.
 */
#include "bglGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace bglgen {

namespace {

constexpr uint32_t g_airportType = 3;
constexpr uint32_t g_otherType = 0x65;

// A growing buffer that stores numbers low byte first through shifts, so the result does not
// depend on the byte order of the machine.
class Bytes {
public:
    size_t size() const { return m_bytes.size(); }
    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v & 0xFF));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Copies the bit pattern, so NaN and infinity reach the file unchanged.
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void zeros(size_t n) { m_bytes.append(n, '\0'); }
    // Pads by the length of the whole buffer, which equals padding the record because records
    // start at multiples of 4.
    void padTo4()
    {
        while (m_bytes.size() % 4 != 0) u8(0);
    }
    // Overwrites four bytes that must already exist; the buffer does not grow here.
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void append(const Bytes& other) { m_bytes += other.m_bytes; }
    std::string& text() { return m_bytes; }

private:
    std::string m_bytes;
};

// A record head: id and the size at +2, filled in by close().
size_t lf_open(Bytes& out, uint16_t id)
{
    // The start is kept as an offset, which stays valid when the buffer reallocates. The caller
    // passes it to lf_close, and records inside this one must be closed first.
    const size_t start = out.size();
    out.u16(id);
    out.u32(0);
    return start;
}

// Padding comes before measuring, so the size includes both the 6-byte head and the fill. A given
// size replaces just the stored number: -64 is written as 0xFFFFFFC0 while the content keeps its
// real length.
void lf_close(Bytes& out, size_t start, std::optional<int32_t> size = std::nullopt)
{
    out.padTo4();
    const uint32_t actual = static_cast<uint32_t>(out.size() - start);
    const uint32_t value = size ? static_cast<uint32_t>(*size) : actual;
    out.put32(start + 2, value);  // the size field sits at +2: bytes 2..5 of the record
}

// The finished record has 36 bytes. Raw coordinates go in as given, past the packing and its
// clamping.
void lf_helipad(Bytes& out, const Helipad& h)
{
    const size_t start = lf_open(out, 0x0026);
    out.zeros(6);  // +6 .. +11
    out.u32(h.rawLongitude ? *h.rawLongitude : packLongitude(h.longitude));  // +12
    out.u32(h.rawLatitude ? *h.rawLatitude : packLatitude(h.latitude));      // +16
    out.zeros(8);                                                            // +20 .. +27
    out.f32(h.diameter);                                                     // +28
    out.zeros(4);                                                            // +32 .. +35
    lf_close(out, start);
}

void lf_parkings(Bytes& out, const Airport& airport)
{
    const size_t start = lf_open(out, 0x00E7);
    // An explicit count changes this field alone; the loop still writes the parkings that exist.
    out.u16(airport.parkingCount ? *airport.parkingCount : static_cast<uint16_t>(airport.parkings.size()));  // +6
    for (const Parking& p : airport.parkings) {
        // Bits 0 to 5 hold the name code, 8 to 11 the type, 12 to 23 the number and 24 to 31 the
        // count of airline codes. Name code 12, type 1, number 1 and no airlines give 0x0000110C.
        // The masks keep an oversized value from spilling into its neighbour.
        out.u32((p.nameCode & 0x3F) | ((p.type & 0xF) << 8) | ((p.number & 0xFFF) << 12) |
                ((p.airlineCodes & 0xFF) << 24));
        out.f32(p.radius);
        out.f32(p.heading);
        out.zeros(4 * 4);  // words 3..6
        out.u32(p.rawLongitude ? *p.rawLongitude : packLongitude(p.longitude));  // word 7
        out.u32(p.rawLatitude ? *p.rawLatitude : packLatitude(p.latitude));      // word 8
        out.zeros(5 * 4);  // words 9..13
        // Entries vary in length: 14 fixed words are 56 bytes, and each airline code adds 4, so
        // two codes make 64. Adding k changes the lowest byte, which is the first letter.
        for (uint32_t k = 0; k < p.airlineCodes; ++k) out.u32(0x00415742 + k);  // "BWA" and on
    }
    lf_close(out, start, airport.parkingRecordSize);
}

// The fixed part takes 68 bytes, and the inner records follow inside this one, so they are closed
// before it and its size covers them. Helipads can stand before and after the parkings, which lets
// a reader be tested on both orders.
void lf_airport(Bytes& out, const Airport& airport)
{
    const size_t start = lf_open(out, 0x0056);
    out.zeros(14);                  // +6 .. +19
    out.u32(static_cast<uint32_t>(airport.altitudeMm));  // +20
    out.zeros(16);                  // +24 .. +39
    out.u32(airport.rawIcao ? *airport.rawIcao : packIcao(airport.icao));  // +40
    out.zeros(24);                  // +44 .. +67
    if (airport.nameRecord) {
        const size_t name = lf_open(out, 0x0019);
        for (char c : "Generated airport " + airport.icao) out.u8(static_cast<uint8_t>(c));
        lf_close(out, name);
    }
    if (airport.runwayRecord) {
        const size_t runway = lf_open(out, 0x00CE);
        out.zeros(46);
        lf_close(out, runway);
    }
    for (const Helipad& h : airport.helipads) lf_helipad(out, h);
    if (airport.parkingRecord) lf_parkings(out, airport);
    for (const Helipad& h : airport.helipadsAfterParkings) lf_helipad(out, h);
    // A given record size changes the stored number but not where the next record starts.
    lf_close(out, start, airport.recordSize);
}

void lf_otherRecord(Bytes& out)
{
    const size_t start = lf_open(out, 0x0003);
    out.zeros(26);
    lf_close(out, start);
}

// The airports are pointers into the caller's File, so a Section must not outlive it; writeBgl
// uses them within one call.
struct Section {
    uint32_t type;
    uint32_t flags;
    bool holdsAirports;                    // false: one record of another kind
    std::vector<const Airport*> airports;
};

uint32_t lf_clampToU32(double v)
{
    // Written as a negated comparison so that NaN also ends up as 0. Converting NaN, a negative or
    // a too large value directly would be undefined.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::llround(v));
}

}  // namespace

// Reads the code as a base-38 number, with digits as 2 to 11, letters A to Z as 12 to 37 and other
// characters as 0, then shifts it left by 5 bits. EGLL is 16, 18, 23, 23, which makes 904841 and
// after the shift 28954912. Five characters still fit in 32 bits.
uint32_t packIcao(const std::string& icao)
{
    uint32_t value = 0;
    for (char c : icao) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0') + 2;
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<uint32_t>(c - 'A') + 12;
        value = value * 38 + digit;
    }
    return value << 5;
}

// Counts southward from the north pole with 2^29 steps for 180 degrees: 90 gives 0, the equator
// 268435456 and -90 gives 536870912.
uint32_t packLatitude(double latitude)
{
    return lf_clampToU32((90.0 - latitude) * 536870912.0 / 180.0);
}

// Counts eastward from -180 with 3 * 2^28 steps for the full circle, so longitude 0 gives
// 402653184.
uint32_t packLongitude(double longitude)
{
    return lf_clampToU32((longitude + 180.0) * 3.0 * 268435456.0 / 360.0);
}

std::string writeBgl(const File& file)
{
    std::vector<Section> sections;
    // Without an airport section the records are still written, but under another section type, so
    // a reader that goes by type finds no airports.
    const uint32_t airportType = file.airportSection ? g_airportType : 0x24;
    if (file.otherSections) sections.push_back({g_otherType, 0, false, {}});
    if (file.twoAirportSections) {
        Section first{airportType, file.airportSectionFlags, true, {}};
        Section second{airportType, file.airportSectionFlags, true, {}};
        // The first section takes the odd one: of three airports, two go to the first and one to
        // the second.
        for (size_t i = 0; i < file.airports.size(); ++i)
            (i < (file.airports.size() + 1) / 2 ? first : second).airports.push_back(&file.airports[i]);
        sections.push_back(first);
        sections.push_back(second);
    } else {
        Section only{airportType, file.airportSectionFlags, true, {}};
        for (const Airport& a : file.airports) only.airports.push_back(&a);
        sections.push_back(only);
    }
    if (file.otherSections) sections.push_back({0x2C, 0, false, {}});

    // One section puts the subsection table at 76 and the records at 92; three sections put them
    // at 116 and 164. Both are multiples of 4, so records aligned in their own buffer are also
    // aligned in the file.
    const size_t tables = 56 + 20 * sections.size();
    const size_t recordsStart = tables + 16 * sections.size();
    // Records are built first in a separate buffer, because the tables in front of them need their
    // absolute offsets.
    Bytes records;
    std::vector<size_t> firstRecord;
    for (const Section& s : sections) {
        firstRecord.push_back(recordsStart + records.size());
        if (!s.holdsAirports) lf_otherRecord(records);
        for (const Airport* a : s.airports) lf_airport(records, *a);
    }

    Bytes out;
    out.u32(0x19920201);  // the usual first word of a scenery file
    out.u32(file.headerWord);
    out.u32(0);
    out.u32(0);
    out.u32(0x0814);
    // A given count replaces the number in the header, while the table keeps its real entries.
    out.u32(file.sectionCount ? *file.sectionCount : static_cast<uint32_t>(sections.size()));
    out.zeros(56 - out.size());
    // The offset overrides apply to the first section that holds airports, which is not the first
    // in the table when other sections are present.
    bool firstAirport = true;
    for (size_t i = 0; i < sections.size(); ++i) {
        const bool isAirport = sections[i].holdsAirports;
        uint32_t table = static_cast<uint32_t>(tables + 16 * i);
        if (isAirport && firstAirport && file.subsectionTableOffset) table = *file.subsectionTableOffset;
        if (isAirport) firstAirport = false;
        out.u32(sections[i].type);
        out.u32(sections[i].flags | 0x40000);
        out.u32(1);
        out.u32(table);
        out.u32(16);
    }
    // The second pass over the sections needs the flag set again, or the record offset override
    // would never apply.
    firstAirport = true;
    for (size_t i = 0; i < sections.size(); ++i) {
        const bool isAirport = sections[i].holdsAirports;
        uint32_t first = static_cast<uint32_t>(firstRecord[i]);
        if (isAirport && firstAirport && file.firstRecordOffset) first = *file.firstRecordOffset;
        if (isAirport) firstAirport = false;
        out.u32(0);
        out.u32(static_cast<uint32_t>(sections[i].airports.size()));
        out.u32(first);
        out.u32(0);
    }
    out.append(records);
    std::string bytes = std::move(out.text());
    // Cutting happens last, so the header and tables still describe the full file. A limit at or
    // above the real size changes nothing.
    if (file.truncateTo && *file.truncateTo < bytes.size()) bytes.resize(*file.truncateTo);
    return bytes;
}

void writeBglFile(const fs::path& path, const File& file)
{
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const std::string bytes = writeBgl(file);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Uses no random source: the same arguments give the same airport, so tests can rebuild what they
// expect. A seed divisible by 7 adds a helipad.
Airport sampleAirport(const std::string& icao, double latitude, double longitude, int parkings, unsigned seed)
{
    Airport airport;
    airport.icao = icao;
    // Keeps the altitude below 400 metres; seed 7 gives 55433 millimetres.
    airport.altitudeMm = static_cast<int32_t>((seed * 7919u) % 400000u);
    if (seed % 7 == 0) airport.helipads.push_back({latitude + 0.004, longitude + 0.004, 30.0f, {}, {}});
    for (int i = 0; i < parkings; ++i) {
        Parking p;
        // Twenty parkings share a name code and are numbered from 1, so parking 19 has code 12 and
        // number 20, and parking 20 has code 13 and number 1.
        p.nameCode = 12 + static_cast<uint32_t>(i / 20);  // A, B, C ...
        p.number = static_cast<uint32_t>(i % 20 + 1);
        static const uint32_t types[] = {1, 2, 5, 8, 14, 3};
        p.type = types[(seed + static_cast<unsigned>(i)) % 6];
        p.radius = 12.0f + static_cast<float>((seed + 3u * static_cast<unsigned>(i)) % 30u);
        p.heading = static_cast<float>((seed * 31u + 45u * static_cast<unsigned>(i)) % 360u);
        // Places the parkings in rows of ten: number 23 in the loop stands in row 2, column 3.
        p.latitude = latitude + 0.0004 * (i / 10);
        p.longitude = longitude + 0.0006 * (i % 10);
        // Cycles through 0, 1 and 2 airline codes, so that a reader has to step over entries of
        // different lengths.
        p.airlineCodes = static_cast<uint32_t>(i % 3);
        airport.parkings.push_back(p);
    }
    return airport;
}

// A missing value is written as JSON null, which a reader can tell apart from an empty string.
std::string manifestJson(const std::optional<std::string>& manufacturer, const std::optional<std::string>& creator)
{
    nlohmann::json j = nlohmann::json::object();
    j["content_type"] = "SCENERY";
    j["title"] = "Generated scenery";
    j["manufacturer"] = manufacturer ? nlohmann::json(*manufacturer) : nlohmann::json(nullptr);
    j["creator"] = creator ? nlohmann::json(*creator) : nlohmann::json(nullptr);
    j["package_version"] = "1.0.0";
    return j.dump(2) + "\n";
}

namespace {

struct RealAirport {
    // Null marks a made-up airport, whose code writeSceneryTree then takes from lf_syntheticIcao.
    const char* icao;
    double latitude;
    double longitude;
};

// A few real airports first; the rest get codes of their own.
const RealAirport g_realAirports[] = {
    {"EGLL", 51.4706, -0.4619}, {"EHAM", 52.3086, 4.7639}, {"KMCI", 39.2976, -94.7139},
    {"LFPG", 49.0128, 2.5500},  {"EDDF", 50.0333, 8.5706}, {"KJFK", 40.6398, -73.7789},
    {"LOWI", 47.2602, 11.3439}, {"NZQN", -45.0211, 168.7392},
};

std::string lf_syntheticIcao(int index)
{
    std::string code = "K";
    int n = index;
    for (int i = 0; i < 3; ++i) {
        code += static_cast<char>('A' + n % 26);
        n /= 26;
    }
    // The loop yields the fastest changing letter first; the swap moves it to the end. Index 28
    // gives KCBA and then KABC.
    std::swap(code[1], code[3]);
    // Beyond 26^3 codes the first letter changes too.
    code[0] = static_cast<char>('K' + (index / 17576) % 10);
    return code;
}

void lf_writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Returns what was written together with what a scan should find, so tests can compare the two.
// index counts files towards options.files and i counts airports, because the two drift apart when
// files are excluded or left out.
std::vector<TreeFile> writeSceneryTree(const fs::path& root, const TreeOptions& options)
{
    static const char* const publishers[] = {"Some Pub", "orbx", "TropicalSim", "Unknown Maker", "Nobody"};
    static const char* const extensions[] = {".bgl", ".BGL"};
    std::vector<TreeFile> files;
    const fs::path community = root / "Community";
    const fs::path official = root / "Official" / "OneStore";
    fs::create_directories(community);
    if (options.official) fs::create_directories(official);
    int index = 0;
    const int realCount = static_cast<int>(std::size(g_realAirports));
    auto nextAirport = [&](int i) {
        // Past the real airports, made-up ones fill a grid in steps of 0.1 degree, with 400 to a
        // column of latitude.
        if (i < realCount) return g_realAirports[i];
        return RealAirport{nullptr, 20.0 + (i % 400) * 0.1, -100.0 + (i / 400) * 0.1};
    };
    if (options.excluded) {
        // What the scan must pass over: excluded packages and folders, and a name it does not read.
        const Airport carrier = sampleAirport("KNUW", 30.0, -80.0, 3, 1);
        const Airport statics = sampleAirport("EGKK", 51.148, -0.190, 3, 2);
        const Airport heli = sampleAirport("EGLW", 51.470, -0.179, 1, 3);
        const Airport mixed = sampleAirport("EGGW", 51.875, -0.368, 3, 4);
        struct Excluded {
            fs::path path;
            const Airport* airport;
        };
        const Excluded excluded[] = {
            {community / "aircraft-carrier-scenery" / "scenery" / "carrier.bgl", &carrier},
            {community / "some-pub-airport-egkk" / "scenery" / "statics" / "EGKK.bgl", &statics},
            {community / "some-pub-heliports" / "scenery" / "_heliports" / "EGLW.bgl", &heli},
            {community / "some-pub-airport-eggw" / "scenery" / "EGGW.Bgl", &mixed},
        };
        for (const Excluded& e : excluded) {
            // These files hold proper airports, so passing them over must depend on path or name.
            // They count towards options.files, but all four are written even when fewer are asked
            // for.
            File file;
            file.airports.push_back(*e.airport);
            writeBglFile(e.path, file);
            files.push_back({e.path, e.airport->icao, "Some Pub", false});
            ++index;
        }
    }
    for (int i = 0; index < options.files; ++i, ++index) {
        const RealAirport real = nextAirport(i);
        const std::string icao = real.icao ? real.icao : lf_syntheticIcao(i);
        if (std::find(options.leaveOut.begin(), options.leaveOut.end(), icao) != options.leaveOut.end()) {
            // Cancels the loop's own increment, so a left-out code does not reduce the number of
            // files; i still moves on to the next airport.
            --index;
            continue;
        }
        // With a value of 10 this picks i = 9, 19 and so on. The test for a positive value also
        // prevents a division by zero.
        const bool withoutAirport = options.withoutAirportEvery > 0 && i % options.withoutAirportEvery ==
                                                                            options.withoutAirportEvery - 1;
        const bool isOfficial = options.official && i % 6 == 5;
        File file;
        // Adding i to the seed gives neighbouring airports different altitudes, radii and
        // headings.
        file.airports.push_back(sampleAirport(icao, real.latitude, real.longitude, options.parkings,
                                              options.seed + static_cast<unsigned>(i)));
        file.airportSection = !withoutAirport;
        TreeFile entry;
        if (isOfficial) {
            std::string lower = icao;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            entry.path = official / ("asobo-airport-" + lower) / "scenery" / "asobo" / (icao + ".bgl");
            entry.publisher = "simaddon";
        } else {
            const std::string publisher = publishers[static_cast<size_t>(i) % std::size(publishers)];
            std::string package = publisher;
            // Lowers the name and joins its words, so "Some Pub" with i = 0 lands in
            // some-pub-scenery-0.
            for (char& c : package) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const fs::path folder = community / (package + "-scenery-" + std::to_string(i));
            // The manufacturer is empty and the creator holds the name, so a reader must fall back
            // to the creator to get the expected publisher.
            lf_writeText(folder / "manifest.json", manifestJson("", publisher));
            // Odd and even i alternate between the two spellings of the extension.
            entry.path = folder / "scenery" / package / (icao + extensions[static_cast<size_t>(i) % 2]);
            entry.publisher = publisher;
        }
        writeBglFile(entry.path, file);
        entry.icao = withoutAirport ? "" : icao;
        entry.scanned = !withoutAirport;
        files.push_back(entry);
    }
    return files;
}

// One well-formed file serves as the base, and most other seeds are copies with a single field
// changed, so each leads a reader to one kind of damage.
void writeFuzzSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    auto seed = [&](const std::string& name, const File& file) { writeBglFile(folder / (name + ".bgl"), file); };
    File happy;
    // Seed 7 is divisible by 7, so this airport also carries a helipad.
    Airport egll = sampleAirport("EGLL", 51.4706, -0.4619, 12, 7);
    egll.parkings[1].number = egll.parkings[0].number;  // one repeated id
    egll.parkings[1].nameCode = egll.parkings[0].nameCode;
    happy.airports.push_back(egll);
    happy.airports.push_back(sampleAirport("EHAM", 52.3086, 4.7639, 5, 3));
    seed("happy", happy);

    File values;
    Airport v = sampleAirport("LOWI", 47.26, 11.34, 0, 1);
    // The radii differ while the number stays 3, so these parkings also repeat one id. NaN and
    // infinity pass through f32 bit for bit.
    for (float r : {1.0f, 1.1f, 199.9f, 200.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        Parking p;
        p.radius = r;
        p.number = 3;
        v.parkings.push_back(p);
    }
    // Lies almost at 0, 0, a position that looks like one that was never filled in.
    Parking nullBox;
    nullBox.latitude = 0.0005;
    nullBox.longitude = 0.01;
    v.parkings.push_back(nullBox);
    Parking nanHeading;
    nanHeading.heading = std::numeric_limits<float>::quiet_NaN();
    v.parkings.push_back(nanHeading);
    v.helipads.push_back({47.2, 11.3, 1e30f, {}, {}});
    // This helipad and the next are identical, which gives the reader an exact duplicate.
    v.helipads.push_back({47.2, 11.3, 20.0f, {}, {}});
    v.helipads.push_back({47.2, 11.3, 20.0f, {}, {}});
    values.airports.push_back(v);
    seed("values", values);

    File two;
    two.twoAirportSections = true;
    two.airports.push_back(sampleAirport("EDDF", 50.03, 8.57, 4, 2));
    two.airports.push_back(sampleAirport("LFPG", 49.01, 2.55, 4, 5));
    seed("two-sections", two);

    File hugeCount = happy;
    // The header claims over four billion sections, while the table has a single entry.
    hugeCount.sectionCount = 0xFFFFFFFFu;
    seed("section-count", hugeCount);

    File pastEnd = happy;
    // The offset lies close to 2 GiB, far beyond the end of this small file.
    pastEnd.firstRecordOffset = 0x7FFFFFF0u;
    seed("offset-past-end", pastEnd);

    File negative = happy;
    negative.airports[0].recordSize = -64;
    seed("negative-size", negative);

    File counts = happy;
    // Claims 65535 parkings where 12 are written, so a reader trusting the count would run past
    // the record.
    counts.airports[0].parkingCount = 0xFFFF;
    seed("count-past-end", counts);

    File truncated = happy;
    // The cut falls just past the middle, within the records, so the tables stay whole but refer
    // to data that is gone.
    truncated.truncateTo = writeBgl(happy).size() / 2 + 2;
    seed("truncated", truncated);
}

}  // namespace bglgen
