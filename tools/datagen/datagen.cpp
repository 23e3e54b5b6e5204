/*
 * Turns a folder of hand-editable text tables into the XML documents and zip packages of a server
 * folder. loadSource reads each table line by line into one DataSource, and the XML builders then
 * only read from it, passing aircraft types, airlines and registrations through the scramble
 * functions while airports, publishers and titles stay plain. writeServerFolder packs the dbase
 * and AIG documents next to the version files, while fixesXml is left for callers to use directly.
 * Bad input and failed writes end in exceptions; writeZip alone reports failure as false, which
 * writePackage turns into an exception.
 */
#include "datagen.h"

#include <pugixml.hpp>
#include <zip.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/format.h"
#include "core/textFileStrings.h"
#include "refdata/codeScramble.h"

namespace datagen {

namespace {

// Splits on any run of white space, so columns may be aligned with several blanks and no item is
// ever empty.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> result;
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

std::string join(const std::vector<std::string>& items, std::string_view separator = ",")
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

// Columns are split at white space, so an empty one needs a placeholder: "-" keeps the later
// columns in their places and becomes empty text here.
std::string field(const std::string& text) { return text == "-" ? std::string() : text; }

// Calls handle(line, lineNumber) for every line without its comment that is not blank.
template <typename Handler>
void forEachLine(const std::filesystem::path& path, Handler handle)
{
    std::ifstream stream(path);
    if (!stream) throw std::runtime_error("cannot read " + path.string());
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        // Counted before blank and comment lines are skipped, so that the number in an error
        // message is the line's real position in the file.
        ++number;
        // Everything from the first "#" on is dropped, wherever it stands, so no value in these
        // files can contain that character.
        line = gf_trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        try {
            handle(line);
        } catch (const std::exception& error) {
            // Handlers throw only the reason; path and line number are added here. This also
            // covers the exceptions of std::stod for a number that cannot be read.
            throw std::runtime_error(qel::format("{}:{}: {}", path.string(), number, error.what()));
        }
    }
}

// The words accepted in the second column of types.txt. dbaseXml writes a list of its own for each
// of them but "light", whose types appear only in the full list and the wingspans; a new category
// needs a list there too.
const std::set<std::string> c_categories{"light", "buzjet", "large", "heavy", "highperf", "rotorcraft"};

// Adds the section directly below the document, so the result has several top-level elements and
// no single root, which a strict XML parser refuses. With no items the element is still written,
// with an empty attribute.
void appendList(pugi::xml_document& document, const char* section, const char* element, const char* attribute,
                const std::vector<std::string>& items)
{
    document.append_child(section).append_child(element).append_attribute(attribute) = join(items).c_str();
}

// Scrambles code by code and keeps order and count; joining comes afterwards, so the separating
// commas are not scrambled themselves.
std::vector<std::string> scrambled(const std::vector<std::string>& codes, std::string (*scramble)(std::string_view))
{
    std::vector<std::string> result;
    for (const std::string& code : codes) result.push_back(scramble(code));
    return result;
}

std::string text(const pugi::xml_document& document)
{
    std::ostringstream stream;
    document.save(stream, "  ");
    return stream.str();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
    // The flush forces buffered bytes out before the check, so a full disk is noticed here and not
    // lost in the destructor. A failed open also ends here, because the stream stays in its failed
    // state.
    if (!stream.flush()) throw std::runtime_error("cannot write " + path.string());
}

void writePackage(const std::filesystem::path& path, const std::vector<ZipItem>& items)
{
    std::filesystem::create_directories(path.parent_path());
    if (!writeZip(path, items)) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Every table must exist, even if it holds only comments, since forEachLine throws for a file it
// cannot open. Rows keep the order of their files, and the XML lists follow it.
DataSource loadSource(const std::filesystem::path& folder)
{
    DataSource source;
    forEachLine(folder / "types.txt", [&](const std::string& line) {
        const std::vector<std::string> w = words(line);
        if (w.size() < 3 || !c_categories.contains(w[1])) throw std::runtime_error("expected: ICAO category metres [cargo]");
        // std::stod accepts trailing text, so "35.8m" is read as 35.8. A fourth word other than
        // "cargo" is ignored.
        source.types.push_back({w[0], w[1], std::stod(w[2]), w.size() > 3 && w[3] == "cargo"});
    });
    forEachLine(folder / "similar.txt", [&](const std::string& line) { source.similarGroups.push_back(gf_splitCommaList(line)); });
    forEachLine(folder / "airlines.txt", [&](const std::string& line) {
        const std::vector<std::string> w = words(line);
        if (w.empty() || w[0].size() != 3) throw std::runtime_error("expected: three-letter ICAO airline code");
        source.airlines.push_back(w[0]);
        if (w.size() > 1 && w[1] == "cargo") source.cargoAirlines.push_back(w[0]);
    });
    forEachLine(folder / "registrations.txt", [&](const std::string& line) {
        const std::vector<std::string> w = words(line);
        if (w.size() != 5) throw std::runtime_error("expected: registration airline type operator cargo");
        source.registrations.push_back({w[0], field(w[1]), field(w[2]), field(w[3]), w[4] == "cargo"});
    });
    forEachLine(folder / "publishers.txt", [&](const std::string& line) { source.publisherGroups.push_back(join(gf_splitCommaList(line), ", ")); });
    forEachLine(folder / "airports.txt", [&](const std::string& line) {
        const std::vector<std::string> w = words(line);
        // The line arrives trimmed, so its first word starts at position 0 and cutting off its
        // length leaves the list's items.
        const std::string rest = gf_trim(line.substr(w[0].size()));
        if (w[0] == "simaddons20") {
            // Assigned, not appended: a second line of this name replaces the first, whereas
            // third-party lines add up, one row per publisher.
            source.simaddonAirports = gf_splitCommaList(rest);
        } else if (w[0] == "mysimaddon2024") {
            source.mySimaddonAirports = gf_splitCommaList(rest);
        } else if (w[0] == "thirdparty20" || w[0] == "thirdparty24") {
            const size_t colon = rest.find(':');
            if (colon == std::string::npos) throw std::runtime_error("expected: publisher: items");
            // "thirdparty" has 10 letters, so substr(10) leaves "20" or "24", the value dbaseXml
            // sorts by. The split is at the first colon, so a publisher's name cannot contain one.
            source.thirdParties.push_back({w[0].substr(10), gf_trim(rest.substr(0, colon)), gf_splitCommaList(rest.substr(colon + 1))});
        } else {
            throw std::runtime_error("unknown list " + w[0]);
        }
    });
    forEachLine(folder / "aig-regcodes.txt", [&](const std::string& line) {
        const std::vector<std::string> parts = gf_splitSemicolonList(line);
        // A trailing ";" (no special mark) gives no third item.
        if (parts.size() != 2 && parts.size() != 3) throw std::runtime_error("expected: title ; registrations ; special");
        AigRow row{parts[0], {}, parts.size() == 3 && parts[2] == "1"};
        // A row without registrations is kept, with an empty list.
        if (!parts[1].empty()) row.registrations = gf_splitCommaList(parts[1]);
        source.aig.push_back(std::move(row));
    });
    forEachLine(folder / "fixes.txt", [&](const std::string& line) {
        const std::vector<std::string> w = words(line);
        if (w.size() < 2) throw std::runtime_error("expected: section wrong [correct]");
        // The section word is not checked here; fixesXml files anything other than "type" and
        // "pvt" under GOV_fixes. A missing correction becomes empty text.
        source.fixes.push_back({w[0], w[1], w.size() > 2 ? w[2] : std::string()});
    });
    return source;
}

std::filesystem::path defaultSourceFolder() { return CORVANE_DATAGEN_SOURCE; }

// Returns the codes in source order, and a code listed twice is reported twice.
std::vector<std::string> unknownAirports(const DataSource& source, const std::filesystem::path& airportsCsv)
{
    std::set<std::string> known;
    // The text before the first comma is taken as it stands, so a code in quotes would not match.
    // A heading line does no harm beyond adding its first word to the set.
    forEachLine(airportsCsv, [&](const std::string& line) { known.insert(line.substr(0, line.find(','))); });
    std::vector<std::string> codes = source.simaddonAirports;
    codes.insert(codes.end(), source.mySimaddonAirports.begin(), source.mySimaddonAirports.end());
    // Only the first four characters of a third-party item are compared, so an item may carry more
    // text after its airport code.
    for (const ThirdPartyRow& row : source.thirdParties)
        for (const std::string& item : row.airports) codes.push_back(item.substr(0, 4));
    std::vector<std::string> unknown;
    for (const std::string& code : codes)
        if (!known.contains(code)) unknown.push_back(code);
    return unknown;
}

std::string dbaseXml(const DataSource& source)
{
    pugi::xml_document document;
    std::map<std::string, std::vector<std::string>> byCategory;
    std::vector<std::string> all, cargo;
    for (const TypeRow& row : source.types) {
        all.push_back(row.icao);
        byCategory[row.category].push_back(row.icao);
        if (row.cargo) cargo.push_back(row.icao);
    }
    appendList(document, "aircrafts", "aircraft", "types", scrambled(all, gf_scrambleType));
    // Indexing the map creates an empty list for a category without types, so its section is still
    // written.
    appendList(document, "high_performance", "hpf", "types", scrambled(byCategory["highperf"], gf_scrambleType));
    appendList(document, "heavy", "hvy", "types", scrambled(byCategory["heavy"], gf_scrambleType));
    appendList(document, "large", "lar", "types", scrambled(byCategory["large"], gf_scrambleType));
    appendList(document, "buzjet", "bzj", "types", scrambled(byCategory["buzjet"], gf_scrambleType));
    appendList(document, "rotorcraft", "rot", "types", scrambled(byCategory["rotorcraft"], gf_scrambleType));
    appendList(document, "cargo_types", "cargo_type", "types", scrambled(cargo, gf_scrambleType));
    pugi::xml_node similar = document.append_child("similar_types");
    for (const auto& group : source.similarGroups)
        similar.append_child("similar").append_attribute("types") = join(scrambled(group, gf_scrambleType)).c_str();
    appendList(document, "ICAO_airlines", "ICAO", "codes", scrambled(source.airlines, gf_scrambleAirline));
    appendList(document, "cargo_operators", "ICAO", "codes", scrambled(source.cargoAirlines, gf_scrambleAirline));
    pugi::xml_node publishers = document.append_child("publishers");
    for (const std::string& names : source.publisherGroups)
        publishers.append_child("pub").append_attribute("names") = names.c_str();
    pugi::xml_node wingspans = document.append_child("wingspans");
    for (const TypeRow& row : source.types) {
        pugi::xml_node wingspan = wingspans.append_child("wingspan");
        wingspan.append_attribute("type") = gf_scrambleType(row.icao).c_str();
        // Two decimals always, so 35.8 is written as "35.80". pugixml copies the text on
        // assignment, which is why a temporary string is enough here and in the other attributes.
        wingspan.append_attribute("meters") = qel::format("{:.2f}", row.wingspanMetres).c_str();
    }
    appendList(document, "simaddons20", "simaddon20", "arpts", source.simaddonAirports);
    pugi::xml_node thirdparties20 = document.append_child("thirdparties20");
    pugi::xml_node thirdparties24 = document.append_child("thirdparties24");
    for (const ThirdPartyRow& row : source.thirdParties) {
        // Anything but "20" goes to the 2024 section; loadSource produces only "20" and "24".
        const bool is2020 = row.simulator == "20";
        pugi::xml_node entry = (is2020 ? thirdparties20 : thirdparties24).append_child(is2020 ? "thirdpartie20" : "thirdpartie24");
        entry.append_attribute("pub") = row.publisher.c_str();
        entry.append_attribute("arpts") = join(row.airports).c_str();
    }
    pugi::xml_node dbase = document.append_child("dbase");
    for (const RegistrationRow& row : source.registrations) {
        pugi::xml_node db = dbase.append_child("db");
        // Columns given as "-" are empty by now and still go through the scramble functions, so
        // all five attributes are present in each entry.
        db.append_attribute("reg") = gf_scrambleRegcode(row.registration).c_str();
        db.append_attribute("airl") = gf_scrambleAirline(row.airline).c_str();
        db.append_attribute("type") = gf_scrambleType(row.type).c_str();
        db.append_attribute("opr") = gf_scrambleAirline(row.operatorCode).c_str();
        db.append_attribute("cargo") = row.cargo ? "1" : "0";
    }
    return text(document);
}

std::string aigRegcodesXml(const DataSource& source)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("AIG-regcodes");
    for (const AigRow& row : source.aig) {
        pugi::xml_node livery = root.append_child("livery");
        livery.append_attribute("title") = row.title.c_str();
        livery.append_attribute("reg") = join(scrambled(row.registrations, gf_scrambleRegcode)).c_str();
        // Left out for ordinary liveries, unlike the cargo attribute of dbaseXml, which is written
        // as "0" or "1".
        if (row.special) livery.append_attribute("special") = "1";
    }
    return text(document);
}

std::string fixesXml(const DataSource& source)
{
    pugi::xml_document document;
    pugi::xml_node types = document.append_child("fixes");
    pugi::xml_node pvt = document.append_child("PVT_fixes");
    pugi::xml_node gov = document.append_child("GOV_fixes");
    for (const FixRow& row : source.fixes) {
        pugi::xml_node fix = (row.section == "type" ? types : row.section == "pvt" ? pvt : gov).append_child("fix");
        fix.append_attribute("wrong") = row.wrong.c_str();
        // Only type fixes carry a replacement; for the other two sections a third word in
        // fixes.txt is dropped here.
        if (row.section == "type") fix.append_attribute("correct") = row.correct.c_str();
    }
    return text(document);
}

bool writeZip(const std::filesystem::path& path, const std::vector<ZipItem>& items)
{
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an existing archive, so the result holds just these items.
    // libzip writes the file in zip_close, hence the zip_discard on each earlier way out.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const ZipItem& item : items) {
        // A name ending in "/" makes a folder entry, and its content is ignored.
        if (!item.name.empty() && item.name.back() == '/') {
            if (zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                zip_discard(archive);
                return false;
            }
            continue;
        }
        // The buffer stays owned by `items` until zip_close has written it.
        zip_source_t* data = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        if (data == nullptr || zip_file_add(archive, item.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // belongs to this function. ZIP_FL_OVERWRITE lets a later item replace an earlier one
            // of the same name.
            if (data != nullptr) zip_source_free(data);
            zip_discard(archive);
            return false;
        }
    }
    // A failed close leaves the archive open, and it must still be freed.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// Writes file after file and stops at the first exception, leaving those already written in place.
void writeServerFolder(const DataSource& source, const std::filesystem::path& root, const PackageOptions& options)
{
    const Version& program = options.programVersion;
    // Doubled braces are literal ones in the format string: version 1.2.3 gives {"major": 1,
    // "minor": 2, "patch": 3}.
    writeBytes(root / "release" / "version.json",
               qel::format("{{\"major\": {}, \"minor\": {}, \"patch\": {}}}\n", program.major, program.minor, program.patch));
    if (options.installer) {
        writePackage(root / "release" / qel::format("setup_Corvane_v{}.zip", program.text()),
                     {{"readme.txt", "Corvane " + program.text() + " set-up package (test build)\n"},
                      {"Corvane_setup.exe", "placeholder installer of Corvane " + program.text() + ", not a program\n"}});
    }
    // Despite the same file name, this one holds the version's text alone, not the three members
    // written for the program.
    writeBytes(root / "mysimaddon24" / "version.json", options.mySimaddonVersion.text() + "\n");
    // The folder entry comes first and keeps the package from being empty when no airport is
    // listed.
    std::vector<ZipItem> links{{"my_simaddon2024/", ""}};
    // EGLL gives the entry my_simaddon2024/EGLL.txt with the line archive/simaddon/EGLL.xml; the
    // XML file it points to is not written by this function.
    for (const std::string& icao : source.mySimaddonAirports)
        links.push_back({"my_simaddon2024/" + icao + ".txt", "archive/simaddon/" + icao + ".xml\n"});
    writePackage(root / "mysimaddon24" / "my_simaddon2024.zip", links);
    writePackage(root / "dbase" / "dbase.zip", {{"dbase.xml", dbaseXml(source)}});
    writePackage(root / "aig" / "AIG-regcodes.zip", {{"AIG-regcodes.xml", aigRegcodesXml(source)}});
}

}  // namespace datagen
