/*
 * Finds an airport's stand file and fetches it when it lies on the server. The search goes through
 * the third-party folder, the simaddon folder and then the server's stock files. Its result is a
 * path text of one of two kinds, told apart by gf_isLocalApfPath: a local path is opened in place,
 * a server path must first go through lf_downloadApf. The folder functions read MSFS_2020.current
 * at each call, so their answers change with the simulator. Downloads all run through one
 * replaceable function, and the texts of link files and publisher names are checked before they
 * become paths.
 */
#include "airportdata/apfLocation.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <pugixml.hpp>

#include "airportdata/apfReader.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/textFile.h"
#include "core/xml.h"
#include "refdata/download.h"

namespace fs = std::filesystem;

namespace {

bool lf_defaultDownload(const std::string& url, const fs::path& file)
{
    // A handle of its own for each call, so two downloads share no connection state.
    CurlHandle curl;
    return gf_downloadFile(curl, url, file, false);
}

// Read without a lock, so it may be replaced only while no other thread can be downloading.
ApfDownloadFunction s_downloader = lf_defaultDownload;

bool lf_download(const std::string& url, const fs::path& file)
{
    return s_downloader(url, file);
}

bool lf_hasControlCharacter(const std::string& text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as a control character.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Both separators become the platform's own.
std::string lf_platformSeparators(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', static_cast<char>(fs::path::preferred_separator));
    std::replace(text.begin(), text.end(), '/', static_cast<char>(fs::path::preferred_separator));
    return text;
}

// A relative path of plain components, none of them "..", with no drive, colon or control character.
bool lf_isPlainRelativePath(const fs::path& path)
{
    const std::string text = path.string();
    // A drive letter is a root only on Windows; the colon test refuses "C:x" on the other
    // platforms as well.
    if (text.empty() || path.has_root_path() || text.find(':') != std::string::npos || lf_hasControlCharacter(text))
        return false;
    // Compares whole components, so a name such as "a..b" passes while "a/../b" does not.
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

// The path is appended to the base URL, so it must not start with a separator, climb with "..",
// hold a URL of its own or begin a query or fragment. "archive/stock/EGLL.xml" passes.
bool lf_serverPathAllowed(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\' || lf_hasControlCharacter(path))
        return false;
    for (const char* refused : {"..", "://", "?", "#"})
        if (path.find(refused) != std::string::npos)
            return false;
    return true;
}

// The first step of the search that finds something wins; link files that fail are passed over.
bool lf_tryFolder(const fs::path& folder, const std::string& icao, std::string& path)
{
    const fs::path link = folder / gf_apfLinkName(icao);
    if (gf_pathExists(link) && lf_readLinkFile(link, path))
        return true;
    const fs::path xml = folder / gf_apfXmlName(icao);
    if (gf_pathExists(xml)) {
        path = xml.string();
        return true;
    }
    return false;
}

std::string lf_stockServerPath(const std::string& icao)
{
    return "archive/stock/" + icao + ".xml";
}

// The server probes download the stock file into a file of their own in the current folder: a
// user's own ICAO.xml there is neither overwritten by the download nor removed afterwards.
fs::path lf_probePath(const std::string& icao)
{
    return icao + ".probe.xml";
}

bool lf_downloadStockProbe(const std::string& icao, const fs::path& probe)
{
    // The flag is true as in lf_downloadApf for a path holding "stock"; the two must agree, or the
    // probe would tell about another file than the one loaded later.
    return lf_download(gf_downloadBaseUrl(true) + lf_stockServerPath(icao), probe);
}

}  // namespace

void gf_setApfDownloader(ApfDownloadFunction downloader)
{
    // An empty function brings the default back; calling an empty std::function would throw.
    s_downloader = downloader ? std::move(downloader) : ApfDownloadFunction(lf_defaultDownload);
}

fs::path gf_thirdpartyFolder()
{
    return g_airportsFolder / (MSFS_2020.current ? "my_thirdparty" : "my_thirdparty2024");
}

fs::path gf_simaddonFolder()
{
    return g_airportsFolder / (MSFS_2020.current ? "my_simaddon" : "my_simaddon2024");
}

fs::path gf_learnedFolder()
{
    return g_airportsFolder / (MSFS_2020.current ? "learned" : "learned2024");
}

fs::path gf_tbloFolder()
{
    return g_airportsFolder / (MSFS_2020.current ? "TBLO" : "TBLO2024");
}

void gf_createLearnedFolders()
{
    // These are the folders lf_learnedApfPath maps to. The publisher folders below "thirdparty"
    // are not made here.
    for (const char* source : {"stock", "simaddon", "thirdparty"})
        fs::create_directories(gf_learnedFolder() / source);
}

fs::path gf_apfXmlName(const std::string& icao)
{
    return icao + ".xml";
}

fs::path gf_apfLinkName(const std::string& icao)
{
    return icao + ".txt";
}

bool gf_isLocalApfPath(const std::string& path)
{
    // Looks at the beginning only, so "airportsX/a.xml" counts as local too; lf_readLinkFile and
    // lf_learnedApfPath therefore compare the first component again.
    return path.starts_with("airports");
}

// Only the first line counts. It gives either a path inside the airports folder or a server path;
// on false, path keeps its old value.
bool lf_readLinkFile(const fs::path& linkPath, std::string& path)
{
    TextFile file{linkPath, {}};
    const auto lines = file.readLines();
    if (!lines || lines->empty())
        return false;
    std::string line = lines->front();
    const size_t lastL = line.rfind('l');
    // Cuts behind the last "l", the end of ".xml", which drops blanks, a carriage return or a
    // remark without an "l". A line without any "l" becomes empty and is refused below.
    line.resize(lastL == std::string::npos ? 0 : lastL + 1);
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        gf_logWarning(qel::format("link file {} names no airport file", linkPath.string()));
        return false;
    }
    if (gf_isLocalApfPath(line)) {
        const fs::path local = lf_platformSeparators(line);
        // "airports/../x.xml" fails the first test and "airportsX/x.xml" the second. The
        // separators were unified before, so a backslash cannot hide a component.
        if (!lf_isPlainRelativePath(local) || *local.begin() != g_airportsFolder) {
            gf_logWarning(qel::format("link file {} refused: \"{}\" leaves the airports folder", linkPath.string(), line));
            return false;
        }
        path = local.string();
        return true;
    }
    if (!lf_serverPathAllowed(line)) {
        gf_logWarning(qel::format("link file {} refused: \"{}\" is no plain server path", linkPath.string(), line));
        return false;
    }
    path = line;
    return true;
}

std::string gf_findLocalApfPath(const std::string& icao)
{
    std::string path;
    // The third-party folder wins when both hold the airport.
    if (lf_tryFolder(gf_thirdpartyFolder(), icao, path) || lf_tryFolder(gf_simaddonFolder(), icao, path))
        return path;
    return {};
}

std::string gf_findApfPath(const std::string& icao)
{
    if (std::string path = gf_findLocalApfPath(icao); !path.empty())
        return path;
    // The server is asked only when nothing local was found, and nothing remembers the answer:
    // each such call downloads the stock file again.
    if (lf_serverHasStockApf(icao))
        return lf_stockServerPath(icao);
    return {};
}

bool gf_localApfAvailable(const std::string& icao)
{
    for (const fs::path& folder : {gf_thirdpartyFolder(), gf_simaddonFolder()})
        if (gf_pathExists(folder / gf_apfXmlName(icao)) || gf_pathExists(folder / gf_apfLinkName(icao)))
            return true;
    return false;
}

bool gf_apfAvailable(const std::string& icao)
{
    return gf_localApfAvailable(icao) || lf_serverHasStockApf(icao);
}

std::string gf_stockApfServerPath(const std::string& icao)
{
    return lf_stockServerPath(icao);
}

bool lf_serverHasStockApf(const std::string& icao)
{
    const fs::path probe = lf_probePath(icao);
    if (!lf_downloadStockProbe(icao, probe))
        return false;
    // The download itself is the test, so the file is of no more use.
    gf_removeIfExists(probe);
    return true;
}

// Returns the error text, so an empty result means success.
std::string lf_downloadApf(const std::string& serverPath, const fs::path& localPath)
{
    const bool force2020 =
        serverPath.find("simaddon") != std::string::npos || serverPath.find("stock") != std::string::npos;
    const std::string url = gf_downloadBaseUrl(force2020) + serverPath;
    // The path test comes first, so a refused path never reaches the downloader and is logged as a
    // failed download.
    if (!lf_serverPathAllowed(serverPath) || !lf_download(url, localPath)) {
        gf_log(qel::format("gf_readApf, downloading \"{}\" failed", url));
        return "error downloading from on line";
    }
    return {};
}

// Maps the path an airport file was loaded from to the file that holds its learned data, or to an
// empty path. For MSFS 2024, "archive/stock/EGLL.xml" becomes "stock/EGLL.xml" below the
// learned2024 folder.
fs::path lf_learnedApfPath(const std::string& apfPath, const std::string& publisher)
{
    const fs::path learnedFolder = gf_learnedFolder();
    fs::path result;
    if (const size_t archive = apfPath.find("archive"); archive != std::string::npos) {
        std::string s = apfPath;
        // 7 is the length of "archive".
        s.replace(archive, 7, learnedFolder.string());
        // Server paths write a blank as "%20", file names hold the blank itself. The search goes
        // on behind the blank just put in.
        for (size_t blank = s.find("%20"); blank != std::string::npos; blank = s.find("%20", blank + 1))
            s.replace(blank, 3, " ");
        result = lf_platformSeparators(s);
    } else if (apfPath.size() > 7 && gf_isLocalApfPath(apfPath)) {
        const fs::path local = lf_platformSeparators(apfPath);
        auto part = local.begin();
        result = learnedFolder;
        // The step inside the condition leaves part at the folder below "airports", which decides
        // the target.
        if (part != local.end() && *part == g_airportsFolder && ++part != local.end()) {
            const std::string source = part->string();
            if (source == "my_thirdparty2024" || source == "my_thirdparty") {
                // The publisher names one folder below "thirdparty"; anything that could make it
                // a path of its own leaves the airport without a learned file.
                const bool plainName = !publisher.empty() && publisher != "." &&
                                       publisher.find("..") == std::string::npos &&
                                       publisher.find_first_of("/\\:") == std::string::npos &&
                                       !lf_hasControlCharacter(publisher);
                if (!plainName) {
                    gf_logWarning(qel::format("publisher \"{}\" of {} is no folder name, no learned file", publisher, apfPath));
                    return {};
                }
                // "airports/my_thirdparty2024/EDDF.xml" with the publisher "ABC" becomes
                // "thirdparty/ABC/EDDF.xml" below the learned folder, so two publishers of one
                // airport keep separate files.
                result = result / "thirdparty" / publisher;
            } else if (source == "my_simaddon2024" || source == "my_simaddon") {
                result /= "simaddon";
            } else {
                result /= *part;
            }
            for (++part; part != local.end(); ++part)
                result /= *part;
        } else {
            // "airports" alone or a look-alike first folder ("airportsX") maps to no file below the
            // learned folder; kept as it is, the learned file would be the airport file itself.
            result = local;
        }
    } else {
        // Neither a server path nor one of our airport folders (a link file may name any file, such as
        // input/fixes.xml): kept as it is, the "learned file" would be that file, read as learned stand
        // use and overwritten by the next save. It is refused below like any path outside the folder.
        result = fs::path(lf_platformSeparators(apfPath));
    }
    // The last gate for all branches. Components of ".." are refused first, since a path could
    // otherwise begin with the learned folder and still climb out of it.
    bool allowed = lf_isPlainRelativePath(result);
    if (allowed) {
        const auto [folderEnd, resultPart] =
            std::mismatch(learnedFolder.begin(), learnedFolder.end(), result.begin(), result.end());
        // The whole learned folder must lead the result and at least one component must follow;
        // the folder itself is no file to save to.
        allowed = folderEnd == learnedFolder.end() && resultPart != result.end();
    }
    if (!allowed) {
        gf_logWarning(qel::format("learned file of {} would lie outside {}, no learned file", apfPath,
                                  learnedFolder.string()));
        return {};
    }
    return result;
}

// Gives the distance in nautical miles to the nearest stand and its id. 100 stands for every
// failure and for no stand within that range; standId is then left as it was.
double gf_readDestApfForClosestStand(const std::string& icao, const LatLon& position, std::string& standId)
{
    try {
        const std::string path = gf_findApfPath(icao);
        if (path.empty())
            return 100;
        fs::path file = path;
        const bool download = !gf_isLocalApfPath(path);
        if (download) {
            file = "airport.xml";
            if (!lf_downloadApf(path, file).empty())
                return 100;
        }
        pugi::xml_document document;
        pugi::xml_node parkPositions;
        if (document.load_file(file.c_str()))
            parkPositions = document.child("parkpositions");
        if (!parkPositions) {
            // Only a copy this lookup downloaded is removed: a local airport file that does not
            // load says nothing about an "airport.xml" in the program folder.
            if (download)
                gf_removeIfExists(file);
            return 100;
        }
        double best = 100;
        for (pugi::xml_node parkPos : parkPositions.children("parkpos")) {
            const double distance = gf_distanceNm(
                position, {gf_attributeAsDouble(parkPos, "latitude"), gf_attributeAsDouble(parkPos, "longitude")});
            // Of two stands at the same distance the first in the file is kept.
            if (best > distance) {
                best = distance;
                standId = gf_attribute(parkPos, "id");
            }
        }
        return best;
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in gf_readDestApfForClosestStand: {}", e.what()));
        return 100;
    }
}

// True when the server's stock file has at least one quality factor of 0 or more and a WEEK of 2
// or more. Qf_real -1, Qf_soft 3 and WEEK 1 give false, as does a missing WEEK.
bool lf_suitableForOfflineLearning(const std::string& icao)
{
    const fs::path probe = lf_probePath(icao);
    pugi::xml_document document;
    if (lf_downloadStockProbe(icao, probe) && document.load_file(probe.c_str())) {
        // The document was read into memory, so the file can go before the parameters are looked
        // up.
        gf_removeIfExists(probe);
        const auto qfReal = lf_readIntParameter(document, "Qf_real");
        const auto qfSoft = lf_readIntParameter(document, "Qf_soft");
        if ((qfReal && *qfReal >= 0) || (qfSoft && *qfSoft >= 0)) {
            const auto week = lf_readIntParameter(document, "WEEK");
            return week && *week >= 2;
        }
        return false;
    }
    // Also reached when the download worked but the file did not load, which would leave the probe
    // behind.
    gf_removeIfExists(probe);
    gf_logWarning(qel::format("{} Not suitable for offline learning", icao));
    return false;
}

std::string gf_apfPublisher(const fs::path& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return {};
    // An empty text can mean a file that does not load as well as one without a publisher.
    return lf_readStringParameter(document, "publisher").value_or("");
}

// An empty result means the file is acceptable; otherwise the text says what is wrong with it.
std::string gf_apfUnknownPublisherNote(const fs::path& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return qel::format("\"{}\" not found", path.string());
    // Only the literal "unknown" counts; a file without a publisher parameter gets no note.
    if (lf_readStringParameter(document, "publisher").value_or("") != "unknown")
        return {};
    const auto manufacturer = lf_readStringParameter(document, "manufacturer");
    const auto creator = lf_readStringParameter(document, "creator");
    // Either name is enough to identify the source when it is longer than 3 bytes: "ABC" is too
    // short, "ABCD" will do.
    if ((manufacturer && manufacturer->size() > 3) || (creator && creator->size() > 3))
        return {};
    return qel::format("{}={}, {}={}", "manufacturer", manufacturer.value_or(""), "creator", creator.value_or(""));
}
