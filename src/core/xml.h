#pragma once
// Attribute access on XML nodes, and saving a document the way the program rewrites files.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include <pugixml.hpp>

// The value; empty when the node or the attribute is missing.
std::string gf_attribute(const pugi::xml_node& node, const char* name);
// strtod of the value (leading blanks skipped, trailing text ignored); 0 when missing or unreadable.
double gf_attributeAsDouble(const pugi::xml_node& node, const char* name);
// True when the value begins with 1, T, t, Y or y.
bool gf_attributeAsBool(const pugi::xml_node& node, const char* name);
// The same for an attribute already found (a null attribute reads as missing).
double gf_attributeAsDouble(const pugi::xml_attribute& attribute);
bool gf_attributeAsBool(const pugi::xml_attribute& attribute);
// The bool rule on a text: true when it starts with 1, T, t, Y or y.
inline bool gf_textAsBool(const char* text)
{
    const char first = text[0];
    return first == '1' || first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

inline std::string gf_attribute(const pugi::xml_node& node, const std::string& name) { return gf_attribute(node, name.c_str()); }
inline double gf_attributeAsDouble(const pugi::xml_node& node, const std::string& name) { return gf_attributeAsDouble(node, name.c_str()); }
inline bool gf_attributeAsBool(const pugi::xml_node& node, const std::string& name) { return gf_attributeAsBool(node, name.c_str()); }

// Appends a child `element` with the attribute "name" and then "value" (a "parameter" of parameters.xml
// and the airport files, an "info" item of the meta block). False when the node takes no child (it is
// neither a document nor an element) or an attribute cannot be set.
bool gf_appendNameValue(pugi::xml_node node, const char* element, std::string_view name, std::string_view value);

// Writes the document the way the program writes its XML files: the library's default format (declaration,
// one element per line, a tab per level). A document nested more than g_maxIndentedDepth levels deep is
// written one element per line without the tabs: each line carries one tab per level, so a file of ten
// thousand nested elements (valid XML that an editor or another tool may leave) would come back more
// than a thousand times its size.
inline constexpr int g_maxIndentedDepth = 16;
void gf_writeXml(const pugi::xml_document& document, std::ostream& out);

// Saves with the library's default formatting (declaration, tab indentation) through FileRewrite, so a
// failure keeps the old file. Logs "\"<path>\" saved" or "could not save to \"<path>\"". Never raises.
bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path);
