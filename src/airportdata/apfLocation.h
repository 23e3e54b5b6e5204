#pragma once
// Where the airport file of an ICAO code lies: in the folders of add-on airports, behind a
// link file, or on the download server among the archived stock files; and where its learned
// file lies. A link file (EGLL.txt) holds on its first line the path to use, local or on the
// server:
//   airports\my_simaddon2024\EGLL.xml
//   archive/thirdparty/Some%20Name/EGLL.xml
// All folders lie below "airports" in the program folder; names depend on MSFS_2020.
#include <filesystem>
#include <functional>
#include <string>

#include "core/geodesy.h"

// airports/my_thirdparty(2024), airports/my_simaddon(2024), airports/learned(2024), airports/TBLO(2024).
std::filesystem::path gf_thirdpartyFolder();
std::filesystem::path gf_simaddonFolder();
std::filesystem::path gf_learnedFolder();
std::filesystem::path gf_tbloFolder();

// Creates the learned folders by source (stock, simaddon, thirdparty) of the selected simulator;
// failures raise the filesystem error.
void gf_createLearnedFolders();

// The ICAO code followed by ".xml" or ".txt".
std::filesystem::path gf_apfXmlName(const std::string& icao);
std::filesystem::path gf_apfLinkName(const std::string& icao);

// The airport file path (local in the platform's form, or a server path such as
// "archive/stock/EGLL.xml"); empty when there is none. A failing existence test other than
// "not found" throws the filesystem error "exists".
std::string gf_findApfPath(const std::string& icao);
bool gf_apfAvailable(const std::string& icao);
// The same search without asking the server: the add-on folders and their link files only (a link
// file may name a server path).
std::string gf_findLocalApfPath(const std::string& icao);
bool gf_localApfAvailable(const std::string& icao);
// "archive/stock/ICAO.xml", where the server keeps the archived stock file.
std::string gf_stockApfServerPath(const std::string& icao);
// Whether the server keeps the archived stock file; it is downloaded into "ICAO.probe.xml" in the
// current folder and removed again (a user's ICAO.xml there stays untouched).
bool lf_serverHasStockApf(const std::string& icao);

// The first line of a link file, cut after its last "l" (".xml" followed by blanks or a CR).
// False when the file has no line, the line holds no path, or the path is refused: a server
// path with "..", "://", "?", "#" or a leading "/" or "\", a local path that would leave the
// airports folder (a ".." component, a root or drive, a colon). Local paths come back in the
// platform's form.
bool lf_readLinkFile(const std::filesystem::path& linkPath, std::string& path);
// True for a path that the program reads from disk: it begins with "airports".
bool gf_isLocalApfPath(const std::string& path);

// Downloads a server path (relative to the download base) into the local file; empty on
// success, else "error downloading from on line" (the URL is logged).
std::string lf_downloadApf(const std::string& serverPath, const std::filesystem::path& localPath);

// The learned file of an airport file (below the learned folder), or the empty path when the
// airport has none: its path or publisher would lead outside the learned folder (a ".."
// component, a separator, a drive or colon, control characters), reported as a warning.
std::filesystem::path lf_learnedApfPath(const std::string& apfPath, const std::string& publisher);

// Nautical miles from the position to the nearest stand of the airport's file, 100 when there
// is no file or no stand nearer; the stand id is set only when a nearer stand is found.
double gf_readDestApfForClosestStand(const std::string& icao, const LatLon& position, std::string& standId);

// Whether the archived stock file of the airport has quality factors and a WEEK value of at
// least 2 (airports scan). Downloads through the same probe file as lf_serverHasStockApf.
bool lf_suitableForOfflineLearning(const std::string& icao);

// The "publisher" parameter of an airport file; empty when it cannot be loaded or has none.
std::string gf_apfPublisher(const std::filesystem::path& path);
// A note for files whose publisher is "unknown" and whose manufacturer and creator both have
// at most 3 characters; empty otherwise; "\"{}\" not found" when the file does not load.
std::string gf_apfUnknownPublisherNote(const std::filesystem::path& path);

// The download call of this subsystem: fetches the URL into the file (text mode). The
// program's downloader is the default; tests may install another. An empty function puts the
// default back.
using ApfDownloadFunction = std::function<bool(const std::string& url, const std::filesystem::path& file)>;
void gf_setApfDownloader(ApfDownloadFunction downloader);
