#pragma once
// The preview's value slider: a vertical slider whose range and steps follow the edited limits, and
// whose moves by the operator (not by code) are reported as Scroll.
#include <QSlider>
#include <cstdint>
#include <functional>

namespace screens::properties {

// Tick step and large step for a slider whose maximum is maxValue.
struct ChangeSizes {
    int32_t small = 0;
    int32_t large = 0;
};
ChangeSizes BestChangeSizes(int32_t maxValue);

class PreviewSlider : public QSlider {
    Q_OBJECT
public:
    explicit PreviewSlider(QWidget* parent = nullptr);

    // The range minValue .. maxValue (rounded half to even); nothing when minValue >= maxValue. The
    // range never passes through a minimum above its maximum.
    void SetupSliderMinMax(double minValue, double maxValue);
    // The tick and large steps for maxValue; a maximum above 10000 also sets the slider's own small and
    // large change (a tenth of it and five times that).
    ChangeSizes FindBestChangeSize(int32_t maxValue);
    // Sets the value from code: no Scroll.
    void SetValueQuietly(int v);

    // Min and Max as the slider has held them, in order (tests watch that Min never exceeds Max).
    std::function<void(int, int)> onRangeStep;

signals:
    // The operator moved the slider to v.
    void Scroll(int v);

private:
    void SetMin(int v);
    void SetMax(int v);
    bool quiet_ = false;
};

}  // namespace screens::properties
