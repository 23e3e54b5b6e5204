#pragma once
// The track of a live aircraft: the reported points still to be flown, the front one the current
// target, in a deque with the part of a deque's interface that the live traffic uses.
//
// The AI step asks every aircraft, every 10 ms, whether its front point is due and whether it is
// stationary. Read from the deque, that is a cache miss on a deque node per aircraft per step, since
// the program's steps find cold caches. So the track keeps what the step asks (`FrontView`) beside
// the deque, inside the aircraft's record. Every non-const member may change a point, so each one
// forgets the view; `frontView` takes it again from the deque only when it was forgotten.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>

#include "core/flightRecord.h"

class TrackPoints {
public:
    using Points = std::deque<TrackPoint>;
    using value_type = TrackPoint;
    using size_type = Points::size_type;
    using iterator = Points::iterator;
    using const_iterator = Points::const_iterator;

    // What the AI step reads of the front point.
    struct FrontView {
        int32_t dueTick = 0;
        bool stationary = false;
        bool airborne = false;
        bool moving = false;  // ground speed above 0
        bool empty = true;
    };

    TrackPoints() = default;
    TrackPoints(std::initializer_list<TrackPoint> points) : m_points(points) {}
    TrackPoints(const Points& points) : m_points(points) {}  // NOLINT: a deque of points is a track

    bool empty() const { return m_points.empty(); }
    size_type size() const { return m_points.size(); }
    const TrackPoint& front() const { return m_points.front(); }
    const TrackPoint& back() const { return m_points.back(); }
    const TrackPoint& operator[](size_type i) const { return m_points[i]; }
    const_iterator begin() const { return m_points.begin(); }
    const_iterator end() const { return m_points.end(); }

    // The front point's view, from the deque only when a change may have made it stale.
    const FrontView& frontView()
    {
        if (!m_viewValid) {
            m_view = FrontView{};
            if (!m_points.empty()) {
                const TrackPoint& front = m_points.front();
                m_view = {front.dueTick, front.stationary, front.airborne, front.gs > 0.0, false};
            }
            m_viewValid = true;
        }
        return m_view;
    }

    // Access that may change points: each forgets the view.
    TrackPoint& front() { return changed().front(); }
    TrackPoint& back() { return changed().back(); }
    TrackPoint& operator[](size_type i) { return changed()[i]; }
    iterator begin() { return changed().begin(); }
    iterator end() { return changed().end(); }
    void push_back(const TrackPoint& point) { changed().push_back(point); }
    void push_front(const TrackPoint& point) { changed().push_front(point); }
    void pop_front() { changed().pop_front(); }
    void pop_back() { changed().pop_back(); }
    void clear() { changed().clear(); }
    void resize(size_type count) { changed().resize(count); }
    void assign(size_type count, const TrackPoint& point) { changed().assign(count, point); }
    void assign(std::initializer_list<TrackPoint> points) { changed().assign(points); }
    template <class It>
    void assign(It first, It last)
    {
        changed().assign(first, last);
    }
    iterator insert(const_iterator at, const TrackPoint& point) { return changed().insert(at, point); }
    iterator erase(const_iterator at) { return changed().erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return changed().erase(first, last); }

private:
    Points& changed()
    {
        m_viewValid = false;
        return m_points;
    }

    // The view first: it shares a cache line with the fields the step reads before it.
    FrontView m_view{};
    bool m_viewValid = false;
    Points m_points;
};
