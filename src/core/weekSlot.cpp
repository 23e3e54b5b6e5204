#include "core/weekSlot.h"

#include <array>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "core/timeText.h"

std::atomic<WeekSlot> g_weekSlot{0};

namespace {

constexpr uint32_t halfHoursPerDay = 48;
constexpr uint32_t monday = 1;
constexpr uint32_t sunday = 7;

// The asctime text "Tue Dec 15 09:08:24 2026": hour at 11, minute at 14.
uint32_t lf_halfHourOfText(const std::string& text)
{
    const int hour = std::stoi(text.substr(11, 2));
    const int minute = std::stoi(text.substr(14, 2));
    return static_cast<uint32_t>((hour * 2 + (minute >= 30 ? 1 : 0)) % halfHoursPerDay);
}

}  // namespace

WeekSlot gf_weekSlotAt(std::time_t utcSeconds)
{
    // Day and half-hour from one reading of the clock.
    const std::string text = gf_utcTimeText(static_cast<int64_t>(utcSeconds));
    return gf_makeWeekSlot(lf_decodeDay(text.substr(0, 3)), lf_halfHourOfText(text));
}

uint32_t gf_halfHourSlotAt(std::time_t utcSeconds)
{
    return lf_halfHourOfText(gf_utcTimeText(static_cast<int64_t>(utcSeconds)));
}

WeekSlot gf_dayAndSlot()
{
    return gf_weekSlotAt(static_cast<std::time_t>(gf_programNowSeconds()));
}

uint32_t gf_halfHourSlot()
{
    return gf_halfHourSlotAt(static_cast<std::time_t>(gf_programNowSeconds()));
}

uint32_t lf_decodeDay(std::string_view dayText)
{
    static constexpr std::array<std::string_view, 7> days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (uint32_t i = 0; i < days.size(); ++i) {
        if (days[i] == dayText)
            return i + 1;
    }
    gf_log(qel::format("lf_decodeDay ?  {}", dayText));
    return 0;
}

const std::string& gf_dayName(uint32_t day)
{
    static const std::array<std::string, 8> names{"wrong day", "Monday", "Tuesday", "Wednesday",
                                                  "Thursday",  "Friday", "Saturday", "Sunday"};
    return day >= monday && day <= sunday ? names[day] : names[0];
}

uint32_t gf_slotDistance(WeekSlot a, WeekSlot b)
{
    const uint32_t dayA = gf_slotDay(a), dayB = gf_slotDay(b);
    const int64_t halfA = gf_slotHalfHour(a), halfB = gf_slotHalfHour(b);
    // Sunday to Monday counts forward over the end of the week.
    if (dayA == monday && dayB == sunday)
        return static_cast<uint32_t>(halfHoursPerDay + halfA - halfB);
    if (dayA == sunday && dayB == monday)
        return static_cast<uint32_t>(halfHoursPerDay + halfB - halfA);
    const bool aIsLater = dayA > dayB || (dayA == dayB && halfA >= halfB);
    const int64_t later = aIsLater ? int64_t(dayA) * halfHoursPerDay + halfA : int64_t(dayB) * halfHoursPerDay + halfB;
    const int64_t earlier = aIsLater ? int64_t(dayB) * halfHoursPerDay + halfB : int64_t(dayA) * halfHoursPerDay + halfA;
    return static_cast<uint32_t>(later - earlier);
}

std::string gf_weekSlotText(WeekSlot slot)
{
    return qel::format("day={} hh={}", gf_slotDay(slot), gf_slotHalfHour(slot));
}

namespace {

// The half-hours of a text of plain half-hour numbers (every file the program writes), in one pass:
// false for anything else (an empty item, a sign, a blank, a number above 47), which the general
// reading below takes with its warnings.
bool lf_plainHours(std::string_view text, HalfHourSet& set)
{
    uint64_t bits = 0;
    uint32_t value = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ',') {
            if (digits == 0)
                return false;
            bits |= uint64_t{1} << value;
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 2) {
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 47)
                return false;
            ++digits;
        } else {
            return false;
        }
    }
    if (digits > 0)
        bits |= uint64_t{1} << value;
    set = HalfHourSet(bits);
    return true;
}

}  // namespace

HalfHourSet lf_hours2bitset(std::string_view text)
{
    HalfHourSet set;
    if (lf_plainHours(text, set))
        return set;
    // Items as a stream's getline at ',' gives them: an empty item between two commas is one, the text
    // after the last comma only when not empty.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        try {
            // Plain digits, the items of every file the program writes, without the standard conversion;
            // anything else (blanks, signs, letters, huge numbers) takes it, with its error texts.
            int halfHour = 0;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), halfHour);
            if (item.empty() || item.size() > 9 || error != std::errc() || end != item.data() + item.size())
                halfHour = gf_stoi(std::string(item));
            // A negative number is no position either.
            gf_setBit(set, halfHour < 0 ? set.size() : static_cast<size_t>(halfHour));
        } catch (const std::exception& error) {
            // "invalid stoi argument", "stoi argument out of range", "invalid bitset position".
            gf_logWarning(qel::format("exception {} in lf_hours2bitset", error.what()));
            break;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return set;
}

std::string gf_bitset2hours(const HalfHourSet& set)
{
    std::string text;
    for (size_t i = 0; i < set.size(); ++i) {
        if (!set.test(i))
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(i);
    }
    return text;
}
