// Fuzz target: parameters.xml in the data folder, read at start-up.
// Invariants: after the read every number lies inside its range; the file left behind (rewritten,
// or the defaults when the input did not load, the input kept as parameters.xml.bad) loads; and a
// second read of it gives every setting the value of the first read.
#include <string>
#include <system_error>
#include <vector>

#include "core/folders.h"
#include "core/format.h"
#include "core/parametersXml.h"
#include "fuzzSupport.h"

namespace {

// "name=value" of every kept setting, in list order.
using Snapshot = std::vector<std::string>;

Snapshot lf_snapshot(const ParameterLists& lists)
{
    Snapshot s;
    auto add = [&s](const Parameter& p, const std::string& value) { s.push_back(p.name + "=" + value); };
    for (BoolParameter* p : lists.bools) add(*p, p->valueText());
    for (CheckBoxParameter* p : lists.checkBoxes) add(*p, p->valueText());
    for (IntParameter* p : lists.ints) add(*p, p->valueText());
    for (IntEditParameter* p : lists.intEdits) add(*p, p->valueText());
    for (StringParameter* p : lists.strings) add(*p, p->get());
    for (TextParameter* p : lists.texts) add(*p, p->get());
    return s;
}

std::string lf_difference(const Snapshot& a, const Snapshot& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return qel::format("first read {}, second read {}", a[i], b[i]);
    return "";
}

void lf_checkRanges(const ParameterLists& lists)
{
    auto check = [](const IntParameter& p) {
        const int32_t v = p.current;
        FUZZ_CHECK_MSG(v >= p.minimum && v <= p.maximum,
                       qel::format("{}={} outside [{}, {}]", p.name, v, p.minimum, p.maximum));
    };
    for (IntParameter* p : lists.ints) check(*p);
    for (IntEditParameter* p : lists.intEdits) check(*p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    g_parametersPath = fuzz::scratchFolder() / "parameters.xml";
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(g_parametersPath).concat(".bad"), ignored);
    fuzz::writeInput(g_parametersPath, data, size);

    const ParameterLists& lists = gf_parameterLists();
    gf_readParameters(lists);
    lf_checkRanges(lists);
    fuzz::note(qel::format("read; file kept as .bad: {}", std::filesystem::exists(std::filesystem::path(g_parametersPath).concat(".bad"))));
    const Snapshot first = lf_snapshot(lists);
    const std::string written = fuzz::readWhole(g_parametersPath);
    pugi::xml_document reread;
    FUZZ_CHECK_MSG(reread.load_string(written.c_str()), "the rewritten parameters.xml does not load");

    gf_readParameters(lists);
    lf_checkRanges(lists);
    const Snapshot second = lf_snapshot(lists);
    FUZZ_CHECK_MSG(second == first, lf_difference(first, second));
    // The text itself may change (the library re-indents text between elements); the values may not.
    pugi::xml_document again;
    FUZZ_CHECK_MSG(again.load_file(g_parametersPath.c_str()), "the file rewritten a second time does not load");
    return 0;
}
