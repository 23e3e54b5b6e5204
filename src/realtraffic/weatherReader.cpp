/*
 * Turns each weather datagram into a QNH in hPa. The text is parsed as JSON, its "QNH" member
 * becomes a 64-bit integer, values too large for hPa are converted from hundredths of an inch of
 * mercury, and a result within range goes to the reader, to g_qnhHpa and to the display. A
 * datagram without the member or with a value out of range is logged and leaves the published QNH
 * as it was.
 */
#include "realtraffic/weatherReader.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "realtraffic/display.h"

std::atomic<int32_t> g_qnhHpa{1013};
WeatherReader g_weatherReader;

namespace {

constexpr int64_t g_standardQnh = 1013;
constexpr int64_t g_lowestQnh = 930;
constexpr int64_t g_highestQnh = 1080;
constexpr double g_hpaPerHundredthInHg = 0.33865307;

// The QNH a member gives; 1013 after a logged problem with its kind or its text.
// Values are kept in 64 bits until they are range-checked, so no narrowing is ever undefined.
void lf_qnhValue(const nlohmann::json& v, std::string_view text, int64_t& value, bool& inRange) {
    // Set before the kind is looked at: a string that fails to convert or a member of another kind
    // then counts as 1013, which passes the range check and is published.
    value = g_standardQnh;
    inRange = true;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<int32_t>::max())) inRange = false;
            else value = int64_t(u);
        } else {
            int64_t i = v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) inRange = false;
            value = i;
        }
    } else if (v.is_number_float()) {
        float f = static_cast<float>(v.get<double>());
        // The limit keeps lround within a 32-bit long, which is what Windows has.
        if (!std::isfinite(f) || std::fabs(f) > 2.0e9f) inRange = false;
        else value = std::lround(f);
    } else if (v.is_string()) {
        try {
            // The conversion's own texts reach the log: worded alike on every platform.
            value = gf_stoi(v.get<std::string>());
        } catch (const std::invalid_argument& e) {
            gf_logWarning(qel::format("QNH string invalid arg: {}", e.what()));
        } catch (const std::out_of_range& e) {
            gf_logWarning(qel::format("QNH string out of range: {}", e.what()));
        }
    } else {
        gf_log(qel::format("no QNH {}", text));
    }
}

}  // namespace

void lf_processWeather(WeatherReader& reader, std::string_view text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text.begin(), text.end());
        if (!j.is_object()) throw std::runtime_error("the weather datagram is not a JSON object");
        auto it = j.find("QNH");
        if (it == j.end() || it->is_null()) {
            gf_log(qel::format("no QNH {}", text));
            return;
        }
        int64_t value;
        bool inRange;
        lf_qnhValue(*it, text, value, inRange);
        // 2992 becomes 1013 here; 1081 becomes 366 and is then refused as too low.
        if (inRange && value > g_highestQnh) value = std::llround(double(value) * g_hpaPerHundredthInHg);
        if (!inRange || value < g_lowestQnh || value > g_highestQnh) {
            if (inRange) gf_log(qel::format("? Strange QNH {} found in {}", value, text));
            else gf_log(qel::format("? Strange QNH {} found in {}", it->dump(), text));
            return;
        }
        int32_t qnh = static_cast<int32_t>(value);
        // An unchanged value is not published again, except 1013: after a reset qnh already holds
        // 1013, and an equality test alone would keep a received 1013 from being shown.
        if (qnh != reader.qnh || qnh == g_standardQnh) {
            reader.qnh = qnh;
            g_qnhHpa.exchange(qnh);
            gf_showQnh(qnh);
        }
    } catch (const std::exception& e) {
        gf_log(qel::format("Exception {}, in {}", e.what(), text));
    }
}

void WeatherReader::processDatagram() {
    lf_processWeather(*this, datagram);
    // Counted after the processing, so whoever sees the new count also finds its result published.
    processedCount.fetch_add(1);
}

WeatherReader::~WeatherReader() { gf_stopReader(*this); }

void WeatherReader::onStopped() { gf_log("QNH Reader has stopped"); }
