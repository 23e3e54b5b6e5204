// Fuzz target: an airport file's bytes, read for its park positions by the byte scan and by pugixml.
// Invariants: a file the scan takes is one pugixml loads, with the same park positions' texts (the
// first parkpos and opt attributes of each name, the days) as the walk of pugixml's document; the
// rest of the file that the scan hands to pugixml loads too, and holds the same meta and parameters.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "airportdata/apfTexts.h"
#include "core/format.h"
#include "fuzzSupport.h"

namespace {

bool lf_sameParkPos(const ParkPosTexts& a, const ParkPosTexts& b)
{
    return a.id == b.id && a.latitude == b.latitude && a.longitude == b.longitude && a.heading == b.heading &&
           a.radius == b.radius && a.cargo == b.cargo && a.ramp == b.ramp && a.heli == b.heli && a.manual == b.manual &&
           a.radiusChange == b.radiusChange && a.cargoChange == b.cargoChange && a.optCount == b.optCount &&
           a.firstOpt == b.firstOpt;
}

bool lf_sameOpt(const OptTexts& a, const OptTexts& b)
{
    return a.cs == b.cs && a.reg == b.reg && a.airl == b.airl && a.type == b.type && a.soft == b.soft && a.hh == b.hh &&
           a.day == b.day;
}

// Every text of the top-level meta and parameters elements, in document order.
std::string lf_headTexts(const pugi::xml_document& document)
{
    std::string texts;
    for (const char* element : {"meta", "parameters"})
        for (pugi::xml_node child : document.child(element).children())
            for (pugi::xml_attribute attribute : child.attributes())
                texts += qel::format("{} {} {}={}\n", element, child.name(), attribute.name(), attribute.value());
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string bytes = input;
    ParkPositionTexts scanned;
    std::string rest;
    if (!lf_scanParkPositions(bytes, scanned, rest)) {
        fuzz::note("declined by the scan");
        return 0;
    }
    pugi::xml_document whole;
    const pugi::xml_parse_result result = whole.load_buffer(input.data(), input.size());
    FUZZ_CHECK_MSG(result, qel::format("taken by the scan, refused by pugixml: {}", result.description()));
    ParkPositionTexts walked;
    lf_collectParkPositions(whole, walked);
    FUZZ_CHECK_MSG(scanned.parkPositions.size() == walked.parkPositions.size(),
                   qel::format("{} parkpos scanned, {} walked", scanned.parkPositions.size(), walked.parkPositions.size()));
    FUZZ_CHECK_MSG(scanned.opts.size() == walked.opts.size(),
                   qel::format("{} opt scanned, {} walked", scanned.opts.size(), walked.opts.size()));
    for (size_t i = 0; i < scanned.parkPositions.size(); ++i)
        FUZZ_CHECK_MSG(lf_sameParkPos(scanned.parkPositions[i], walked.parkPositions[i]), qel::format("parkpos {}", i));
    for (size_t i = 0; i < scanned.opts.size(); ++i)
        FUZZ_CHECK_MSG(lf_sameOpt(scanned.opts[i], walked.opts[i]), qel::format("opt {}", i));

    pugi::xml_document restDocument;
    const pugi::xml_parse_result restResult = restDocument.load_buffer(rest.data(), rest.size());
    FUZZ_CHECK_MSG(restResult, qel::format("the rest does not load: {}", restResult.description()));
    FUZZ_CHECK(lf_headTexts(restDocument) == lf_headTexts(whole));
    fuzz::note(qel::format("taken: {} parkpos, {} opt", scanned.parkPositions.size(), scanned.opts.size()));
    return 0;
}
