#pragma once
// parameters.xml in the data folder: root "parameters", one element "parameter" per kept
// setting with the attributes "name" and then "value".
//   <parameter name="LATERAL_RANGE" value="40" />
// Every load-change-save of the file runs under one lock, so no change is lost between the
// GUI thread, the start-up thread and the exit thread.
#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"

// The kept settings in six lists by kind, each in the order of the file.
struct ParameterLists {
    std::vector<BoolParameter*> bools;
    std::vector<CheckBoxParameter*> checkBoxes;
    std::vector<IntParameter*> ints;
    std::vector<IntEditParameter*> intEdits;
    std::vector<StringParameter*> strings;
    std::vector<TextParameter*> texts;
};

// The six lists of the program's settings.
const ParameterLists& gf_parameterLists();

// The start-up step: reads parameters.xml (gf_readParameters), migrates it after a version
// update (lf_migrateParameters) and sets the traffic radius copies from LATERAL_RANGE.
void gf_initParameters();
void gf_readParameters(const ParameterLists& lists);
void lf_migrateParameters();

// "/parameters/parameter[@name='<key>']".
std::string gf_parameterXPath(std::string_view key);
// The first element of the key in a loaded document; none when missing or the query fails.
pugi::xml_node gf_findParameter(const pugi::xml_document& document, const std::string& key);
// Contains "lfolder".
bool lf_isLiveryFolderKey(std::string_view key);

// Append a "parameter" element with "name" and "value" to the node (also the parameters
// block of an airport file); false when the node takes no child or an attribute fails.
bool gf_appendParameter(pugi::xml_node node, std::string_view key, std::string_view value);
bool gf_appendBoolParameter(pugi::xml_node node, std::string_view key, bool value);
bool gf_appendIntParameter(pugi::xml_node node, std::string_view key, int32_t value);

// Used by the save operations of the parameter objects: writes one value into parameters.xml
// under the file lock, or (file missing or unreadable) every kept setting with its current
// value. Logs "saving xml did not work?" when the file cannot be written.
// The "{}={}" line of the value is logged on the way. `currentText` is asked for the value only
// once the lock is held, so that of two saves of one setting the later cycle writes the value
// in force, never a value taken before the other cycle ran.
void lf_saveParameterValue(const std::string& key, const std::function<std::string()>& currentText);
// Used by StringParameter::remove: removes the key's element from the "parameters" root; true
// when there was one. A file that does not load is left alone.
bool lf_removeParameter(const std::string& key);

// Tests: replaces the final write of a single save or remove (a failing disk); nullptr
// restores the real one.
using ParametersWriter = bool (*)(const pugi::xml_document& document, const std::filesystem::path& path);
void lf_setParametersWriter(ParametersWriter writer);
