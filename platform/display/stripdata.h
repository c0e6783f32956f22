#pragma once
// The strip chart's traces: up to 20 channels, each with its look, its scale and its points (x, y)
// in the order they were added. Values added without an x go to the channel's next position.
// Channel numbers outside the channels that exist are refused: reads give defaults, writes do
// nothing.
#include <QPointF>
#include <cstdint>
#include <deque>
#include <vector>

namespace display {

struct StripChannel {
    uint32_t color = 0x0000FF;
    int lineStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int lineWidth = 1;
    double low = 0;  // value at the bottom of the channel's scale
    double high = 100;  // value at the top
    std::deque<QPointF> points;
    double nextX = 0;  // where the next value without an x goes
    bool ascending = true;  // points were added with rising x
};

class StripData {
public:
    static constexpr int kMaxChannels = 20;
    static constexpr int kDefaultCapacity = 100000;

    int ChannelCount() const { return static_cast<int>(channels_.size()); }
    // Keeps channels that stay; new ones get the default look. Clamped to 0..kMaxChannels.
    void SetChannelCount(int n);
    bool Has(int ch) const { return ch >= 0 && ch < ChannelCount(); }
    // The channel, or nullptr outside the channels.
    StripChannel* At(int ch) { return Has(ch) ? &channels_[static_cast<size_t>(ch)] : nullptr; }
    const StripChannel* At(int ch) const { return Has(ch) ? &channels_[static_cast<size_t>(ch)] : nullptr; }

    // Appends a value at the channel's next position; returns false for a channel that does not exist.
    bool AddValue(int ch, double y);
    // Appends the point (x, y); the channel's next position becomes x + 1.
    bool AddPoint(int ch, double x, double y);
    // Removes every point; next positions return to 0.
    void ClearPoints();

    // Points kept per channel (the oldest go first); 0 or less keeps kDefaultCapacity. The floor is
    // the least number kept whatever the setting (the points a full window needs).
    int Capacity() const { return capacity_; }
    void SetCapacity(int n);
    void SetKeepFloor(int floor);

    // The largest next position over the channels (0 with no channel); setting it sets every channel's.
    double NextPosition() const;
    void SetNextPosition(double x);

private:
    void Append(StripChannel& c, QPointF pt);
    int KeepCount() const;
    void Trim();

    std::vector<StripChannel> channels_;
    int capacity_ = 0;
    int floor_ = 0;
};

}  // namespace display
