#pragma once
// Who published a scenery package: the simulator's own airport packages ("simaddon"), a
// publisher of the reference data base, or "unknown". Answered from the path of one of its
// scenery files, by the package name, the data base's publisher names, or the "manufacturer"
// and "creator" members of the package's manifest.json:
//   { "creator": "Some Pub", "manufacturer": "", "title": "...", ... }
// Every step writes a line into the airports scan log. Not reentrant: the airports scan calls it
// under its archive-lookup mutex.
#include <filesystem>
#include <optional>
#include <string>

struct PublisherInfo {
    std::string publisher;     // "simaddon", a data base publisher, or "unknown"
    std::string manufacturer;  // of the manifest when one was read, else empty
    std::string creator;
};

// What a manifest.json gives: a missing or null member, or an empty object or array, reads as
// empty text, a string as its text.
struct ManifestInfo {
    std::string manufacturer;
    std::string creator;
};

PublisherInfo gf_findPublisher(const std::string& path);

// The manifest of the package the path lies in: below "Community" the package folder right below
// it; otherwise (or when that folder holds none) the first ancestor folder, from the top down,
// that holds one. Nothing when none is found or reading fails (logged in the scan log).
std::optional<ManifestInfo> lf_searchManifest(const std::string& path);
// "manifest.json" (exactly this case) directly inside the folder, or the empty path. A status
// error other than "not found" is raised.
std::filesystem::path lf_findManifestFile(const std::filesystem::path& folder);
// Nothing when the file cannot be read or holds no line; a JSON syntax error, a document that is
// no object or a member of another kind raises.
std::optional<ManifestInfo> lf_readManifest(const std::filesystem::path& path);
