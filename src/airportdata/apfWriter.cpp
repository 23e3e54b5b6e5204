/*
 * Turns an airport's data into an XML document held in memory, then saves it in one go.
 * gf_writeApf drives the order: meta block, parameters, then one element per stand with its
 * options below it. The learnedForm flag travels down that path and decides how much is written,
 * and the global g_apfHandmade widens the learned form again. A failure while the blocks are
 * appended returns before the target path is used, so a half-built document is dropped with the
 * local variable.
 */
#include "airportdata/apfWriter.h"

#include "airportdata/registrations.h"
#include "core/files.h"
#include "core/format.h"
#include "core/meta.h"
#include "core/parametersXml.h"
#include "core/settings.h"

namespace {

const char* lf_boolText(bool value)
{
    return value ? "true" : "false";
}

// Appends without looking for an attribute of the same name, so a second call with one name gives
// the element two of them. Attributes appear in the file in the order of the calls.
void lf_setAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    node.append_attribute(name).set_value(value.c_str());
}

// Stands hold the heading in radians and the radius in nautical miles, while the file has degrees
// and metres. A heading of 1.5708 is written as "90.0" and a radius of 0.0108 as "20.0".
void lf_writeFullAttributes(pugi::xml_node parkPos, const Stand& stand)
{
    // Six decimals keep a latitude to about 0.1 m.
    lf_setAttribute(parkPos, "latitude", qel::format("{:.6f}", stand.latitude));
    lf_setAttribute(parkPos, "longitude", qel::format("{:.6f}", stand.longitude));
    lf_setAttribute(parkPos, "heading", qel::format("{:.1F}", stand.heading * g_radiansToDegrees));
    lf_setAttribute(parkPos, "radius", qel::format("{:.1F}", stand.radius * g_nmToMetres));
    // A helipad gets "heli" in place of "cargo", so its cargo flag does not reach the file.
    if (stand.heli)
        lf_setAttribute(parkPos, "heli", "true");
    else
        lf_setAttribute(parkPos, "cargo", lf_boolText(stand.cargo));
    lf_setAttribute(parkPos, "ramp", lf_boolText(stand.ramp));
    // Written when set and otherwise left out, so a missing attribute stands for false.
    if (stand.manual)
        lf_setAttribute(parkPos, "manual", "true");
}

}  // namespace

// The variable ok links the groups: after the first failed append nothing more is added, and the
// block is left incomplete. The caller must then give up the document, as gf_writeApf does.
bool lf_writeApfParameters(pugi::xml_node document, const ApfData& data, bool learnedForm)
{
    pugi::xml_node parameters = document.append_child("parameters");
    if (!parameters)
        return false;
    const bool handmade = g_apfHandmade;
    bool ok = gf_appendParameter(parameters, "airport_name", data.airportName) &&
              gf_appendParameter(parameters, "publisher", data.publisher);
    if (ok && handmade)
        ok = gf_appendParameter(parameters, "handmade", "true");
    // The altitude is missing in just one case, a learned file that is not handmade.
    if (ok && (!learnedForm || handmade))
        ok = gf_appendIntParameter(parameters, "altitude", data.altitude);
    if (ok)
        ok = gf_appendIntParameter(parameters, "num_parkpos", static_cast<int32_t>(data.stands.size()));
    if (ok && handmade)
        ok = gf_appendIntParameter(parameters, "Qf_real", data.qfReal) &&
             gf_appendIntParameter(parameters, "Qf_soft", data.qfSoft);
    // For a known publisher these three origin items are left out.
    if (ok && data.publisher == "unknown")
        ok = gf_appendParameter(parameters, "BGLpath", data.bglPath) &&
             gf_appendParameter(parameters, "manufacturer", data.manufacturer) &&
             gf_appendParameter(parameters, "creator", data.creator);
    // A learned file also records the settings in force at the time of writing.
    if (ok && learnedForm) {
        ok = gf_appendIntParameter(parameters, g_lateralRangeKey, LATERAL_RANGE.current) &&
             gf_appendBoolParameter(parameters, g_autoRangeKey, AUTO_RANGE.current) &&
             gf_appendBoolParameter(parameters, g_weekKey, WEEK.current) &&
             gf_appendBoolParameter(parameters, g_parkFakeKey, PARK_FAKE.current) &&
             gf_appendBoolParameter(parameters, g_parkSoftKey, PARK_SOFT.current) &&
             gf_appendIntParameter(parameters, g_parkingPercentageKey, parking_percentage.current) &&
             gf_appendBoolParameter(parameters, g_initialLoadOnlyKey, INITIAL_LOAD_ONLY.current) &&
             gf_appendIntParameter(parameters, g_maxFitKey, MAX_FIT.current);
        // A negative value means no entry at all, while 0 is written. The copy makes the test and
        // the written number agree.
        const int32_t maxLive = MAX_LIVE.current;
        if (ok && maxLive >= 0)
            ok = gf_appendIntParameter(parameters, g_maxLiveKey, maxLive);
        if (ok)
            ok = gf_appendBoolParameter(parameters, g_learnSoftKey, LEARN_SOFT.current);
    }
    return ok;
}

void lf_writeOpt(pugi::xml_node parkPos, const StandOption& option)
{
    if (option.ordinal == 0)
        return;
    pugi::xml_node opt = parkPos.append_child("opt");
    lf_setAttribute(opt, "reg", option.registration);
    // Airline and type are left out when the registration has a record of its own. An empty
    // registration, or one without a record, needs them written out.
    if (option.registration.empty() || !gf_registrationRecord(option.registration)) {
        lf_setAttribute(opt, "airl", option.airline);
        lf_setAttribute(opt, "type", option.type);
    }
    if (option.soft)
        lf_setAttribute(opt, "soft", "true");
    lf_setAttribute(opt, "day", qel::format("{}", option.day));
    lf_setAttribute(opt, "hh", gf_bitset2hours(option.halfHours));
    // Prefix and suffix are joined by a colon, "BAW123" and "BAW124" giving "BAW123:BAW124".
    // Without a suffix there is no colon, and with both empty the attribute is left out.
    std::string cs = option.csPrefix;
    if (!option.csSuffix.empty())
        cs += ":" + option.csSuffix;
    if (!cs.empty())
        lf_setAttribute(opt, "cs", cs);
}

void lf_writeParkPos(pugi::xml_node parkPositions, bool learnedForm, const Stand& stand)
{
    pugi::xml_node parkPos = parkPositions.append_child("parkpos");
    lf_setAttribute(parkPos, "id", stand.id);
    // The full form ends here: the stand's options are not written, even when it has some.
    if (!learnedForm) {
        lf_writeFullAttributes(parkPos, stand);
        return;
    }
    // A manual stand, or any stand of a handmade file, carries its full attributes in the learned
    // form too. Other stands carry just what changed.
    if (stand.manual || g_apfHandmade) {
        lf_writeFullAttributes(parkPos, stand);
    } else {
        // The flag and the new value go together. A stand with neither change keeps its id and
        // options alone.
        if (stand.radiusChange) {
            lf_setAttribute(parkPos, "radius_change", "true");
            lf_setAttribute(parkPos, "radius", qel::format("{:.1F}", stand.radius * g_nmToMetres));
        }
        if (stand.cargoChange) {
            lf_setAttribute(parkPos, "cargo_change", "true");
            lf_setAttribute(parkPos, "cargo", lf_boolText(stand.cargo));
        }
    }
    for (const StandOption& option : stand.options)
        lf_writeOpt(parkPos, option);
}

bool gf_writeApf(const ApfData& data, const std::filesystem::path& path, bool learnedForm)
{
    pugi::xml_document document;
    if (!gf_writeMetaInfo(document))
        return false;
    if (!lf_writeApfParameters(document, data, learnedForm))
        return false;
    pugi::xml_node parkPositions = document.append_child("parkpositions");
    if (!parkPositions)
        return false;
    for (const Stand& stand : data.stands)
        lf_writeParkPos(parkPositions, learnedForm, stand);
    // The path is first used here, after the whole document has been built.
    return gf_rewriteFile(path, [&](std::ostream& out) { document.save(out); });
}
