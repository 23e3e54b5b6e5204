#pragma once
// The line rules of aircraft.cfg, the [fltsim.N] numbering check and the aircraft type of a file.
// A section as the scan reads it:
//   [fltsim.0]
//   title = "AIG Boeing 737-800 KLM PH-BXA"
//   icao_airline = KLM
//   atc_id = PH-BXA
//   atc_parking_types = GATE,RAMP
// and the type once per file, from "icao_type_designator = B738" anywhere in the file, else from
// "base_container = ..\Asobo_A320_NEO" (the stock aircraft's folder), for the IVAO packages from
// the folder name IVAO_<type>. Key names match in any case; a value is the text after '=' without
// the white space around it, and in double quotes the text between the first two.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The patterns the lines are tested against (ECMAScript, ignoring case, whole line). The readers
// below use a hand-written matcher that takes exactly the lines these patterns take (a table
// test holds both side by side); the patterns stay the definition.
inline constexpr const char* g_fltsimHeaderPattern = "\\s*(\\[fltsim\\.)(\\d+)\\]\\s*";
// The pattern of a key line: "\s*(<key>)\s*=\s*(.*\S)\s*"; the value is the second group.
std::string gf_keyLinePattern(std::string_view key);

// The number given to a header without a readable number.
inline constexpr int32_t g_fltsimWithoutNumber = 10000;

// Folder name of a stock simulator aircraft (base_container without its first three
// characters) -> its ICAO type; keys compared exactly, case included.
extern const std::unordered_map<std::string, std::string> g_stockModelTypes;

// The value of a key line ("\s*key\s*=\s*value\s*", key in any case), not unquoted; empty when the
// line is no such line or its value is empty.
std::string_view lf_keyLineValue(std::string_view line, std::string_view key);

// The number text of a section header, "10000" for a header without a readable number, empty for
// any other line (also one beginning with "//").
std::string lf_fltsimNumber(std::string_view line);
// A title line; title takes the unquoted value when that is not empty.
bool lf_readTitle(std::string_view line, std::string& title);
// A texture line with a non-empty unquoted value, which is stored.
bool lf_readTexture(std::string_view line, std::string& texture);
// An atc_id line whose unquoted value has at least 5 characters, which is stored.
bool lf_readAtcId(std::string_view line, std::string& atcId);
// An icao_airline line: "ZZZ" for an empty value or "ZZZZecorder", else the value upper-cased.
bool lf_readIcaoAirline(std::string_view line, std::string& airline);
// An atc_parking_types line with a non-empty unquoted value, stored unchanged.
bool lf_readAtcParkingTypes(std::string_view line, std::string& types);
// The icao_type_designator value cut to 4 characters and upper-cased; empty for other lines.
std::string lf_readIcaoTypeDesignator(std::string_view line);
// The stock aircraft's type of a base_container line; empty for other lines or an unknown name.
// A value of fewer than three characters raises std::out_of_range (ends the file's processing).
std::string lf_baseContainerModel(std::string_view line);
// The exact texts "atc_id=" and "atc_parking_types" (a second key line of a section).
bool lf_isAtcIdLine(std::string_view line);
bool lf_isAtcParkingTypesLine(std::string_view line);
// "BOE", "AIB", "EMB", "BBA", "AED": manufacturer codes read as the generic "ZZZ".
bool lf_isGenericLiveryCode(std::string_view airline);

// Whether the sections of a file may be processed: headers numbered 0, 1, 2, ... without gap or
// repeat. A file without headers passes (its path goes to AircraftCfgWithNoFltsimSection.txt);
// gaps, repeats and headers without a number go to InvalidAircraftCfgFiles.txt.
bool lf_checkFltsimNumbers(const std::vector<std::string>& lines, const std::string& path);
// The ICAO type of every livery of the file; empty (reported) when none is found.
std::string lf_aircraftModel(const std::string& path, const std::vector<std::string>& lines);
// The base_container fallback of lf_aircraftModel.
std::string lf_modelWithoutDesignator(const std::string& path, const std::vector<std::string>& lines);
// The type of an aircraft of the IVAO packages, from its folder IVAO_<type>.
std::string lf_ivaoModel(const std::string& path);

// The priority filter: of each airline and type only the records of the smallest priority stay;
// each removed one is listed in LiveriesSkippedOnPriority.txt. Start-up thread, no worker running.
void lf_removeLowPriorityLiveries();

// gf_splitCommaList as a list.
std::list<std::string> lf_splitWords(std::string_view text);

// A text with a..z made upper case.
std::string lf_upperCase(std::string_view text);
