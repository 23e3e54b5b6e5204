// Fuzz target: RealTraffic's answer to "Qs999=version" on the TCP link, as the link hands it on
// (cut at the first NUL, as each received chunk is).
// Invariants: the reading never raises; the edition shown is "RT prof edition: <v>" or
// "RT stnd edition: <v>" and agrees with g_rtProfessional; a JSON object with an integer "level"
// is professional exactly when the level is 2; a reply that is no JSON object is the standard
// edition with the version "?".
#include <nlohmann/json.hpp>
#include <string>

#include "core/mainWindow.h"
#include "core/status.h"
#include "fuzzSupport.h"
#include "realtraffic/realTrafficLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    std::string reply(reinterpret_cast<const char*>(data), size);
    reply.resize(reply.find('\0') == std::string::npos ? reply.size() : reply.find('\0'));

    g_rtProfessional = !g_rtProfessional.load();  // a stale value must not survive
    try {
        lf_readVersionReply(reply);
    } catch (...) {
        FUZZ_CHECK_MSG(false, "lf_readVersionReply raised");
    }
    const std::string edition = gf_displayText(MainWindow::rtEditionText);
    const bool professional = g_rtProfessional.load();
    const std::string head = professional ? "RT prof edition: " : "RT stnd edition: ";
    fuzz::note(edition);
    FUZZ_CHECK_MSG(edition.starts_with(head), edition);

    if (reply.empty()) return 0;
    const nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        FUZZ_CHECK_MSG(!professional && edition == "RT stnd edition: ?", edition);
        return 0;
    }
    const auto level = j.find("level");
    const auto version = j.find("version");
    const bool versionReadable = version == j.end() || version->is_null() || version->is_string();
    if (level != j.end() && level->is_number_integer() && versionReadable) {
        const bool two = level->is_number_unsigned() ? level->get<uint64_t>() == 2 : level->get<int64_t>() == 2;
        FUZZ_CHECK_MSG(professional == two, edition);
        if (version != j.end() && version->is_string())
            FUZZ_CHECK_MSG(edition == head + version->get<std::string>(), edition);
    }
    return 0;
}
