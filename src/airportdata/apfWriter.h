#pragma once
// The airport file writer, full and learned form. A full "parkpos":
//   <parkpos id="A12" latitude="51.470600" longitude="-0.451900" heading="90.0" radius="20.0"
//            cargo="false" ramp="false" />
// A learned "parkpos" holds the id, what changed against the archived file and the options:
//   <parkpos id="A12" radius_change="true" radius="36.5">
//       <opt reg="" airl="BAW" type="A320" day="1" hh="14,15,16" cs="BAW123:BAW124" />
//   </parkpos>
#include <filesystem>

#include <pugixml.hpp>

#include "airportdata/apfData.h"

// Writes the file (meta block, parameters, stands) through a temporary file beside the target
// that replaces it only when complete: a failed save leaves an existing file as it was. True
// when the file was saved; logs nothing.
bool gf_writeApf(const ApfData& data, const std::filesystem::path& path, bool learnedForm);

// Appends "parameters" with its items; false when an element cannot be appended.
bool lf_writeApfParameters(pugi::xml_node document, const ApfData& data, bool learnedForm);
void lf_writeParkPos(pugi::xml_node parkPositions, bool learnedForm, const Stand& stand);
// Appends one "opt" unless the option is switched off (ordinal 0).
void lf_writeOpt(pugi::xml_node parkPos, const StandOption& option);
