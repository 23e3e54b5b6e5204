#pragma once
// The program's error codes with their messages, and the Winsock error texts of the socket messages.
// Codes are fixed per raise site; user and system errors have separate number spaces. A message with
// "{}" is a format text filled by the raise site, e.g.
//   throw gf_userError(userErrors::wrongFolder, "Corvane", "Corvane");   // "41: Corvane must be run ..."
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/format.h"

struct ErrorEntry {
    int32_t code;
    std::string_view message;  // a format text when it holds "{}"
};

// Errors the user must act on (qel::UserErrorException).
namespace userErrors {
inline constexpr ErrorEntry fixesNotFound{3, "{} (or sections of it) not found?"};          // path of fixes.xml
inline constexpr ErrorEntry folderNotEmptied{5, "{}"};                 // file system error text
inline constexpr ErrorEntry thirdpartyArchiveNotCleared{6, "{}"};      // file system error text
inline constexpr ErrorEntry wrongFolder{41, "{} must be run from the {} folder!"};           // product name twice
inline constexpr ErrorEntry noLiveryFolders{
    48, "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)"};
inline constexpr ErrorEntry liveryCacheNotFound{51, "File {} not found"};                    // cache path
inline constexpr ErrorEntry liveryCacheWithoutSection{52, "{} does not contain a <liveries> section"};  // path
inline constexpr ErrorEntry liveryCacheEmpty{53, "{} does not contain liveries"};            // path
inline constexpr ErrorEntry noLiveriesFound{53, "no liveries found"};
inline constexpr ErrorEntry databaseNotRead{60, "\"{}\" not read because of {}"};            // file, error text
inline constexpr ErrorEntry emptyListEntry{61, "In an xml file section {} {} {} is empty "};  // section, element, attribute
inline constexpr ErrorEntry airportParameterMissing{65, "Parameter {} not found"};          // parameter name
inline constexpr ErrorEntry msfs2020Running{
    71, "MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of {}"};  // product name
inline constexpr ErrorEntry msfs2024Running{
    71, "MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of {}"};  // product name
inline constexpr ErrorEntry noUserAircraft{73, "It looks like you have not selected an aircraft as user vehicle"};
inline constexpr ErrorEntry unknownSimulator{77, "\"{}\" not being MSFS 2020 or MSFS 2024 connects ... ? "};  // sim name
// 81: the raise site logs the inner text first (filled with "MSFS"), then raises the outer one filled with it.
inline constexpr std::string_view tooManyCreationFailuresText = "there are too many liveries that could not be created by {}!";
inline constexpr ErrorEntry tooManyCreationFailures{81, "{}, see Log.txt"};
inline constexpr ErrorEntry airportListXPath{87, "{}"};                // XPath error text
inline constexpr ErrorEntry airportListOther{88, "{}"};                // any other error text
inline constexpr ErrorEntry duplicateStand{94, "Parking position {} appears more than once?"};  // stand id
inline constexpr ErrorEntry simConnectVersionMismatch{95, "Simconnect Version Mismatch, dwindex: {} "};  // index
// 99 is shown without its code.
inline constexpr ErrorEntry newVersionAvailable{
    99, "New version {} available. Exit here, and run as administrator:   \"{}\""};  // version, installer path
inline constexpr ErrorEntry noInstallPath{
    150, "No install path detected, type full path to your Community folder above, and press Enter"};
}  // namespace userErrors

// Internal, socket and file failures (qel::SysErrorException).
namespace sysErrors {
inline constexpr ErrorEntry wsaStartupFailed{0, "WSAStartup failed with error {}"};      // result of the call
inline constexpr ErrorEntry getaddrinfoFailed{1, "getaddrinfo failed with error {}"};    // result of the call
inline constexpr ErrorEntry socketFailed{2, "socket failed with error {}"};              // Winsock text
inline constexpr ErrorEntry ioctlsocketFailed{3, "ioctlsocket failed with error {}"};    // Winsock text
inline constexpr ErrorEntry reuseAddressFailed{4, "setsockopt(SO_REUSEADDR) failed"};
inline constexpr ErrorEntry bindFailed{5, "Bind failed at port {} with error {}"};       // port, Winsock text
inline constexpr ErrorEntry listenFailed{6, "listen failed with error {}"};              // Winsock text
inline constexpr ErrorEntry acceptSetsockoptFailed{7, "{} setsockopt failed with error {}"};  // UTC clock, Winsock text
inline constexpr ErrorEntry databaseNotOnline{23, "data base could not be read from on-line?"};
inline constexpr ErrorEntry readerStartupFailed{30, "WSA startup error: {}"};            // result of the call
inline constexpr ErrorEntry readerSocketFailed{31, "failed to create the socket with error: {}"};  // Winsock text
inline constexpr ErrorEntry readerBindFailed{32, "bind to stream socket failed with error: {}"};   // Winsock text
inline constexpr ErrorEntry fileNotWritten{40, "Failed to write file {}"};               // path
inline constexpr ErrorEntry wingspansNotRead{288, "exception {} in reading wingspans from \"{}\""};   // error, file
inline constexpr ErrorEntry publishersNotRead{299, "exception {} in reading publishers from \"{}\""};  // error, file
// Field checks of a traffic datagram: the datagram is dropped without a message.
inline constexpr ErrorEntry hexidIncorrect{640, "hexid incorrect"};
inline constexpr ErrorEntry altitudeIncorrect{641, "altitude {} incorrect, from: {}"};
inline constexpr ErrorEntry trackIncorrect{648, "track incorrect "};
inline constexpr ErrorEntry tasIncorrect{691, "TAS incorrect"};
inline constexpr ErrorEntry timestampField{741, "timestamp:{}"};
inline constexpr ErrorEntry latitudeField{742, "lat:{}"};
inline constexpr ErrorEntry longitudeField{743, "lon:{}"};
inline constexpr ErrorEntry latLonField{744, "lalo:{}"};
inline constexpr ErrorEntry trueHeadingField{745, "true heading:{}"};
inline constexpr ErrorEntry trueHeadingValue{746, "true heading:{:.2F}"};
inline constexpr ErrorEntry groundSpeedField{747, "gs:{}"};
inline constexpr ErrorEntry verticalSpeedField{748, "vs:{}"};
inline constexpr ErrorEntry checksumField{749, "checksum:{}"};
inline constexpr ErrorEntry rollField{750, "roll:{}"};
}  // namespace sysErrors

// The entry's message filled with the arguments (the message itself when there are none).
template <typename... Args>
std::string gf_errorMessage(const ErrorEntry& entry, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) return std::string(entry.message);
    else return qel::format(qel::runtime(entry.message), args...);
}

template <typename... Args>
qel::UserErrorException gf_userError(const ErrorEntry& entry, const Args&... args)
{
    return qel::UserErrorException(entry.code, gf_errorMessage(entry, args...));
}

template <typename... Args>
qel::SysErrorException gf_sysError(const ErrorEntry& entry, const Args&... args)
{
    return qel::SysErrorException(entry.code, gf_errorMessage(entry, args...));
}

// "<code> <text>", e.g. "10061 Connection refused"; a code outside the table gets "Unknown errror code".
std::string gf_winsockErrorText(int32_t code);

// Standard-library failures whose texts reach the log: the program raises them with these texts on
// every platform (the standard library of the Windows build words them so; others do not).
inline constexpr const char* g_invalidStoiText = "invalid stoi argument";
inline constexpr const char* g_stoiRangeText = "stoi argument out of range";
inline constexpr const char* g_bitsetPositionText = "invalid bitset position";

// std::stoi in base 10 (leading blanks skipped, trailing text ignored), raising std::invalid_argument
// "invalid stoi argument" or std::out_of_range "stoi argument out of range".
int gf_stoi(const std::string& text);

// Sets bit `position`; a position outside the set raises std::out_of_range "invalid bitset position".
template <std::size_t N>
void gf_setBit(std::bitset<N>& set, std::size_t position)
{
    if (position >= N) throw std::out_of_range(g_bitsetPositionText);
    set.set(position);
}
