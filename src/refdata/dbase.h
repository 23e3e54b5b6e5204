#pragma once
// The reference data base: aircraft types and their categories, groups of similar types,
// wingspans (refdata/wingspans.h), airline codes, one record per registration, scenery
// publisher groups and the lists of add-on airports. Read once per process on the start-up
// thread (gf_readDbase) before anything asks; afterwards only read, without locks.
//
// The file (input/temp2.xml, downloaded as dbase.zip) holds top-level sections side by side:
//   <aircrafts><aircraft types="..."/></aircrafts>        scrambled type codes (comma lists)
//   <high_performance><hpf/>, <heavy><hvy/>, <large><lar/>, <buzjet><bzj/>, <rotorcraft><rot/>,
//   <cargo_types><cargo_type/>                             the same
//   <similar_types><similar types="..."/>                  one group per element
//   <ICAO_airlines><ICAO codes="..."/>, <cargo_operators><ICAO codes="..."/>   scrambled airlines
//   <publishers><pub names="Orbx, orbxsystems"/>           plain names, one group per element
//   <wingspans><wingspan type="..." meters="35.8"/>        scrambled type, plain metres
//   <simaddons20><simaddon20 arpts="EGLL,EHAM"/>           plain ICAO codes
//   <thirdparties20><thirdpartie20 pub="..." arpts="EHAM12,..."/>, <thirdparties24><thirdpartie24/>
//   <dbase><db reg="..." airl="..." type="..." opr="..." cargo="1"/>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Reference data of one registration (plain codes).
struct DbRecord {
    std::string airline;       // ICAO airline code
    std::string type;          // ICAO type code
    std::string operatorCode;  // ICAO airline code of the operator; may be empty
    bool cargo = false;
};

// One publisher's archived third party airports: items are an ICAO code directly followed by a
// decimal number (the stand count of the archived file), e.g. "EHAM212".
struct ThirdPartyAirports {
    std::string publisher;
    std::vector<std::string> airports;
};

// Aircraft categories.
inline constexpr int g_categoryLight = 0;
inline constexpr int g_categoryBuzjets = 1;
inline constexpr int g_categoryLarge = 2;
inline constexpr int g_categoryHeavy = 3;
inline constexpr int g_categoryHighPerf = 4;
inline constexpr int g_categoryRotorcraft = 5;

// input/temp2.xml
extern const std::filesystem::path g_dbaseTempPath;

extern std::unordered_map<std::string, DbRecord> g_dbRecords;  // plain registration -> record
extern std::set<std::string> g_knownTypes;
extern std::set<std::string> g_highPerformanceTypes;
extern std::set<std::string> g_heavyTypes;
extern std::set<std::string> g_largeTypes;
extern std::set<std::string> g_buzjetTypes;
extern std::set<std::string> g_rotorcraftTypes;
extern std::set<std::string> g_cargoTypes;
extern std::set<std::string> g_knownAirlines;
extern std::set<std::string> g_cargoOperators;
extern std::set<std::string> g_simaddonAirports;
// Each group sorted ascending (byte order).
extern std::vector<std::vector<std::string>> g_similarTypeGroups;
// The first name of a group is the publisher; groups ordered by their whole names text.
extern std::vector<std::vector<std::string>> g_publisherGroups;
extern std::vector<ThirdPartyAirports> g_thirdPartyAirports2020;
extern std::vector<ThirdPartyAirports> g_thirdPartyAirports2024;

// Downloads the data base into input/temp2.xml and reads it (gf_readDbaseFile). Every failure
// is thrown: SysErrorException 23 when the download failed, else as gf_readDbaseFile.
bool gf_readDbase();
// Reads a data base file into all tables and removes the file. Throws UserErrorException 60
// (not XML), 61 (a mandatory section empty or missing), SysErrorException 288/299 (wingspans,
// publishers), std::runtime_error for a stored airline code of a wrong length. The file is
// removed also when reading fails, so a broken download is never read again as fresh.
bool gf_readDbaseFile(const std::filesystem::path& path);
// Empties every table of the data base and the wingspans (tests; a process reads it once).
void gf_clearDbase();

// Category of a type: Large 2, Heavy 3, Buzjets 1, Rotorcraft 5, HighPerf 4, tested in this
// order; any other type (also the empty one) is Light 0.
int gf_typeCategory(const std::string& type);
bool gf_isKnownType(const std::string& type);
bool gf_isKnownAirline(const std::string& code);
bool gf_containsChar(const std::string& text, char c);

// The keys a registration is looked up under: itself; and for one longer than 4 characters
// that does not begin with 'N' and holds no '-', also "DA-IBL" and "D-AIBL" forms of "DAIBL".
std::vector<std::string> gf_regcodeVariants(const std::string& reg);
// The record of the first of those variants the data base knows, without building the list (the
// readers of airport files ask for every option); nullptr when none. Valid until the next data base read.
const DbRecord* gf_dbRecordOfReg(const std::string& reg);
// Copies the record stored under exactly key into out and returns true; else out unchanged.
bool gf_findDbRecord(std::optional<DbRecord>& out, const std::string& key);
// The record stored under exactly key, or nothing.
std::optional<DbRecord> gf_findDbRecord(const std::string& key);
// Airline, type or operator of the first variant of reg in the data base; empty otherwise.
std::string gf_airlineOfReg(const std::string& reg);
std::string gf_typeOfReg(const std::string& reg);
std::string gf_operatorOfReg(const std::string& reg);

// The publisher of a package or folder name: the first name of the first group with a member
// that occurs in name as plain text or matches it as a case-insensitive expression;
// "unknown" when none does. The expressions are built once per change of the groups (a data
// base read). Callable from any thread.
std::string gf_publisherOf(const std::string& name);
// text matches ".*" + pattern + ".*" (ECMAScript, case-insensitive); false also when the
// pattern is no valid expression.
bool lf_containsNoCase(const std::string& text, const std::string& pattern);
// Whether text holds plain ignoring ASCII letter case; the answer of lf_containsNoCase for a pattern
// without expression characters and a text without line ends, without building an expression.
bool lf_containsPlainNoCase(const std::string& text, const std::string& plain);
// False when item does not begin with icao; else number = the decimal integer after the ICAO
// code (the warning "{} {} {} {}" when there is none, number unchanged) and true.
bool lf_parsePrefixedInt(const std::string& publisher, const std::string& icao, const std::string& item, int& number);
