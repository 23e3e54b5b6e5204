#pragma once
// The park positions of an airport file as texts: for each "parkpos" of the first top-level
// "parkpositions", the first attribute of each name the reader uses, and the same for each of its
// "opt" children. Two readers give them: one walks the document pugixml has loaded, the other
// scans the file's bytes, which spares building and walking pugixml's tree for the thousands of
// options of a large file. The scan reads only what it reads exactly as pugixml does and declines
// the rest (entities, blanks other than spaces in a value, a document type, another encoding),
// which the walk then reads; both give the same texts for every file pugixml loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

// Every text is followed by a zero byte, so it can be handed to C conversions as it stands; a
// missing attribute is the empty text.
inline constexpr std::string_view g_noText = "";

struct OptTexts {
    std::string_view cs = g_noText, reg = g_noText, airl = g_noText, type = g_noText, soft = g_noText, hh = g_noText;
    int32_t day{};  // as pugixml's as_int reads "day"
};

struct ParkPosTexts {
    std::string_view id = g_noText, latitude = g_noText, longitude = g_noText, heading = g_noText, radius = g_noText,
                     cargo = g_noText, ramp = g_noText, heli = g_noText, manual = g_noText, radiusChange = g_noText,
                     cargoChange = g_noText;
    std::size_t firstOpt{};  // its options: opts[firstOpt, firstOpt + optCount)
    std::size_t optCount{};
};

struct ParkPositionTexts {
    std::vector<ParkPosTexts> parkPositions;
    std::vector<OptTexts> opts;
};

// A text as the reader converts numbers: strtod, 0 for none.
inline double lf_textAsDouble(std::string_view text)
{
    return std::strtod(text.data(), nullptr);
}

// The texts of one element, from the document.
ParkPosTexts lf_parkPosTexts(const pugi::xml_node& parkPos);
OptTexts lf_optTexts(const pugi::xml_node& opt);
// Appends the element's "opt" children to out.opts and notes them in parkPos.
void lf_collectOptTexts(const pugi::xml_node& parkPosNode, ParkPosTexts& parkPos, ParkPositionTexts& out);
// The park positions of a loaded document (out is expected empty); the texts live in the document.
void lf_collectParkPositions(const pugi::xml_document& document, ParkPositionTexts& out);

// The park positions from a file's bytes, taken only when the file is of the plain, well-formed kind
// that pugixml loads with the same texts; the texts live in `bytes`, which is changed (zero bytes
// end the texts, padding is appended). `rest` is then the file with the park positions' content
// left out ("<parkpositions/>" in its place), for pugixml to load what else the file holds. False,
// out left in an unspecified state, when the scan does not take the file.
bool lf_scanParkPositions(std::string& bytes, ParkPositionTexts& out, std::string& rest);
// Bytes appended by the scan (room reserved for them spares a copy).
inline constexpr std::size_t g_scanPadding = 64;

// An airport file as loaded: pugixml's document (without the park positions' content when they
// were scanned) and the park positions' texts, which live in `bytes` or in the document.
struct LoadedApf {
    pugi::xml_document document;
    std::string bytes;
    ParkPositionTexts texts;
};
// Scans the file when the scan takes it and loads the rest into the document; else pugixml loads
// the whole file and the texts are collected from its document. The result is pugixml's: a file
// that cannot be loaded is described as pugixml describes it.
pugi::xml_parse_result lf_loadApf(const std::filesystem::path& file, LoadedApf& loaded);
