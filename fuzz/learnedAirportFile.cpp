// Fuzz target: the learned airport file (learned options, changed radius and cargo, settings of the
// airport, manual stands, or a handmade file that replaces the stands), merged over a fixed archived
// file as the park airport's file is read.
// Invariants: the read never raises (the merge logs its problems); every setting the file may carry
// stays inside its range; stands are numbered 1..n with valid, ascending neighbours and each stand's
// options numbered 1..k; a file that does not load is kept as its "0" copy; and the merged state,
// saved in the learned form to the same place and read again, gives the same stands, options and
// settings.
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "airportdata/apfData.h"
#include "airportdata/apfLocation.h"
#include "airportdata/apfReader.h"
#include "airportdata/apfWriter.h"
#include "airportdata/parkAirport.h"
#include "airportdata/stands.h"
#include "core/format.h"
#include "core/settings.h"
#include "fuzzSupport.h"
#include "standChecks.h"

namespace {

const std::string g_archivePath = "airports/stock/EHAM.xml";  // its learned file: airports/learned*/stock/EHAM.xml

// The merge base holds one stand with an option, one without options and one helipad, so learned
// data can meet each kind. Its publisher is the same name the entry point passes when it asks for
// the learned path.
constexpr std::string_view g_archive = R"(<?xml version="1.0"?>
<meta>
	<info name="author" value="Corvane" />
	<info name="version" value="10.4.3" />
	<info name="date" value="Dec 21,2026" />
</meta>
<parameters>
	<parameter name="airport_name" value="Amsterdam Schiphol" />
	<parameter name="publisher" value="Asobo" />
	<parameter name="altitude" value="-11" />
</parameters>
<parkpositions>
	<parkpos id="D4" latitude="52.309871" longitude="4.762361" heading="90.0" radius="20.0" cargo="false" ramp="false">
		<opt reg="PH-BXA" airl="KLM" type="B738" day="1" hh="14,15,16" cs="KLM1234:KLM1235" />
	</parkpos>
	<parkpos id="D6" latitude="52.309912" longitude="4.762712" heading="270.5" radius="36.0" cargo="true" ramp="true" />
	<parkpos id="H1" latitude="52.301000" longitude="4.770000" heading="0.0" radius="8.0" heli="true" ramp="false" />
</parkpositions>
)";

// The outcome of one read, taken out of the globals so that two reads can be compared and the
// first one saved again.
struct Merged {
    std::vector<Stand> stands;
    std::vector<std::string> settings;
    bool handmade = false;
    ApfInfo info;
    uint64_t qualityFactors = 0;
};

// Checks the numeric settings against their own limits and returns them as "name=value" texts in a
// fixed order, so that two reads compare with a plain vector equality.
std::vector<std::string> lf_settings()
{
    std::vector<std::string> values;
    for (const IntParameter* p : {static_cast<const IntParameter*>(&LATERAL_RANGE), static_cast<const IntParameter*>(&MAX_LIVE),
                                  static_cast<const IntParameter*>(&MAX_FIT),
                                  static_cast<const IntParameter*>(&parking_percentage)}) {
        // Copied once, so the range check and the recorded text speak of the same value.
        const int32_t v = p->current;
        FUZZ_CHECK_MSG(v >= p->minimum && v <= p->maximum,
                       qel::format("{}={} outside [{}, {}]", p->name, v, p->minimum, p->maximum));
        values.push_back(qel::format("{}={}", p->name, v));
    }
    // The radius in use is held apart from LATERAL_RANGE but has to obey its limits. It is
    // range-checked here and not added to the returned texts, so lf_checkSame does not compare it.
    const double radius = g_trafficRadiusNm.load();
    FUZZ_CHECK_MSG(radius >= LATERAL_RANGE.minimum && radius <= LATERAL_RANGE.maximum, qel::format("radius {}", radius));
    for (const BoolParameter* p : {static_cast<const BoolParameter*>(&AUTO_RANGE), static_cast<const BoolParameter*>(&WEEK),
                                   static_cast<const BoolParameter*>(&PARK_FAKE), static_cast<const BoolParameter*>(&PARK_SOFT),
                                   static_cast<const BoolParameter*>(&INITIAL_LOAD_ONLY),
                                   static_cast<const BoolParameter*>(&LEARN_SOFT)})
        values.push_back(p->name + "=" + p->valueText());
    return values;
}

// Settings are process-wide and outlive a read. Without this reset, values from an earlier input
// or from the first read would hide a setting that the saved file lost.
void lf_resetSettings()
{
    for (IntParameter* p : {static_cast<IntParameter*>(&LATERAL_RANGE), static_cast<IntParameter*>(&MAX_LIVE),
                            static_cast<IntParameter*>(&MAX_FIT), static_cast<IntParameter*>(&parking_percentage)})
        p->current = p->defaultValue;
    gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
    for (BoolParameter* p : {static_cast<BoolParameter*>(&AUTO_RANGE), static_cast<BoolParameter*>(&WEEK),
                             static_cast<BoolParameter*>(&PARK_FAKE), static_cast<BoolParameter*>(&PARK_SOFT),
                             static_cast<BoolParameter*>(&INITIAL_LOAD_ONLY), static_cast<BoolParameter*>(&LEARN_SOFT)})
        p->current = p->defaultValue;
}

// Reads archive and learned file from an empty stand list, then moves the result out of the
// globals. Settings are not reset here; the caller does that first.
Merged lf_read()
{
    {
        // The inner scope releases the mutex before the read starts; it is locked again further
        // down in this same function.
        std::lock_guard lock(g_standsMutex);
        g_stands.clear();
    }
    gf_resetParkAirport();
    gf_setParkAirport("EHAM", "AMS", 52.3086, 4.7639, -11.0);
    Merged merged;
    std::string error;
    try {
        error = gf_readApf(g_archivePath, merged.info, merged.qualityFactors);
    } catch (const std::exception& e) {
        FUZZ_CHECK_MSG(false, qel::format("the read raised: {}", e.what()));
    }
    // An airport without stands is an accepted outcome, and its state still goes through the save
    // and the second read.
    FUZZ_CHECK_MSG(error.empty() || error == "no stands found", error);
    merged.handmade = g_apfHandmade;
    merged.settings = lf_settings();
    std::lock_guard lock(g_standsMutex);
    merged.stands = std::move(g_stands);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    g_stands.clear();
    return merged;
}

void lf_checkSame(const Merged& a, const Merged& b)
{
    FUZZ_CHECK_MSG(a.handmade == b.handmade, "handmade changed");
    FUZZ_CHECK_MSG(a.settings == b.settings, "a setting changed");
    // Equal sizes are required first, since the loop indexes both lists by the same position.
    FUZZ_CHECK_MSG(a.stands.size() == b.stands.size(), qel::format("{} stands, {} read back", a.stands.size(), b.stands.size()));
    for (size_t i = 0; i < a.stands.size(); ++i) {
        const Stand& s = a.stands[i];
        const Stand& t = b.stands[i];
        const std::string where = qel::format("stand {} \"{}\"", i + 1, s.id);
        FUZZ_CHECK_MSG(s.id == t.id && s.cargo == t.cargo && s.ramp == t.ramp && s.heli == t.heli, where);
        // The tolerance is 0.06 m in nautical miles plus a relative part for huge radii: 20.00 m
        // against 20.05 m passes, against 20.10 m fails. Equality is tried first because
        // subtracting equal infinities gives NaN, which fails the tolerance test.
        FUZZ_CHECK_MSG(fuzz::sameValue(s.radius, t.radius) ||
                           std::fabs(s.radius - t.radius) <= 0.06 * g_metresToNm + 1e-12 * std::fabs(s.radius),
                       where);
        FUZZ_CHECK_MSG(s.options.size() == t.options.size(),
                       qel::format("{}: {} options, {} read back", where, s.options.size(), t.options.size()));
        for (size_t k = 0; k < s.options.size(); ++k)
            FUZZ_CHECK_MSG(fuzz::sameOption(s.options[k], t.options[k]), qel::format("{} option {}", where, k + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, folder before archive; later inputs replace just the learned file.
    static const bool ready = (fuzz::scratchFolder(), fuzz::writeInput(g_archivePath, g_archive), true);
    (void)ready;
    const std::filesystem::path learned = lf_learnedApfPath(g_archivePath, "Asobo");
    FUZZ_CHECK(!learned.empty());
    const std::filesystem::path brokenCopy = lf_brokenLearnedCopyPath(learned);
    std::error_code ignored;
    // A copy left by an earlier input would satisfy the existence check below.
    std::filesystem::remove(brokenCopy, ignored);
    fuzz::writeInput(learned, data, size);
    lf_resetSettings();

    const Merged first = lf_read();
    fuzz::checkStandNumbering(first.stands);
    pugi::xml_document document;
    // Tested after the read, so a learned file that was moved away and one still in place but
    // unloadable both take this branch.
    if (!document.load_file(learned.c_str())) {
        FUZZ_CHECK_MSG(std::filesystem::exists(brokenCopy), "a learned file that does not load was not kept");
        return 0;
    }
    fuzz::note(qel::format("{} stands, handmade {}", first.stands.size(), first.handmade));

    // Saved as the program saves its learned updates, then read again over the same archive.
    ApfData saved;
    saved.icao = "EHAM";
    saved.airportName = first.info.name;
    saved.publisher = first.info.publisher;
    saved.altitude = first.info.altitude;
    // The low half is qfReal and the high half qfSoft: 0x0000000500000007 gives 7 and 5.
    saved.qfReal = static_cast<int32_t>(first.qualityFactors & 0xFFFFFFFFu);
    saved.qfSoft = static_cast<int32_t>(first.qualityFactors >> 32);
    saved.stands = first.stands;
    // The flag is not among the fields filled above, so the global is set to the first read's
    // value before writing.
    g_apfHandmade = first.handmade;
    FUZZ_CHECK(gf_writeApf(saved, learned, true));
    // This must follow the write: the fields filled above carry no settings, so the globals had to
    // keep the merged values until then. The second read now has to recover them from the file.
    lf_resetSettings();
    const Merged second = lf_read();
    lf_checkSame(first, second);
    return 0;
}
