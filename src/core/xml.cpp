/*
 * Reads XML attributes leniently, appends name and value pairs, and writes documents to streams
 * and files. The overloads that take a node find the attribute and pass it to those that take an
 * attribute, where a missing one ends as 0 or false. Saving goes through gf_writeXml, which first
 * measures the nesting to choose the indentation.
 */
#include "core/xml.h"

#include <cstdlib>

#include "core/files.h"
#include "core/format.h"
#include "core/log.h"

std::string gf_attribute(const pugi::xml_node& node, const char* name)
{
    return node.attribute(name).value();
}

double gf_attributeAsDouble(const pugi::xml_attribute& attribute)
{
    if (!attribute) return 0.0;
    return std::strtod(attribute.value(), nullptr);
}

bool gf_attributeAsBool(const pugi::xml_attribute& attribute)
{
    return gf_textAsBool(attribute.value());
}

double gf_attributeAsDouble(const pugi::xml_node& node, const char* name)
{
    return gf_attributeAsDouble(node.attribute(name));
}

bool gf_attributeAsBool(const pugi::xml_node& node, const char* name)
{
    return gf_attributeAsBool(node.attribute(name));
}

bool gf_appendNameValue(pugi::xml_node node, const char* element, std::string_view name, std::string_view value)
{
    if (node.type() != pugi::node_document && node.type() != pugi::node_element)
        return false;
    pugi::xml_node child = node.append_child(element);
    if (!child)
        return false;
    pugi::xml_attribute nameAttribute = child.append_attribute("name");
    pugi::xml_attribute valueAttribute = child.append_attribute("value");
    // pugixml copies the text, so the temporaries need to live only for the call; they supply the
    // closing zero that a string_view may lack.
    return nameAttribute && valueAttribute && nameAttribute.set_value(std::string(name).c_str()) &&
           valueAttribute.set_value(std::string(value).c_str());
}

namespace {

// Walks without recursion: the depth to be found may be far beyond what the stack holds.
bool lf_deeperThan(const pugi::xml_document& document, int limit)
{
    // Top-level nodes have depth 1 and text nodes count as well: 16 nested elements with text in
    // the innermost reach 17, which is over a limit of 16.
    int depth = 1;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (depth > limit) return true;
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling; arriving at the document means the
        // walk is complete.
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == document) return false;
        }
        node = node.next_sibling();
    }
    return false;
}

}  // namespace

void gf_writeXml(const pugi::xml_document& document, std::ostream& out)
{
    document.save(out, lf_deeperThan(document, g_maxIndentedDepth) ? "" : "\t");
}

bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path)
{
    bool saved = false;
    try {
        // An exception and a false result end alike, in the failure line of the log.
        saved = gf_rewriteFile(path, [&](std::ostream& out) { gf_writeXml(document, out); });
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved) gf_log(qel::format("\"{}\" saved", path.string()));
    else gf_log(qel::format("could not save to \"{}\"", path.string()));
    return saved;
}
