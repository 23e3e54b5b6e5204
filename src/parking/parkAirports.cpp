/*
 * Keeps the ordered list of park airports in memory and its text file in step with the head's
 * reserved stand. Reading fills the list from the file's lines and then appends airports known
 * only from third-party files. The head is the entry that matters most: lookups return it, a new
 * reservation goes to it, and gf_saveParkAirportEntry writes back its line alone, leaving the text
 * of the others as read. Functions that touch the list hold g_parkAirportsMutex for the whole
 * step, so the head cannot change between finding and using it.
 */
#include "parking/parkAirports.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "airportdata/apfLocation.h"
#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/files.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/status.h"
#include "core/textFile.h"
#include "core/textFileStrings.h"
#include "liveai/aiAircraft.h"
#include "liveai/staticParked.h"
#include "refdata/airportList.h"
#include "simlink/userAircraft.h"

std::list<ParkAirport> g_parkAirports;
// Recursive because these functions call each other with the lock held: gf_rereadParkAirports
// locks and calls gf_readParkAirports, which locks again and calls lf_parseParkAirportLine, which
// locks once more. A plain mutex would deadlock.
std::recursive_mutex g_parkAirportsMutex;

namespace {

constexpr const char* PARK_AIRPORTS_NAME = "my_park_airports.txt";
constexpr size_t CPU_WARNING_COUNT = 3000;

const char* lf_plural(size_t count) { return count > 1 ? "s" : ""; }

// The head's line as the file keeps it: the code, and the reserved stand after a comma.
std::string lf_newLine(const ParkAirport& head)
{
    return head.reservedStand.empty() ? head.icao : head.icao + "," + head.reservedStand;
}

// A stand id the line syntax cannot carry: a comma would make three items and a line break a
// second line, so the next read would skip the line and lose the airport.
bool lf_standIdFitsTheLine(const std::string& standId)
{
    return standId.find_first_of(",\r\n") == std::string::npos;
}

}  // namespace

bool lf_isParkAirportListed(const std::string& icao)
{
    std::lock_guard lock(g_parkAirportsMutex);
    return std::any_of(g_parkAirports.begin(), g_parkAirports.end(),
                       [&](const ParkAirport& entry) { return entry.icao == icao; });
}

// Only an unknown airport turns result to false; a line with too many items or a double is logged
// and skipped. EDDF,A12 gives an entry with reserved stand A12, while EDDF,A12,B3 is refused. Of
// two lines for one airport the first wins.
void lf_parseParkAirportLine(bool& result, const std::string& line)
{
    const std::vector<std::string> items = gf_splitCommaList(gf_trim(line));
    if (items.empty())
        return;
    if (items.size() > 2) {
        gf_logWarning(qel::format("{}:{} wrong syntax, skipped", PARK_AIRPORTS_NAME, line));
        return;
    }
    const std::optional<Airport> airport = gf_findAirport(items[0]);
    if (!airport) {
        gf_setStatus(qel::format("airport {} is unknown", items[0]), true);
        result = false;
        return;
    }
    if (lf_isParkAirportListed(items[0])) {
        gf_logWarning(qel::format("{}:{} double, skipped", PARK_AIRPORTS_NAME, items[0]));
        return;
    }
    std::lock_guard lock(g_parkAirportsMutex);
    g_parkAirports.push_back({items[0], items.size() == 2 ? items[1] : std::string(), airport->lat, airport->lon, 0.0});
}

void lf_addThirdpartyParkAirports()
{
    const std::filesystem::path folder = gf_thirdpartyFolder();
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing))
        return;
    std::lock_guard lock(g_parkAirportsMutex);
    size_t added = 0;
    // The iterator raises the filesystem error when the folder cannot be opened or walked.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        // The file name without its last extension is taken as the airport code, whatever the
        // extension is. Names that are no known airport are passed over silently, and a second
        // file with the same stem is dropped because the first is listed by then.
        const std::string code = entry.path().stem().string();
        if (lf_isParkAirportListed(code))
            continue;
        const std::optional<Airport> airport = gf_findAirport(code);
        if (!airport)
            continue;
        g_parkAirports.push_back({code, std::string(), airport->lat, airport->lon, 0.0});
        ++added;
    }
    if (added > 0)
        gf_log(qel::format("{} park airport{} added from my_thirdparty folder(-s) ", added, lf_plural(added)));
}

bool gf_readParkAirports()
{
    std::lock_guard lock(g_parkAirportsMutex);
    // The old list is gone from here on, even if the result is false. A missing file is no
    // failure: the list then holds just the third-party airports.
    g_parkAirports.clear();
    bool result = true;
    InputFile file;
    if (!file.open(g_parkAirportsPath)) {
        gf_log(g_parkAirportsPath.string() + " not found");
    } else {
        std::vector<std::string> lines;
        file.readLines(lines);
        for (const std::string& line : lines)
            lf_parseParkAirportLine(result, line);
    }
    // Counted before the third-party airports join, so the log line and the warning speak of the
    // text file alone. Exactly 3000 entries raise no warning, 3001 do.
    const size_t count = g_parkAirports.size();
    if (count > 0) {
        gf_log(qel::format("{} park airport{} read from \"{}\"", count, lf_plural(count), PARK_AIRPORTS_NAME));
        if (count > CPU_WARNING_COUNT)
            gf_setStatus(qel::format("Warning: There are a lot of airports ({}) in {}, that will cost CORV much cpu "
                                     "time, and may give stutters",
                                     count, PARK_AIRPORTS_NAME),
                         true);
    }
    lf_addThirdpartyParkAirports();
    return result;
}

bool lf_updateParkAirportLine(std::string& line)
{
    std::lock_guard lock(g_parkAirportsMutex);
    if (g_parkAirports.empty())
        return false;
    const ParkAirport& head = g_parkAirports.front();
    const std::vector<std::string> items = gf_splitCommaList(line);
    if (items.empty() || items[0] != head.icao)
        return false;
    line = head.icao + "," + head.reservedStand;
    return true;
}

void gf_saveParkAirportEntry()
{
    std::lock_guard lock(g_parkAirportsMutex);
    if (g_parkAirports.empty())
        return;
    const ParkAirport& head = g_parkAirports.front();
    if (!lf_standIdFitsTheLine(head.reservedStand)) {
        gf_logWarning(qel::format("{}: reserved stand \"{}\" of {} holds a comma or a line break, not written",
                                  PARK_AIRPORTS_NAME, head.reservedStand, head.icao));
        return;
    }
    std::vector<std::string> lines;
    InputFile file;
    const bool present = file.open(g_parkAirportsPath);
    if (present) {
        file.readLines(lines);
        file.close();
    }
    // Logged only once the file holds the change.
    std::string logLine;
    if (present) {
        // The predicate itself rewrites the line when it matches, and find_if stops there, so at
        // most one line changes.
        const auto updated = std::find_if(lines.begin(), lines.end(), [](std::string& line) {
            return lf_updateParkAirportLine(line);
        });
        if (updated != lines.end()) {
            logLine = qel::format("{}:{},{} updated stand", PARK_AIRPORTS_NAME, head.icao, head.reservedStand);
        } else {
            lines.insert(lines.begin(), lf_newLine(head));
            logLine = qel::format("{}:{} new entry", PARK_AIRPORTS_NAME, lines.front());
        }
    } else {
        lines.push_back(lf_newLine(head));
        logLine = qel::format("{} created with {}", PARK_AIRPORTS_NAME, lines.front());
    }
    // logLine must be complete before this, since lines.front() is the new entry only until the
    // sort. Sorting also means that the file does not keep the order of the list.
    std::sort(lines.begin(), lines.end());
    const bool written = gf_rewriteFile(
        g_parkAirportsPath,
        [&](std::ostream& out) {
            for (const std::string& line : lines)
                out << line << '\n';
        },
        LineEnds::CrLf);
    if (!written) {
        gf_logWarning(qel::format("{} could not be written, it stays as it was", g_parkAirportsPath.string()));
        return;
    }
    gf_log(logLine);
}

void gf_putParkAirportFirst(const std::string& icao, double latitude, double longitude)
{
    std::lock_guard lock(g_parkAirportsMutex);
    const auto listed = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                                     [&](const ParkAirport& entry) { return entry.icao == icao; });
    if (listed != g_parkAirports.end()) {
        // A move alone needs no save, because the file is sorted when written and does not record
        // which airport is first. The coordinates passed in go unused here, as the entry has its
        // own.
        g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
        return;
    }
    g_parkAirports.push_front({icao, std::string(), latitude, longitude, 0.0});
    gf_saveParkAirportEntry();
}

std::optional<ParkAirport> gf_parkAirportHead()
{
    std::lock_guard lock(g_parkAirportsMutex);
    if (g_parkAirports.empty())
        return std::nullopt;
    // Returned as a copy, so the caller can go on using it after the lock is released.
    return g_parkAirports.front();
}

void gf_keepUserStandReserved(const std::string& standId)
{
    if (standId.empty())
        return;
    const std::string parkIcao = gf_parkAirportView().icao;
    std::lock_guard lock(g_parkAirportsMutex);
    if (g_parkAirports.empty() || parkIcao.empty())
        return;
    ParkAirport& head = g_parkAirports.front();
    // While another airport heads the list, storing the stand would file it under the wrong
    // airport. An unchanged stand spares the file write.
    if (head.icao != parkIcao || head.reservedStand == standId)
        return;
    head.reservedStand = standId;
    gf_saveParkAirportEntry();
}

bool gf_rereadParkAirports(bool applyReservedStand, std::string& message)
{
    std::lock_guard lock(g_parkAirportsMutex);
    // On false the list has already been replaced by what could be read, and message is left as it
    // was.
    if (!gf_readParkAirports())
        return false;
    message.clear();
    if (applyReservedStand && g_userPositionKnown.load() && !g_staticParkingBusy.load() && !g_parkAirports.empty()) {
        const ParkAirport& head = g_parkAirports.front();
        const bool headIsParkAirport = !head.icao.empty() && head.icao == gf_parkAirportView().icao;
        const bool userOnNoStand = gf_displayText(MainWindow::userStandText).empty();
        // A reservation from the file is taken over only for the airport in use and while the user
        // is on no stand. Deleting it from the file does not release the current one, since an
        // empty entry is passed over.
        if (headIsParkAirport && userOnNoStand && !head.reservedStand.empty() && head.reservedStand != g_reservedStand) {
            message = qel::format("reserved stand changed from \"{}\" to \"{}\"", g_reservedStand, head.reservedStand);
            // g_reservedStand still holds the old id here, which is needed to find and unblock
            // that stand; overwritten earlier, the old stand would stay blocked.
            if (!g_reservedStand.empty())
                if (Stand* old = gf_findStand(g_reservedStand))
                    old->blocked = false;
            g_reservedStand = head.reservedStand;
            gf_clearReservedStand();
            if (Stand* reserved = gf_findStand(g_reservedStand))
                reserved->blocked = true;
            gf_invalidatePanel(g_optionPanel);
        }
    }
    if (message.empty())
        message = "park airports and stands are okay";
    return true;
}
