// The merge of a learned airport file over the archived stands: the airport's parking
// settings, stands made by hand, changed radii and cargo marks, and the learned options.
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <unordered_map>

#include "airportdata/apfReader.h"
#include "core/files.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/meta.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFileStrings.h"
#include "core/xml.h"

namespace fs = std::filesystem;

namespace {

void lf_applyBool(const pugi::xml_document& document, BoolParameter& setting)
{
    if (const auto value = lf_readBoolParameter(document, setting.name)) {
        setting.current = *value;
        gf_showInControl(setting);
        gf_logIndented(qel::format("{:24}: {}", setting.name, *value ? "true" : "false"));
    }
}

// A learned file that cannot be used is kept beside it under its "0" name (an older copy is
// replaced), so that the next save of the learned file loses nothing the user may want back.
void lf_keepBrokenCopy(const fs::path& learnedPath)
{
    std::ifstream in(learnedPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        throw std::runtime_error(qel::format("could not read {}", learnedPath.string()));
    const fs::path copy = lf_brokenLearnedCopyPath(learnedPath);
    if (!gf_rewriteFile(copy, [&](std::ostream& out) { out << bytes; }))
        throw std::runtime_error(qel::format("could not copy {} to {}", learnedPath.string(), copy.string()));
}

void lf_applySettings(const pugi::xml_document& document)
{
    lf_applyBool(document, LEARN_SOFT);

    if (const auto maxLive = lf_readIntParameter(document, MAX_LIVE.name)) {
        MAX_LIVE.current = MAX_LIVE.clamp(*maxLive);
        gf_logIndented(qel::format("{:24}: {}", MAX_LIVE.name, MAX_LIVE.current.load()));
    } else {
        MAX_LIVE.current = -1;
    }
    gf_showInControl(MAX_LIVE);

    if (const auto range = lf_readIntParameter(document, LATERAL_RANGE.name)) {
        const int32_t radius = LATERAL_RANGE.clamp(*range);
        gf_setTrafficRadius(radius);
        gf_showInControl(LATERAL_RANGE);
        gf_enableControl(LATERAL_RANGE, true);
        gf_logIndented(qel::format("{:24}: {}", LATERAL_RANGE.name, radius));
    }

    if (const auto autoRange = lf_readBoolParameter(document, AUTO_RANGE.name)) {
        AUTO_RANGE.current = *autoRange;
        gf_showInControl(AUTO_RANGE);
        gf_logIndented(qel::format("{:24}: {}", AUTO_RANGE.name, *autoRange ? "true" : "false"));
        const ApfControlHooks& hooks = gf_apfControlHooks();
        gf_enableControl(LATERAL_RANGE, false);
        if (*autoRange) {
            if (hooks.setManualLateralRange)
                hooks.setManualLateralRange(LATERAL_RANGE.current);
            if (hooks.autoRange)
                hooks.autoRange();
        } else {
            gf_enableControl(LATERAL_RANGE, true);
            gf_setTrafficRadius(hooks.manualLateralRange ? hooks.manualLateralRange() : LATERAL_RANGE.current.load());
            gf_clearStatus();
        }
        gf_showInControl(LATERAL_RANGE);
        g_autoRangeTen = AUTO_RANGE.current && g_trafficRadiusNm == 10.0;
    }

    lf_applyBool(document, PARK_FAKE);
    lf_applyBool(document, WEEK);
    lf_applyBool(document, PARK_SOFT);

    if (const auto percentage = lf_readIntParameter(document, parking_percentage.name)) {
        parking_percentage.current = *percentage;
        gf_logIndented(qel::format("{:24}: {}", parking_percentage.name, *percentage));
    } else {
        parking_percentage.current = 30;
    }
    gf_showInControl(parking_percentage);

    lf_applyBool(document, INITIAL_LOAD_ONLY);

    if (const auto maxFit = lf_readIntParameter(document, MAX_FIT.name))
        lf_setMaxFit(*maxFit);
    else if (const auto maxFitWeek = lf_readIntParameter(document, "MAX_FIT_WEEK"))
        lf_setMaxFit(*maxFitWeek);
}

void lf_mergeManualStand(const ParkPositionTexts& texts, const ParkPosTexts& parkPos, const fs::path& learnedPath)
{
    const std::string id(parkPos.id);
    bool exists = false;
    {
        std::lock_guard lock(g_standsMutex);
        exists = gf_findStandById(g_stands, id) != nullptr;
    }
    if (exists) {
        gf_logWarning(qel::format("manually created standid {} already exists in {}", id, learnedPath.string()));
        return;
    }
    const double latitude = lf_textAsDouble(parkPos.latitude);
    const double longitude = lf_textAsDouble(parkPos.longitude);
    const double radius = lf_textAsDouble(parkPos.radius);
    if (!gf_positionIsSet(latitude, longitude) || radius == 0) {
        gf_logWarning(qel::format("manually created standid {} misses correct attributes in {}", id, learnedPath.string()));
        return;
    }
    lf_addManualStand(id, lf_readOpts(texts, parkPos, false, true),
                      {latitude, longitude, lf_textAsDouble(parkPos.heading) * g_degreesToRadians}, radius,
                      gf_textAsBool(parkPos.cargo.data()), gf_textAsBool(parkPos.ramp.data()),
                      gf_textAsBool(parkPos.heli.data()));
}

}  // namespace

fs::path lf_brokenLearnedCopyPath(const fs::path& learnedPath)
{
    fs::path copy = learnedPath;
    copy.replace_filename(learnedPath.stem().string() + "0" + learnedPath.extension().string());
    return copy;
}

bool lf_sameStandOption(const StandOption& existing, const StandOption& learned)
{
    // The cheap tests first; the result is the same conjunction.
    return (existing.halfHours & learned.halfHours).any() && existing.day == learned.day &&
           existing.soft == learned.soft && existing.registration == learned.registration &&
           existing.airline == learned.airline && existing.type == learned.type;
}

namespace {

// Per kind and day, the union of the half-hours of a stand's options: a learned option that
// shares no half-hour with it shares none with any option of its kind and day, so it cannot be
// known and the options need not be walked. Days outside 1..7 share the first entry.
class KnownHalfHours {
public:
    explicit KnownHalfHours(const std::vector<StandOption>& options)
    {
        for (const StandOption& option : options)
            add(option);
    }
    void add(const StandOption& option) { entry(option) |= option.halfHours; }
    bool mayBeKnown(const StandOption& option) const { return (entry(option) & option.halfHours).any(); }

private:
    static std::size_t lf_index(const StandOption& option)
    {
        const std::size_t day = option.day >= 1 && option.day <= 7 ? static_cast<std::size_t>(option.day) : 0;
        return (option.soft ? 8 : 0) + day;
    }
    HalfHourSet& entry(const StandOption& option) { return m_sets[lf_index(option)]; }
    const HalfHourSet& entry(const StandOption& option) const { return m_sets[lf_index(option)]; }

    std::array<HalfHourSet, 16> m_sets{};
};

// The half-hours, day and kind of an option: two options are the same stand option only when these
// share a half-hour and are equal.
struct OptionKey {
    uint64_t halfHours;
    int32_t day;
    bool soft;

    static OptionKey of(const StandOption& option) { return {option.halfHours.to_ullong(), option.day, option.soft}; }
    bool mayEqual(const OptionKey& other) const
    {
        return (halfHours & other.halfHours) != 0 && day == other.day && soft == other.soft;
    }
};

}  // namespace

bool lf_applyLearnedStand(const ParkPositionTexts& texts, const ParkPosTexts& parkPos, Stand& stand)
{
    if (stand.id != parkPos.id)
        return false;
    if (gf_textAsBool(parkPos.radiusChange.data())) {
        stand.radius = lf_textAsDouble(parkPos.radius) / g_nmToMetres;
        stand.radiusChange = true;
    }
    if (gf_textAsBool(parkPos.cargoChange.data())) {
        stand.cargo = gf_textAsBool(parkPos.cargo.data());
        stand.cargoChange = true;
    }
    int32_t next = stand.options.empty() ? 1 : stand.options.back().ordinal + 1;
    stand.options.reserve(stand.options.size() + parkPos.optCount);
    KnownHalfHours known(stand.options);
    // The cheap part of lf_sameStandOption side by side, so that the walk over the options before a
    // learned one touches a few bytes each and compares strings only where those agree.
    std::vector<OptionKey> keys;
    keys.reserve(stand.options.size() + parkPos.optCount);
    for (const StandOption& option : stand.options)
        keys.push_back(OptionKey::of(option));
    // Each learned option is read in place at the end (the room is reserved) and taken back when a
    // stand option before it already knows it.
    for (std::size_t o = parkPos.firstOpt; o < parkPos.firstOpt + parkPos.optCount; ++o) {
        StandOption& option = stand.options.emplace_back();
        lf_buildOption(texts.opts[o], option, next, false, true);
        const OptionKey key = OptionKey::of(option);
        bool knownBefore = false;
        if (known.mayBeKnown(option))
            for (std::size_t i = 0; i < keys.size() && !knownBefore; ++i)
                knownBefore = keys[i].mayEqual(key) && lf_sameStandOption(stand.options[i], option);
        if (knownBefore) {
            stand.options.pop_back();
            continue;
        }
        known.add(option);
        keys.push_back(key);
        ++next;
    }
    stand.optionsChanged();
    return true;
}

void lf_setMaxFit(int32_t value)
{
    MAX_FIT.current = MAX_FIT.clamp(value);
    const float hours = static_cast<float>(MAX_FIT.current) * 0.5f + 0.5f;
    MAX_FIT_FL.current = hours;
    gf_showInControl(MAX_FIT_FL);
    gf_logIndented(qel::format("{:24}: {} (max number of half hours, is {} hrs decimal)", "MAX_FIT",
                               MAX_FIT.current.load(), gf_floatText(hours)));
}

void lf_addManualStand(const std::string& id, std::vector<StandOption> options, const StandPosition& position,
                       double radiusMetres, bool cargo, bool ramp, bool heli)
{
    Stand stand(id, std::move(options), position, radiusMetres, cargo, ramp, heli);
    stand.manual = true;
    std::lock_guard lock(g_standsMutex);
    g_stands.push_back(std::move(stand));
}

void lf_readLearned(const fs::path& learnedPath, ApfInfo& info, std::atomic<bool>& handmade)
{
    try {
        LoadedApf loaded;
        const pugi::xml_document& document = loaded.document;
        const ParkPositionTexts& texts = loaded.texts;
        if (const pugi::xml_parse_result result = lf_loadApf(learnedPath, loaded); !result) {
            lf_keepBrokenCopy(learnedPath);
            gf_log(qel::format("{} found, but could not be loaded, saved as *.0.xml: {}", learnedPath.string(),
                               result.description()));
            return;
        }
        gf_log(qel::format("Read from learned airport file: \"{}\"", learnedPath.string()));
        if (!gf_checkMetaInfo(document))
            return;

        const std::string learnedName = lf_readStringParameter(document, "airport_name").value_or("");
        if (learnedName != info.name)
            gf_setStatus(qel::format("Warning: learned file airport name: \"{}\" differs from archived file airport "
                                     "name: \"{}\"", learnedName, info.name), true);

        lf_applySettings(document);

        if (const auto handmadeValue = lf_readBoolParameter(document, "handmade")) {
            // A handmade file replaces the archived stands, but only once all of it has been read:
            // a file that fails half way keeps the archived stands and is kept under its "0" name.
            std::vector<Stand> stands;
            try {
                lf_readParkPositions(texts, stands);
            } catch (const std::exception& e) {
                handmade = false;
                lf_keepBrokenCopy(learnedPath);
                gf_log(qel::format("{} found, but could not be loaded, saved as *.0.xml: {}", learnedPath.string(),
                                   e.what()));
                return;
            }
            handmade = true;
            {
                std::lock_guard lock(g_standsMutex);
                g_stands = std::move(stands);
            }
            gf_logIndented(qel::format("{:24}: {}", "handmade", *handmadeValue ? "true" : "false"));
            return;
        }
        handmade = false;

        // The first stand of each id, found without walking the stands for every learned one.
        std::unordered_map<std::string, std::size_t> standIndex;
        standIndex.reserve(g_stands.size());
        for (std::size_t i = 0; i < g_stands.size(); ++i)
            standIndex.emplace(g_stands[i].id, i);
        for (const ParkPosTexts& parkPos : texts.parkPositions) {
            const std::string id(parkPos.id);
            if (gf_textAsBool(parkPos.manual.data())) {
                const std::size_t before = g_stands.size();
                lf_mergeManualStand(texts, parkPos, learnedPath);
                if (g_stands.size() > before)
                    standIndex.emplace(id, before);
                continue;
            }
            const auto found = standIndex.find(id);
            if (found == standIndex.end() || !lf_applyLearnedStand(texts, parkPos, g_stands[found->second]))
                gf_log(qel::format("learned stand {} in {} not found?", id, learnedPath.string()));
        }
    } catch (const std::exception& e) {
        gf_log(qel::format("exception in lf_readLearned: {}", e.what()));
    }
}
