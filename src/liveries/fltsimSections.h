#pragma once
// The per-file work of the livery scan: one aircraft.cfg cut into its [fltsim.N] sections, each
// section turned into one LiveryData record per airline code it names:
//   [fltsim.3]
//   title = "FSLTL A320 Lufthansa D-AIZA"
//   icao_airline = DLH, DLHX       -> DLH (a fourth letter X or C is cut; duplicates go)
//   atc_id = D-AIZA;old            -> D-AIZA (the part before ';', one registration only)
//   atc_parking_types = CARGO      -> cargo (CARGO without GATE)
// The IVAO model packages ("IVAO_MTL", "ivao_x-csl") have their own variant: the airline is the
// three letters after the type at the start of the title, and the section's texture.<x> folder
// must exist. Runs on the scan's worker threads; shared state is only touched through the report
// adders and the title claim of LiveryData.
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/liveryData.h"

// What lf_addAirlineLivery needs of its section.
struct SectionContext {
    int32_t priority = 0;
    std::string file;            // the aircraft.cfg path
    std::string folder;          // its folder text
    std::string header;          // the section's first line
    std::string model;
    std::string title;
    std::string parkingTypes;
    std::string atcId;           // cleared by a "ZZZ" code for the codes after it
    bool checkUnique = true;     // until the section's first record is accepted
    std::list<LiveryData> result;
};

// The task of an ordinary aircraft.cfg: its records in LiveryData order. A failure inside is logged
// and raised again (the scan logs it and drops the file).
std::list<LiveryData> lf_searchLiveriesinFile(int32_t priority, const std::filesystem::path& file);
// One section (its lines, header first; trailing empty and "//" lines are removed from it).
std::list<LiveryData> lf_procesFltSimSection(int32_t priority, std::vector<std::string>& section,
                                             const std::string& model, const std::filesystem::path& file,
                                             const std::string& folder);
// One airline code of a section: a record in context.result, or a report line.
void lf_addAirlineLivery(SectionContext& context, std::string code);

// The task of an aircraft.cfg of the IVAO packages; at most one record per section.
std::list<LiveryData> lf_searchIvaoLiveriesInFile(int32_t priority, const std::filesystem::path& file);
// One IVAO section; a record with an empty airline is no livery.
LiveryData lf_procesIvaoFltSimSection(int32_t priority, std::vector<std::string>& section, const std::string& model,
                                      const std::filesystem::path& file, const std::string& folder);

// The path text up to its last separator ('\' or the platform's); empty without one.
std::string lf_folderText(const std::string& path);
// The airline of an IVAO title: the three word characters after the model (and "W" in the
// winglet folders) and any blanks at the start of the title; empty when the title does not begin
// so. A hand-written matcher of the pattern below (ECMAScript, ignoring case, whole title), which
// a table test holds beside it; a pattern engine would recurse once per character of a long title.
std::string lf_ivaoTitleAirline(std::string_view title, std::string_view model, bool winglet);
std::string gf_ivaoTitlePattern(const std::string& model, bool winglet);
// The aircraft.cfg lies in one of the IVAO packages.
bool lf_isIvaoPath(const std::string& path);

// The don't-use titles are looked up in an index of g_dontUseTitles: built after they are
// refilled, emptied with them.
void lf_indexDontUseTitles();
void lf_clearDontUseTitleIndex();
bool lf_isDontUseTitle(const std::string& title);
