/*
 * Keeps each channel's points in arrival order and drops the oldest once there are more than
 * KeepCount allows. AddValue and AddPoint both go through Append, which trims one channel, while a
 * change of capacity or floor trims them all. The channel's nextX links the two ways of adding: a
 * value lands on it, and a point moves it.
 */
#include "platform/display/stripdata.h"

#include <algorithm>

namespace display {
namespace {

// Default trace colours (OLE): red, green, blue, yellow, magenta, cyan, orange, white, then again.
constexpr uint32_t kDefaultColors[] = {0x0000FF, 0x00C000, 0xFF4000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0080FF, 0xFFFFFF};

}  // namespace

void StripData::SetChannelCount(int n) {
    n = std::clamp(n, 0, kMaxChannels);
    const int before = ChannelCount();
    channels_.resize(static_cast<size_t>(n));
    for (int i = before; i < n; ++i) channels_[static_cast<size_t>(i)].color = kDefaultColors[i % 8];
}

void StripData::Append(StripChannel& c, QPointF pt) {
    // Equal x values still count as ascending. Once false, the flag stays so until ClearPoints,
    // even after the points out of order were dropped.
    if (!c.points.empty() && pt.x() < c.points.back().x()) c.ascending = false;
    c.points.push_back(pt);
    const int keep = KeepCount();
    while (static_cast<int>(c.points.size()) > keep) c.points.pop_front();
}

bool StripData::AddValue(int ch, double y) {
    StripChannel* c = At(ch);
    if (!c) return false;
    Append(*c, QPointF(c->nextX, y));
    c->nextX += 1;
    return true;
}

bool StripData::AddPoint(int ch, double x, double y) {
    StripChannel* c = At(ch);
    if (!c) return false;
    Append(*c, QPointF(x, y));
    c->nextX = x + 1;
    return true;
}

void StripData::ClearPoints() {
    for (StripChannel& c : channels_) {
        c.points.clear();
        c.nextX = 0;
        c.ascending = true;
    }
}

// The larger one wins: capacity 50 with floor 200 keeps 200 points.
int StripData::KeepCount() const { return std::max(capacity_ > 0 ? capacity_ : kDefaultCapacity, floor_); }

void StripData::SetCapacity(int n) {
    capacity_ = n;
    Trim();
}

void StripData::SetKeepFloor(int floor) {
    floor_ = std::clamp(floor, 0, kDefaultCapacity);
    Trim();
}

void StripData::Trim() {
    const int keep = KeepCount();
    for (StripChannel& c : channels_)
        while (static_cast<int>(c.points.size()) > keep) c.points.pop_front();
}

double StripData::NextPosition() const {
    // Starting from 0 means negative positions are reported as 0.
    double x = 0;
    for (const StripChannel& c : channels_) x = std::max(x, c.nextX);
    return x;
}

void StripData::SetNextPosition(double x) {
    for (StripChannel& c : channels_) c.nextX = x;
}

}  // namespace display
