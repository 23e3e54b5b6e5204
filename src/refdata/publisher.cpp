/*
 * Names the publisher of a scenery file by trying sources from cheap to costly and stopping at the
 * first that answers. gf_findPublisher looks at the path text first, then asks the data base about
 * the path, and only then lets lf_searchManifest go to the disk for a manifest.json, whose two
 * texts are looked up in the data base in turn. Errors raised while finding or reading a manifest
 * end in the scan log and leave the publisher unknown.
 */
#include "refdata/publisher.h"

#include <stdexcept>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/format.h"
#include "core/log.h"
#include "core/textFile.h"
#include "refdata/dbase.h"
#include "refdata/packageFolders.h"
#include "refdata/scanLog.h"

namespace fs = std::filesystem;

namespace {

// Also compared with the results of gf_publisherOf to tell a miss from a hit, so it must stay
// equal to the text that function gives for no match.
const std::string g_unknownPublisher = "unknown";
const std::string g_simaddonPublisher = "simaddon";

// The simulator's own airport packages, by the name of their folder.
bool lf_isSimulatorAirportPackage(const std::string& path)
{
    for (const std::string name : {"microsoft-airport", "asobo-airport"}) {
        const bool found = path.find_first_of("\r\n") == std::string::npos ? lf_containsPlainNoCase(path, name)
                                                                             : lf_containsNoCase(path, name);
        if (found) return true;
    }
    return false;
}

// The document must be a JSON object, which lf_readManifest checks before calling. A number, a
// boolean or a filled object or array raises, and lf_searchManifest turns that into "no manifest".
std::string lf_manifestMember(const nlohmann::json& document, const char* name)
{
    const auto member = document.find(name);
    if (member == document.end() || member->is_null()) return {};
    if ((member->is_object() || member->is_array()) && member->empty()) return {};
    if (member->is_string()) return member->get<std::string>();
    throw std::runtime_error(qel::format("manifest member \"{}\" is a {}, not a text", name, member->type_name()));
}

bool lf_isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The package folder right below "Community": the path up to the second separator after the
// first "Community"; empty when the path does not go that deep.
std::string lf_communityPackageFolder(const std::string& path)
{
    // Example: in "D:\MSFS\Community\pkg\scenery\a.bgl" the name starts at 8, the first separator
    // is at 17 and the second at 21, so the first 21 characters, "D:\MSFS\Community\pkg", are
    // returned. The search is case-sensitive. A path that ends with the package folder has no
    // second separator and gives empty text.
    const size_t community = path.find(g_communityFolderName);
    if (community == std::string::npos) return {};
    size_t first = community + g_communityFolderName.size();
    while (first < path.size() && !lf_isSeparator(path[first])) ++first;
    if (first >= path.size()) return {};
    size_t second = first + 1;
    while (second < path.size() && !lf_isSeparator(path[second])) ++second;
    if (second >= path.size()) return {};
    return path.substr(0, second);
}

}  // namespace

fs::path lf_findManifestFile(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("status", folder, error);
    // A missing path or one that is a plain file is no directory and gives the empty path, so
    // callers can probe candidates without checking them first.
    if (!fs::is_directory(status)) return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (fs::is_regular_file(entry.status()) && path.extension() == ".json" && path.stem() == "manifest")
            return path;
    }
    return {};
}

std::optional<ManifestInfo> lf_readManifest(const fs::path& path)
{
    TextFile file{path, {}};
    const std::optional<std::vector<std::string>> lines = file.readLines();
    if (!lines || lines->empty()) return std::nullopt;
    std::string text;
    // The lines are joined with nothing put between them. JSON gives line breaks outside strings
    // no meaning, so the parser does not need them.
    for (const std::string& line : *lines) text += line;
    const nlohmann::json document = nlohmann::json::parse(text);
    if (!document.is_object()) throw std::runtime_error(qel::format("{} is not a JSON object", path.string()));
    return ManifestInfo{lf_manifestMember(document, "manufacturer"), lf_manifestMember(document, "creator")};
}

std::optional<ManifestInfo> lf_searchManifest(const std::string& path)
{
    gf_addScanLogLine("Searching for the manifest file ... ");
    try {
        const std::string package = lf_communityPackageFolder(path);
        if (!package.empty()) {
            std::error_code error;
            // The error code keeps a failing test from throwing: it counts as "not there", and the
            // walk over the ancestors below still gets its chance.
            if (fs::exists(package, error)) {
                const fs::path manifest = lf_findManifestFile(package);
                if (!manifest.empty()) {
                    gf_addScanLogLine(manifest.string() + " found");
                    // Once the package folder holds a manifest, its result is final, even when it
                    // could not be read or was empty. The ancestor walk differs: there an
                    // unreadable or empty manifest lets the search go on to the next folder.
                    return lf_readManifest(manifest);
                }
            }
        }
        // The ancestors from the top down, each built from the path's own components (a folder
        // name that also occurs earlier in the text must not lead to another folder).
        fs::path folder;
        for (const fs::path& element : fs::path(path).parent_path()) {
            if (element.empty()) continue;
            folder /= element;
            const fs::path manifest = lf_findManifestFile(folder);
            if (manifest.empty()) continue;
            gf_addScanLogLine(manifest.string() + " found");
            if (std::optional<ManifestInfo> info = lf_readManifest(manifest)) return info;
        }
    } catch (const std::exception& error) {
        // The try block spans the whole search, so one broken manifest or one folder that cannot
        // be listed ends it, and deeper folders are not tried.
        gf_addScanLogLine(qel::format("exception in lf_searchManifest: {}", error.what()));
    }
    return std::nullopt;
}

PublisherInfo gf_findPublisher(const std::string& path)
{
    gf_addScanLogLine(qel::format("\nTry find publisher in: {}", path));
    PublisherInfo answer{g_unknownPublisher, {}, {}};
    if (lf_isSimulatorAirportPackage(path)) {
        gf_addScanLogLine(qel::format("from filename => publisher {}", g_simaddonPublisher));
        answer.publisher = g_simaddonPublisher;
        return answer;
    }
    const std::string byPath = gf_publisherOf(path);
    if (byPath != g_unknownPublisher) {
        gf_addScanLogLine(qel::format("publisher \"{}\" found", byPath));
        answer.publisher = byPath;
        return answer;
    }
    const std::optional<ManifestInfo> manifest = lf_searchManifest(path);
    if (!manifest) {
        gf_addScanLogLine(qel::format("{}No publisher found", g_warningPrefix));
        return answer;
    }
    // Both texts are handed back even if neither leads to a known publisher, so an "unknown"
    // answer can still carry what the manifest said.
    answer.manufacturer = manifest->manufacturer;
    answer.creator = manifest->creator;
    // The manufacturer goes before the creator. With manufacturer "" and creator "Some Pub" this
    // block is skipped and the creator decides; the same happens when the manufacturer is filled
    // but not known to the data base.
    if (!manifest->manufacturer.empty()) {
        const std::string publisher = gf_publisherOf(manifest->manufacturer);
        if (publisher != g_unknownPublisher) {
            gf_addScanLogLine(qel::format("from manifest.json: manufacturer \"{}\" => publisher \"{}\"",
                                          manifest->manufacturer, publisher));
            answer.publisher = publisher;
            return answer;
        }
    }
    if (!manifest->creator.empty()) {
        const std::string publisher = gf_publisherOf(manifest->creator);
        if (publisher != g_unknownPublisher) {
            gf_addScanLogLine(
                qel::format("from manifest.json creator \"{}\" => publisher \"{}\"", manifest->creator, publisher));
            answer.publisher = publisher;
            return answer;
        }
    }
    gf_addScanLogLine(qel::format(
        "no valid info found in manifest about publisher, manufacturer:\"{}\", creator:\"{}\"\\n  {}",
        manifest->manufacturer, manifest->creator, path));
    return answer;
}
