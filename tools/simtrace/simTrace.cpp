/*
 * Folds a line-by-line trace into counts per tail number and renders them as a fixed-width table.
 * Only creation entries carry the tail number, so later moves and removals are matched to it
 * through the object id, which makes the order of lines matter.
 */
#include "simTrace.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>
#include <unordered_map>

namespace simtrace {

Summary summarize(std::istream& trace)
{
    Summary summary;
    std::unordered_map<uint64_t, std::string> tailOf;  // object id -> tail number
    std::set<uint64_t> alive;
    std::string line;
    while (std::getline(trace, line)) {
        if (line.empty()) continue;
        ++summary.entries;
        // With exceptions off, malformed JSON yields a discarded value, so a truncated line is
        // counted as skipped and reading goes on.
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_discarded() || !entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string()) {
            ++summary.skipped;
            continue;
        }
        const std::string kind = entry["kind"];
        const uint64_t object = entry.value("object", uint64_t{0});
        if (kind == "created") {
            // "title | tail number"
            const std::string text = entry.value("text", std::string());
            // Searching from the right keeps a title that itself contains the separator intact: "A
            // | B | PH-BXA" gives "PH-BXA". Without a separator the whole text is the tail.
            const auto bar = text.rfind(" | ");
            const std::string tail = bar == std::string::npos ? text : text.substr(bar + 3);
            tailOf[object] = tail;
            alive.insert(object);
            ++summary.tails[tail].created;
        } else if (kind == "moved") {
            if (auto found = tailOf.find(object); found != tailOf.end()) ++summary.tails[found->second].moves;
        } else if (kind == "removed") {
            // The id stays in tailOf after removal, so a repeated removal is counted again while
            // alive is unaffected.
            if (auto found = tailOf.find(object); found != tailOf.end()) {
                ++summary.tails[found->second].removed;
                alive.erase(object);
            }
        }
    }
    summary.objectsLeft = static_cast<int64_t>(alive.size());
    return summary;
}

std::string summaryText(const Summary& summary)
{
    std::string text = fmt::format("{:<14}{:>9}{:>8}{:>9}\n", "tail number", "created", "moves", "removed");
    for (const auto& [tail, counts] : summary.tails)
        text += fmt::format("{:<14}{:>9}{:>8}{:>9}\n", tail, counts.created, counts.moves, counts.removed);
    if (summary.tails.empty()) text += "(no AI object was created)\n";
    text += fmt::format("objects left: {}\n", summary.objectsLeft);
    if (summary.skipped > 0) text += fmt::format("({} lines of the trace were not read)\n", summary.skipped);
    return text;
}

}  // namespace simtrace
