#pragma once
// The meta block that heads the program's own XML files (airport files, LiveriesScanned.xml):
// a top-level "meta" element with "info" items author, version, date, copyright and MSFS.
#include <pugixml.hpp>

#include <string>
#include <string_view>

class StringParameter;

// "/meta/info[@name='<item>']".
std::string gf_metaInfoXPath(std::string_view item);

// Appends one "info" element with "name" and "value"; false when anything cannot be appended.
bool gf_addMetaInfo(pugi::xml_node meta, std::string_view item, std::string_view value);

// Appends the whole block to the node (in practice the document); false at the first failure.
bool gf_writeMetaInfo(pugi::xml_node node);

// Looks one item up. Found: its "value" text goes to `value` and the result is true. Missing,
// or the query cannot be evaluated (logged): `value` is emptied and the result is false.
bool gf_readMetaInfo(const pugi::xml_document& document, std::string_view item, std::string& value);

// True when the document holds the items author, date and version (values not compared);
// otherwise logs the warning "meta data incorrect?" and returns false.
bool gf_checkMetaInfo(const pugi::xml_document& document);
