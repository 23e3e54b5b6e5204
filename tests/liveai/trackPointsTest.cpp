// The track's view of its front point, which the AI step reads instead of the deque: after any change
// of the points it tells what the front point itself says.
#include <gtest/gtest.h>

#include <functional>

#include "liveai/trackPoints.h"
#include "liveai/trackTestSupport.h"

namespace {

struct ViewRow {
    const char* name;
    std::function<void(TrackPoints&)> change;
};

// Neighbouring points differ in due step, stationary flag and speed, so a view left over from the
// old front shows up: after pop_front, 100 turns to 200 and 300 kt to 0.
TrackPoints threePoints() {
    TrackPoint stationary = gf_trackPoint(47.01, 8.0, 0, 0, 200);
    stationary.stationary = true;
    return {gf_trackPoint(47.0, 8.0, 12000, 300, 100), stationary, gf_trackPoint(47.02, 8.0, 0, 15, 300)};
}

// Several rows write through a reference or iterator after the track has handed it out, so the
// view must pick up changes made later than that call.
TEST(TrackPointsTest, FrontViewFollowsEveryChangeOfTheFront) {
    const TrackPoint ahead = gf_trackPoint(46.9, 8.0, 0, 12, 50);
    const ViewRow rows[] = {
        {"front reached", [](TrackPoints& t) { t.pop_front(); }},
        {"front retimed", [](TrackPoints& t) { t.front().dueTick = 140; }},
        {"front through index", [](TrackPoints& t) { t[0].stationary = true; }},
        {"front through iterator", [](TrackPoints& t) { t.begin()->airborne = false; }},
        {"point put before", [&](TrackPoints& t) { t.push_front(ahead); }},
        {"front erased", [](TrackPoints& t) { t.erase(t.begin()); }},
        {"cut to a copy of the last", [](TrackPoints& t) { t.assign(1, t.back()); }},
        {"emptied", [](TrackPoints& t) { t.clear(); }},
        {"shrunk to nothing", [](TrackPoints& t) { t.resize(0); }},
        {"refilled from empty", [&](TrackPoints& t) {
             // The view is taken once while empty, so push_back must replace an empty view with
             // one for the new front, due at 50.
             t.clear();
             (void)t.frontView();
             t.push_back(ahead);
         }},
    };
    for (const ViewRow& row : rows) {
        SCOPED_TRACE(row.name);
        TrackPoints track = threePoints();
        ASSERT_EQ(track.frontView().dueTick, 100);  // the view is taken before the change
        row.change(track);
        const TrackPoints::FrontView& view = track.frontView();
        // Reading through a const reference keeps the checks off the non-const front(), which the
        // rows use for changes.
        const TrackPoints& points = track;
        ASSERT_EQ(view.empty, points.empty());
        // An empty track has no front point to compare with, so only the empty flag counts.
        if (points.empty()) continue;
        EXPECT_EQ(view.dueTick, points.front().dueTick);
        EXPECT_EQ(view.stationary, points.front().stationary);
        EXPECT_EQ(view.airborne, points.front().airborne);
        EXPECT_EQ(view.moving, points.front().gs > 0.0);
    }
}

}  // namespace
