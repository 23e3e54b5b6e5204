/*
 * Builds a tree of aircraft.cfg files from a seed and, along with them, notes what a scan of the
 * tree has to give. writeTree checks the options and hands them to a Writer, whose write() clears
 * the folder, then lays down the stock aircraft, the clean and IVAO files, the unread ones, the
 * faults if asked for, and last the expected lists. The steps share m_tree, which collects records
 * and reports, and one random engine, so adding or moving a draw changes what later files hold.
 * The faults follow the clean part because one of them repeats a title recorded there.
 */
#include "packageTree.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include "core/format.h"
#include "core/utf.h"
#include "datagen.h"
#include "liveries/aircraftCfg.h"

namespace packagetree {

// Order matters: writeCleanFile deals its files out by index, and writeFaults copies a title from
// the front package into the back one.
const std::vector<std::string> g_automaticPackages = {"aig-aitraffic-oci-beta", "fsltl-traffic-base",
                                                      "justflight-aircraft-traffic-fleet"};

namespace {

namespace fs = std::filesystem;

// The order is used: file index % 5 is cast to this type, so a new value also needs a new divisor
// in writeCleanFile and writeIvaoFile.
enum class Encoding { AnsiCrLf, AnsiLf, Utf8Bom, Utf16Le, Utf16Be };

// Also the marker by which write() knows an earlier tree that it may replace.
const char* const g_expectedLiveries = "expected-liveries.txt";
const char* const g_expectedReports = "expected-reports.txt";

struct TypeChoice {
    std::string type;
    std::string category;  // as in types.txt
    std::string stockFolder;  // base_container name when the type comes from it, else empty
};

// A section as written, and what it must give.
struct Section {
    std::string title;
    std::vector<std::string> codes;  // the icao_airline value's codes as written; empty: no line
    // May hold more than the scan keeps: "ZG-00007;old" here goes with "ZG-00007" in atcId.
    std::string atcValue;            // the atc_id value as written; empty: no line
    std::string atcId;               // what the scan keeps of it
    bool cargo = false;
};

// Holds the state of a single run. The counters and m_tree go on from where they stand, so each
// tree takes a new Writer.
class Writer {
public:
    explicit Writer(const Options& options) : m_options(options), m_rng(options.seed)
    {
        const datagen::DataSource source = datagen::loadSource(datagen::defaultSourceFolder());
        for (const std::string& airline : source.airlines) {
            // These two codes have a fixed meaning in writeCleanFile (no known airline, private),
            // so a random pick must not bring them up as ordinary airlines.
            if (airline != "ZZZ" && airline != "PVT") m_airlines.push_back(airline);
        }
        std::set<std::string> known;
        for (const datagen::TypeRow& row : source.types) {
            known.insert(row.icao);
            // Longer type names stay in known, where a stock model may still refer to them, but
            // are not written as a designator.
            if (row.icao.size() <= 4) m_designators.push_back({row.icao, row.category, ""});
        }
        for (const auto& [folder, type] : g_stockModelTypes) {
            if (known.contains(type)) m_stock.push_back({type, lf_categoryOf(source, type), folder});
        }
        // Sorted so that the same draw gives the same aircraft whatever order g_stockModelTypes is
        // walked in; writeStockAircraft takes the first one.
        std::sort(m_stock.begin(), m_stock.end(), [](const TypeChoice& a, const TypeChoice& b) {
            return a.stockFolder < b.stockFolder;
        });
        for (const datagen::FixRow& fix : source.fixes) {
            // Keeps the first type fix of the source. Without one both strings stay empty and
            // writeFaults leaves that fault out.
            if (fix.section == "type" && m_modelFixWrong.empty()) {
                m_modelFixWrong = fix.wrong;
                m_modelFixRight = fix.correct;
            }
        }
        // pick() divides by the list size and other methods call front(), so none of the three
        // lists may be empty from here on.
        if (m_airlines.empty() || m_designators.empty() || m_stock.empty()) {
            throw std::runtime_error("the data source has no airlines or types for a package tree");
        }
    }

    Tree write();

private:
    // Linear search by exact name. The constructor asks just for types it has already found in the
    // source, so the fallback does not arise there.
    static std::string lf_categoryOf(const datagen::DataSource& source, const std::string& type)
    {
        for (const datagen::TypeRow& row : source.types) {
            if (row.icao == type) return row.category;
        }
        return "light";
    }

    // Gives 0 to n - 1; n must not be 0. The plain remainder is used because the mt19937 sequence
    // is fixed by the standard, while the results of std::uniform_int_distribution may differ
    // between libraries and would break "same seed, same tree".
    uint32_t pick(size_t n) { return static_cast<uint32_t>(m_rng() % n); }

    fs::path aircraftFolder(const std::string& package, const std::string& aircraft) const
    {
        return m_tree.community / package / "SimObjects" / "Airplanes" / aircraft;
    }

    // Counts up over the whole run, so no two sections share a registration: ZG-00001, ZG-00002
    // and so on.
    std::string nextRegistration() { return qel::format("ZG-{:05}", ++m_registrations); }

    void writeCleanFile(int32_t index, int32_t count);
    void writeIvaoFile(int32_t index, int32_t count);
    void writeUnreadFiles();
    void writeFaults();
    void writeStockAircraft();
    void writeExpected() const;

    // "[fltsim.n]" sections, the general block with the type line (or the base_container in the
    // first section), in the file's encoding.
    std::string cfgText(const std::vector<Section>& sections, const TypeChoice& type) const;
    void writeFile(const fs::path& path, const std::string& utf8, Encoding encoding) const;

    // A reference: the Options passed in must outlive the Writer.
    const Options& m_options;
    std::mt19937 m_rng;
    Tree m_tree;
    std::vector<std::string> m_airlines;
    std::vector<TypeChoice> m_designators;
    std::vector<TypeChoice> m_stock;
    std::string m_modelFixWrong;
    std::string m_modelFixRight;
    int32_t m_registrations = 0;
    // Number of the last title given out, shared by the clean and the IVAO files; it keeps their
    // titles distinct.
    int32_t m_titles = 0;
    // Picks the type of the next IVAO file and lets write() stop after four.
    int32_t m_ivaoFiles = 0;
};

// Some literals are split after an escape because a hex escape takes in all hex digits that
// follow: the "b" and "e" of the next letters would become part of it.
const char* const g_utfWords[] = {"\xC3\x9C" "berf\xC3\xBChrung", "K\xC3\xB8" "benhavn", "S\xC3\xA3o Paulo",
                                  "\xE2\x9C\x88 Jubil\xC3\xA4um", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"};

// Builds the text as UTF-8 with bare LF; writeFile turns it into the line ends and encoding of the
// file. The type is given in one of two ways, chosen by whether stockFolder is empty.
std::string Writer::cfgText(const std::vector<Section>& sections, const TypeChoice& type) const
{
    std::string text = "[VERSION]\nmajor = 1\nminor = 0\n\n";
    for (size_t k = 0; k < sections.size(); ++k) {
        const Section& s = sections[k];
        text += qel::format("[fltsim.{}]\n", k);
        // Even sections have the title in quotes and odd ones have it bare, so a file with two
        // sections shows both spellings.
        text += k % 2 == 0 ? qel::format("title = \"{}\"\n", s.title) : qel::format("title={}\n", s.title);
        // Just the first section names the base container; the general block then has no
        // designator, so the type can be learned from the container alone.
        if (k == 0 && !type.stockFolder.empty()) text += qel::format("base_container = \"..\\{}\"\n", type.stockFolder);
        text += "model = \"\"\ntexture = \"\"\n";
        text += qel::format("ui_variation = \"{}\"\n", s.title);
        if (!s.codes.empty()) {
            std::string codes;
            // Two codes come out as "KLM, TRA", one as "KLM".
            for (const std::string& code : s.codes) codes += (codes.empty() ? "" : ", ") + code;
            text += qel::format("icao_airline = {}\n", codes);
        }
        if (!s.atcValue.empty()) text += qel::format("atc_id = {}\n", s.atcValue);
        text += s.cargo ? "atc_parking_types = RAMP, CARGO\n" : "atc_parking_types = GATE,RAMP\n";
        text += "atc_flight_number = 1234\n// end of livery\n\n";
    }
    text += "[General]\n";
    if (type.stockFolder.empty()) text += qel::format("icao_type_designator = \"{}\"\n", type.type);
    text += "category = airplane\n";
    return text;
}

// Expects LF line ends in utf8. AnsiLf keeps them and the other encodings get CR LF. The ANSI
// cases write the bytes as they are, so their text has to be plain ASCII.
void Writer::writeFile(const fs::path& path, const std::string& utf8, Encoding encoding) const
{
    std::string text = utf8;
    if (encoding != Encoding::AnsiLf) {
        text.clear();
        for (const char c : utf8) {
            if (c == '\n') text += '\r';
            text += c;
        }
    }
    std::string bytes;
    switch (encoding) {
    case Encoding::AnsiCrLf:
    case Encoding::AnsiLf:
        bytes = text;
        break;
    case Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text;
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool little = encoding == Encoding::Utf16Le;
        bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        // The bytes are split by hand so that the result does not depend on the byte order of the
        // machine: "A" (0x0041) gives 41 00 in little endian and 00 41 in big endian.
        for (const char16_t unit : gf_utf8ToUtf16(text)) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        break;
    }
    }
    fs::create_directories(path.parent_path());
    // Binary mode, as text mode on Windows would turn the CR LF made above into CR CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Writes one aircraft with count sections and records what each must give. Most variations follow
// from the index, so they turn up at fixed places: package by index % 3, encoding by index % 5. As
// 3 and 5 share no factor, a long enough run brings each package together with each encoding.
void Writer::writeCleanFile(int32_t index, int32_t count)
{
    const std::string& package = g_automaticPackages[index % g_automaticPackages.size()];
    // Index 2, 5, 8 and so on. With three packages these are also the indexes of the last package,
    // so the base_container aircraft lie there.
    const bool stock = index % 3 == 2;
    const TypeChoice type = stock ? m_stock[pick(m_stock.size())] : m_designators[pick(m_designators.size())];
    const Encoding encoding = static_cast<Encoding>(index % 5);
    // Non-ASCII words go into these encodings alone; in an ANSI file their UTF-8 bytes would be
    // read as other letters.
    const bool utf = encoding == Encoding::Utf8Bom || encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
    // For these categories a section without an airline is expected as PVT. For other types the
    // draw for that case falls through to an ordinary airline below.
    const bool privateType = type.category == "light" || type.category == "rotorcraft" || type.category == "highperf";

    std::vector<Section> sections;
    for (int32_t k = 0; k < count; ++k) {
        Section s;
        const int32_t n = ++m_titles;
        const std::string& airline = m_airlines[pick(m_airlines.size())];
        // The running number makes the title unique, for instance "aig-a A320 KLM 000001". The
        // fault with a repeated title relies on that when it looks records up by title.
        s.title = qel::format("{} {} {} {:06}", package.substr(0, 5), type.type, airline, n);
        // Every third title gets a word: number 6 takes entry 6 % 5 = 1.
        if (utf && n % 3 == 0) s.title += std::string(" ") + g_utfWords[n % std::size(g_utfWords)];
        s.cargo = pick(6) == 0;
        // Of the ten values, 0 to 4 choose a special case and 5 to 9 an ordinary single airline.
        const uint32_t kind = pick(10);
        std::vector<std::string> airlines;
        if (kind == 0 && privateType) {
            airlines = {"PVT"};  // no icao_airline line
        } else if (kind == 1) {
            s.codes = {"ZZZ"};
            airlines = {"ZZZ"};
        } else if (kind == 2) {
            // Written and expected code differ here: BOE in the file has to come back as ZZZ.
            s.codes = {"BOE"};
            airlines = {"ZZZ"};
        } else if (kind == 3) {
            // The second draw may hit the same airline. The file then names it twice, while the
            // expected codes are made unique below.
            std::string second = m_airlines[pick(m_airlines.size())];
            s.codes = {airline, second};
            airlines = {airline, second};
        } else if (kind == 4) {
            std::string lower = airline;
            // The file gets "klm" and the record keeps "KLM". The cast is needed because tolower
            // is undefined for negative char values.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            s.codes = {lower};
            airlines = {airline};
        } else {
            s.codes = {airline};
            airlines = {airline};
        }
        // About three sections in four get a registration, and a third of those carry a suffix
        // after a semicolon that the scan must cut off.
        if (pick(4) != 0) {
            s.atcId = nextRegistration();
            s.atcValue = pick(3) == 0 ? s.atcId + ";old" : s.atcId;
        }
        // A livery gives one record per distinct code, in code order, whatever order the file has
        // them in.
        std::sort(airlines.begin(), airlines.end());
        airlines.erase(std::unique(airlines.begin(), airlines.end()), airlines.end());
        for (const std::string& code : airlines) {
            // Clears the expected value alone; atcValue stays, so the file still has its atc_id
            // line and the scan must drop it.
            if (code == "ZZZ") s.atcId.clear();  // also for the codes sorted after it
            m_tree.records.push_back({package, code, type.type, s.title, s.atcId, s.cargo});
        }
        sections.push_back(std::move(s));
    }
    // The index in the folder name keeps two aircraft of the same type in one package apart.
    const std::string aircraft = qel::format("{}_{}_{:05}", stock ? "Stock" : "Ai", type.type, index);
    // Index 7, 18 and so on get the other spelling, so a scan that compares file names by exact
    // case misses them.
    const std::string name = index % 11 == 7 ? "Aircraft.CFG" : "aircraft.cfg";
    const fs::path folder = aircraftFolder(package, aircraft);
    writeFile(folder / name, cfgText(sections, type), encoding);
    ++m_tree.files;
    // Index 5, 18 and so on. These extra files add neither to records nor to files; their titles
    // are kept so that a caller can check that they do not turn up.
    if (index % 13 == 5) {
        // A backup and an MSFS 2024 livery beside it: neither is an aircraft.cfg.
        const std::string title = qel::format("Backup {:05}", index);
        writeFile(folder / "aircraft.cfg.bak", cfgText({Section{title, {"KLM"}, "", "", false}}, type), Encoding::AnsiCrLf);
        const std::string livery = qel::format("Livery cfg {:05}", index);
        writeFile(folder / "liveries" / "x" / "livery.cfg", cfgText({Section{livery, {"KLM"}, "", "", false}}, type),
                  Encoding::AnsiCrLf);
        m_tree.unreadTitles.push_back(title);
        m_tree.unreadTitles.push_back(livery);
    }
}

// Writes an aircraft without any icao_type_designator or icao_airline line: type and airline stand
// in the title, as in "A320 KLM IVAO 000037", and the type in the folder name too.
void Writer::writeIvaoFile(int32_t index, int32_t count)
{
    static const char* const types[] = {"A320", "B738", "A319", "B77W"};
    // The four calls that write() allows use each type once. A fifth would start again at A320 and
    // overwrite that file.
    const std::string type = types[m_ivaoFiles++ % std::size(types)];
    const fs::path folder = m_tree.community / g_ivaoPackage / "SimObjects" / "Airplanes" / ("IVAO_" + type);
    std::string text;
    for (int32_t k = 0; k < count; ++k) {
        const std::string& airline = m_airlines[pick(m_airlines.size())];
        const std::string title = qel::format("{} {} IVAO {:06}", type, airline, ++m_titles);
        const std::string texture = qel::format("{}_{}", airline, k);
        // The folder has to exist, since a missing one is a reported fault (see writeFaults). The
        // section number keeps the names apart when an airline comes twice.
        fs::create_directories(folder / ("texture." + texture));
        text += qel::format("[fltsim.{}]\ntitle = {}\ntexture = {}\n", k, title, texture);
        std::string atcId;
        if (k % 2 == 0) {
            atcId = nextRegistration();
            text += qel::format("atc_id = {}\n", atcId);
        }
        text += "\n";
        m_tree.records.push_back({g_ivaoPackage, airline, type, title, atcId, false});
    }
    // write() calls this at index 9, 19, 29 and 39, where index % 5 is 4, so these files are
    // UTF-16 BE.
    writeFile(folder / "aircraft.cfg", text, static_cast<Encoding>(index % 5));
    ++m_tree.files;
}

void Writer::writeUnreadFiles()
{
    const TypeChoice& type = m_designators.front();
    // The first name begins with that of an automatic package, so a scan that matches by prefix
    // would wrongly take it in.
    const struct {
        const char* package;
        const char* title;
    } unread[] = {{"aig-aitraffic-oci-beta_CVT_", "Converted twin livery"},
                  {"mycompany-airport-eham", "Airport ground vehicle livery"}};
    for (const auto& u : unread) {
        writeFile(aircraftFolder(u.package, "Vehicle") / "aircraft.cfg",
                  cfgText({Section{u.title, {m_airlines.front()}, "", "", false}}, type), Encoding::AnsiCrLf);
        m_tree.unreadTitles.push_back(u.title);
    }
}

// One aircraft per problem the scan reports, each in justflight-aircraft-traffic-fleet (scanned
// after the aig package, whose first title one of them takes again) or in IVAO_MTL.
void Writer::writeFaults()
{
    const std::string package = g_automaticPackages.back();
    const std::string airline = m_airlines.front();
    const std::string type = "B738";
    int32_t n = 0;
    // Writes the next Fault_nn aircraft and returns the file path and its folder, because some
    // report lines name the one and some the other.
    const auto file = [&](const std::string& text) {
        const fs::path folder = aircraftFolder(package, qel::format("Fault_{:02}", ++n));
        writeFile(folder / "aircraft.cfg", text, Encoding::AnsiCrLf);
        ++m_tree.files;
        return std::pair<std::string, std::string>{(folder / "aircraft.cfg").string(), folder.string()};
    };
    const auto report = [&](const std::string& pkg, const std::string& report, const std::string& line) {
        m_tree.reports.push_back({pkg, report, line});
    };
    // A valid ending, so that a file that uses it has no fault but the one it is meant to show.
    const std::string general = "[General]\nicao_type_designator = " + type + "\n";
    const std::string errors = "errors/";

    auto [p1, f1] = file("[fltsim.0]\ntitle = Fault unknown airline\nicao_airline = QQQ\n" + general);
    // The expected line must match to the blank: "QQQ" is padded to 12 characters, so nine blanks
    // come before " in".
    report(package, errors + "InvalidAirlineCodes.txt", qel::format("{:12} in {} ", "QQQ", p1) + "[fltsim.0]");
    auto [p2, f2] = file("[fltsim.0]\ntitle = Fault unknown type\nicao_airline = " + airline +
                         "\n[General]\nicao_type_designator = QQ12\n");
    report(package, errors + "InvalidAircraftCodes.txt", qel::format("{:16} in {}", "QQ12", p2));
    if (!m_modelFixWrong.empty()) {
        auto [p3, f3] = file("[fltsim.0]\ntitle = Fault fixed type\nicao_airline = " + airline +
                             "\n[General]\nicao_type_designator = " + m_modelFixWrong + "\n");
        report(package, errors + "Fixes.txt",
               qel::format("Fix: {} found in {} changed into {}", m_modelFixWrong, p3, m_modelFixRight));
        // The one fault here that adds a record: the scan is to go on with the corrected type, so
        // the livery is still found.
        m_tree.records.push_back({package, airline, m_modelFixRight, "Fault fixed type", "", false});
    }
    // Number 1 is left out, and the report names the number that breaks the row, 2. No record is
    // added for either section, not even for the valid [fltsim.0].
    auto [p4, f4] = file("[fltsim.0]\ntitle = Fault gap 0\nicao_airline = " + airline +
                         "\n[fltsim.2]\ntitle = Fault gap 2\nicao_airline = " + airline + "\n" + general);
    report(package, errors + "InvalidAircraftCfgFiles.txt", p4 + " contains non-consecutive [fltsim.x] numbers at .x=2");
    auto [p5, f5] = file("[fltsim.0]\ntitle = Fault no number 0\n[fltsim.x]\ntitle = Fault no number\n" + general);
    report(package, errors + "InvalidAircraftCfgFiles.txt", p5 + " contains a [fltsim.] section without a number");
    // There is no [General] section at all; the expected line still speaks of the missing type
    // line in it.
    auto [p6, f6] = file("[fltsim.0]\ntitle = Fault no type\nicao_airline = " + airline + "\n");
    report(package, errors + "InvalidAircraftCfgFiles.txt",
           "Line icao_type_designator= is missing in [General] section of " + p6);
    // In lines the placeholder takes the airline, in problem the aircraft folder. The wording,
    // commas included, is compared as text and must stay as it is.
    const struct {
        const char* lines;
        const char* problem;
    } sections[] = {
        {"title = Fault two titles\ntitle = again\nicao_airline = {}\n", "{} [fltsim.0] has more than one title key"},
        {"title = Fault two airlines\nicao_airline = {}\nicao_airline = TRA\n",
         "{} [fltsim.0] has more than one icao_airline key"},
        {"title = Fault two parking types\nicao_airline = {}\natc_parking_types = GATE\natc_parking_types = RAMP\n",
         "{} [fltsim.0] has more than one atc_parking_types key"},
        {"title = Fault two registrations\nicao_airline = {}\natc_id=ZG-99998\natc_id=ZG-99999\n",
         "{}, [fltsim.0], has more than one atc_id key"},
        {"icao_airline = {}\n", "{} [fltsim.0] misses title"},
        {"title = Fault no airline\n", "{} [fltsim.0] empty icao_airline="},
    };
    for (const auto& s : sections) {
        auto [path, folder] = file("[fltsim.0]\n" + qel::format(qel::runtime(s.lines), airline) + general);
        report(package, errors + "IncompleFltsimSections.txt", qel::format(qel::runtime(s.problem), folder));
    }
    // The aig package's first title once more, with the same values: whichever claims it first, the
    // livery is the same; in package order the aig one comes first.
    const auto first = std::find_if(m_tree.records.begin(), m_tree.records.end(),
                                    [](const Record& r) { return r.package == g_automaticPackages.front(); });
    // With sections = 0 there is no such record and the fault is left out.
    if (first != m_tree.records.end()) {
        const Record original = *first;
        std::vector<Section> same{Section{original.title, {}, original.atcId, original.atcId, original.cargo}};
        // A livery with two airlines has two records under one title; both codes go into the copy.
        for (const Record& r : m_tree.records) {
            if (r.title == original.title) same[0].codes.push_back(r.airline);
        }
        const fs::path folder = aircraftFolder(package, qel::format("Fault_{:02}", ++n));
        // The empty stockFolder makes cfgText write the type as a designator.
        const TypeChoice choice{original.model, "", ""};
        writeFile(folder / "aircraft.cfg", cfgText(same, choice), Encoding::AnsiCrLf);
        ++m_tree.files;
        report(package, errors + "IncompleFltsimSections.txt",
               qel::format("{} [fltsim.0] title \"{}\" already exists", folder.string(), original.title));
    }
    auto [p7, f7] = file(general);
    report(package, "info/AircraftCfgWithNoFltsimSection.txt", p7);

    // IVAO: a texture folder that is missing, and a title that does not begin with the type.
    const fs::path ivao = m_tree.community / g_ivaoPackage / "SimObjects" / "Airplanes" / "IVAO_A321";
    fs::create_directories(ivao / "texture.ok");
    writeFile(ivao / "aircraft.cfg",
              "[fltsim.0]\ntitle = A321 " + airline + " Fault no texture\ntexture = missing\n"
              "[fltsim.1]\ntitle = " + airline + " A321 Fault type last\ntexture = ok\n",
              Encoding::AnsiCrLf);
    ++m_tree.files;
    report(g_ivaoPackage, errors + "IncompleFltsimSections.txt",
           (ivao / "texture.missing").string() + " [fltsim.0] does not exist");
    report(g_ivaoPackage, errors + "IncompleFltsimSections.txt",
           ivao.string() + " [fltsim.1] misses airlinecode in title");
}

// Puts the first stock model where the chosen simulator keeps its own aircraft. It is outside
// Community and is counted neither in records nor in files.
void Writer::writeStockAircraft()
{
    const fs::path official = m_options.simulator == 2024 ? m_tree.packages / "Official2024"
                                                          : m_tree.packages / "Official" / "OneStore";
    const TypeChoice& stock = m_stock.front();
    writeFile(official / "asobo-aircraft-stock" / "SimObjects" / "Airplanes" / stock.stockFolder / "aircraft.cfg",
              cfgText({Section{"Stock aircraft of the simulator", {}, "", "", false}}, stock), Encoding::AnsiCrLf);
}

// Writes the lists as UTF-8 with LF on all platforms, in the order in which the records and
// reports were collected.
void Writer::writeExpected() const
{
    std::ofstream liveries(m_tree.packages / g_expectedLiveries, std::ios::binary | std::ios::trunc);
    for (const Record& r : m_tree.records) {
        liveries << r.package << '|' << r.airline << '|' << r.model << '|' << (r.cargo ? "cargo" : "") << '|' << r.atcId
                 << '|' << r.title << '\n';
    }
    std::ofstream reports(m_tree.packages / g_expectedReports, std::ios::binary | std::ios::trunc);
    for (const ReportLine& r : m_tree.reports) reports << r.package << '|' << r.file << '|' << r.line << '\n';
    if (!liveries || !reports) throw std::runtime_error("cannot write the expected files in " + m_tree.packages.string());
}

Tree Writer::write()
{
    // Set before the first file is written, as aircraftFolder and the other methods build their
    // paths from these two.
    m_tree.packages = m_options.out;
    m_tree.community = m_options.out / "Community";
    // Only an empty folder or an earlier tree is replaced: a wrong --out never loses a user's files.
    if (fs::exists(m_options.out) && !fs::is_empty(m_options.out) && !fs::exists(m_options.out / g_expectedLiveries)) {
        throw std::runtime_error(m_options.out.string() + " is neither empty nor a generated package tree");
    }
    fs::remove_all(m_options.out);
    fs::create_directories(m_tree.community);
    writeStockAircraft();

    int32_t left = m_options.sections;
    // The last file takes what is left: 10 sections at 4 per file give 4, 4 and 2.
    for (int32_t index = 0; left > 0; ++index) {
        const int32_t count = std::min(left, m_options.perFile);
        // The defaults, 100 sections at 4, give 25 files: index 9 and 19 are IVAO files, the other
        // 23 clean ones.
        if (index % 10 == 9 && m_ivaoFiles < 4) {
            writeIvaoFile(index, count);
        } else {
            writeCleanFile(index, count);
        }
        left -= count;
    }
    writeUnreadFiles();
    if (m_options.faults) writeFaults();
    if (!m_options.userCfg.empty()) {
        // A bare file name has an empty parent path; "." takes its place. As the output folder was
        // cleared earlier, the file may lie inside it.
        fs::create_directories(m_options.userCfg.parent_path().empty() ? "." : m_options.userCfg.parent_path());
        std::ofstream cfg(m_options.userCfg, std::ios::binary | std::ios::trunc);
        cfg << "Version 63\r\nInstalledPackagesPath \"" << m_tree.packages.string() << "\"\r\n";
        if (!cfg) throw std::runtime_error("cannot write " + m_options.userCfg.string());
    }
    // Comes last, when the lists are complete. A run that throws before this leaves a folder
    // without the marker, which the next run refuses to replace.
    writeExpected();
    return m_tree;
}

}  // namespace

// All options are checked before the Writer exists, so a wrong one leaves the disk untouched.
Tree writeTree(const Options& options)
{
    if (options.out.empty()) throw std::runtime_error("no output folder");
    // With 0 sections per file the loop in write() would never use up its count.
    if (options.sections < 0 || options.perFile < 1) throw std::runtime_error("sections must be 0 or more, per-file 1 or more");
    if (options.simulator != 2020 && options.simulator != 2024) throw std::runtime_error("simulator is 2020 or 2024");
    Writer writer(options);
    return writer.write();
}

}  // namespace packagetree
