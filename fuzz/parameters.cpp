// Fuzz target: parameters.xml in the data folder, read at start-up.
// Invariants: after the read every number lies inside its range; the file left behind (rewritten,
// or the defaults when the input did not load, the input kept as parameters.xml.bad) loads; and a
// second read of it gives every setting the value of the first read and leaves the file as it was.
#include <string>
#include <system_error>
#include <vector>

#include "core/folders.h"
#include "core/format.h"
#include "core/parametersXml.h"
#include "fuzzSupport.h"

namespace {

struct Snapshot {
    std::vector<bool> bools;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    bool operator==(const Snapshot&) const = default;
};

Snapshot lf_snapshot(const ParameterLists& lists)
{
    Snapshot s;
    for (BoolParameter* p : lists.bools) s.bools.push_back(p->current);
    for (CheckBoxParameter* p : lists.checkBoxes) s.bools.push_back(p->current);
    for (IntParameter* p : lists.ints) s.ints.push_back(p->current);
    for (IntEditParameter* p : lists.intEdits) s.ints.push_back(p->current);
    for (StringParameter* p : lists.strings) s.strings.push_back(p->get());
    for (TextParameter* p : lists.texts) s.strings.push_back(p->get());
    return s;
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
    FUZZ_CHECK_MSG(lf_snapshot(lists) == first, "a second read of the rewritten file changed a setting");
    FUZZ_CHECK_MSG(fuzz::readWhole(g_parametersPath) == written, "a second read rewrote the file differently");
    return 0;
}
