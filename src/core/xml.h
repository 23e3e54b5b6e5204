#pragma once
// Attribute access on XML nodes, and saving a document the way the program rewrites files.
#include <filesystem>
#include <string>

#include <pugixml.hpp>

// The value; empty when the node or the attribute is missing.
std::string gf_attribute(const pugi::xml_node& node, const char* name);
// strtod of the value (leading blanks skipped, trailing text ignored); 0 when missing or unreadable.
double gf_attributeAsDouble(const pugi::xml_node& node, const char* name);
// True when the value begins with 1, T, t, Y or y.
bool gf_attributeAsBool(const pugi::xml_node& node, const char* name);

inline std::string gf_attribute(const pugi::xml_node& node, const std::string& name) { return gf_attribute(node, name.c_str()); }
inline double gf_attributeAsDouble(const pugi::xml_node& node, const std::string& name) { return gf_attributeAsDouble(node, name.c_str()); }
inline bool gf_attributeAsBool(const pugi::xml_node& node, const std::string& name) { return gf_attributeAsBool(node, name.c_str()); }

// Saves with the library's default formatting (declaration, tab indentation) through FileRewrite, so a
// failure keeps the old file. Logs "\"<path>\" saved" or "could not save to \"<path>\"". Never raises.
bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path);
