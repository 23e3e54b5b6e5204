// Fuzz target: one RealTraffic weather datagram, through the reader's own intake step.
// Invariants: the published QNH (g_qnhHpa and the reader's) is always inside the accepted
// 930..1080 hPa (or the 1013 of the start); what the reader keeps is what it published; and a
// JSON object whose "QNH" is a plain integer is taken exactly: in range as hPa, above 1080 as
// hundredths of an inch of mercury, anything else leaves the last value alone.
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/format.h"
#include "fuzzSupport.h"
#include "realtraffic/weatherReader.h"

namespace {

constexpr int32_t g_lowest = 930;
constexpr int32_t g_highest = 1080;

// What an integer QNH must give; nothing when this model has no opinion (not an integer member).
std::optional<int64_t> lf_expectedFromInteger(std::string_view text)
{
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto it = j.find("QNH");
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT32_MAX)) return -1;
    const int64_t v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return -1;
    if (v > g_highest) return std::llround(double(v) * 0.33865307);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::scratchFolder(), true);
    (void)ready;
    WeatherReader& reader = g_weatherReader;
    if (size == 0 || size >= reader.buffer.size()) return 0;
    // A known start, so a change can be told from none.
    reader.qnh = 0;
    g_qnhHpa = 1013;
    std::memcpy(reader.buffer.data(), data, size);
    lf_takeDatagram(reader, static_cast<int64_t>(size), true);

    const int32_t published = g_qnhHpa.load();
    const int32_t kept = reader.qnh.load();
    fuzz::note(qel::format("qnh {} published {}", kept, published));
    FUZZ_CHECK_MSG(published >= g_lowest && published <= g_highest, qel::format("g_qnhHpa {}", published));
    FUZZ_CHECK_MSG(kept == 0 || kept == published, qel::format("reader {} published {}", kept, published));

    if (const auto expected = lf_expectedFromInteger(reader.datagram)) {
        if (*expected >= g_lowest && *expected <= g_highest)
            FUZZ_CHECK_MSG(kept == *expected, qel::format("QNH {} expected, reader has {}", *expected, kept));
        else
            FUZZ_CHECK_MSG(kept == 0, qel::format("QNH {} out of range, reader has {}", *expected, kept));
    }
    return 0;
}
