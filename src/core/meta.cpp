/*
 * Writes and reads the block of name and value items that identifies the program's XML files.
 * Writing appends the items in a fixed order; checking looks them up by XPath and asks only
 * whether they exist.
 */
#include "core/meta.h"

#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "core/version.h"
#include "core/xml.h"

// The item stands between single quotes, so a name containing an apostrophe would break the query.
std::string gf_metaInfoXPath(std::string_view item)
{
    return qel::format("/meta/info[@name='{}']", item);
}

bool gf_addMetaInfo(pugi::xml_node meta, std::string_view item, std::string_view value)
{
    return gf_appendNameValue(meta, "info", item, value);
}

bool gf_writeMetaInfo(pugi::xml_node node)
{
    pugi::xml_node meta = node.append_child("meta");
    if (!meta)
        return false;
    const std::string items[][2] = {
        {META_AUTHOR.name, META_AUTHOR.defaultValue},
        {META_VERSION.name, g_programVersion.text()},
        {META_DATE.name, gf_utcDateText()},
        {META_COPYRIGHT.name, META_COPYRIGHT.defaultValue},
        {META_MSFS.name, MSFS_2020.current ? "2020" : "2024"},
    };
    for (const auto& item : items) {
        // Items appended before a failure stay in the node; the caller has to discard the
        // document.
        if (!gf_addMetaInfo(meta, item[0], item[1]))
            return false;
    }
    return true;
}

bool gf_readMetaInfo(const pugi::xml_document& document, std::string_view item, std::string& value)
{
    value.clear();
    pugi::xpath_node found;
    try {
        // Compiling the query text can throw, which is why the lookup alone stands inside the try.
        found = document.select_node(gf_metaInfoXPath(item).c_str());
    } catch (const pugi::xpath_exception& error) {
        // A query that cannot be evaluated has found nothing: the item counts as missing.
        gf_log(error.result().description());
        return false;
    }
    if (!found)
        return false;
    // An item without a "value" attribute counts as found and yields an empty text.
    value = found.node().attribute("value").value();
    return true;
}

bool gf_checkMetaInfo(const pugi::xml_document& document)
{
    // Read into local values: the shared "author", "date" and "version" objects are read by
    // other threads and must not change under them.
    std::string value;
    // The first missing item ends the check, so one warning is logged however many are missing.
    for (const StringParameter* item : {&META_AUTHOR, &META_DATE, &META_VERSION}) {
        if (!gf_readMetaInfo(document, item->name, value)) {
            gf_logWarning("meta data incorrect?");
            return false;
        }
    }
    return true;
}
