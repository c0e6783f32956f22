/*
 * Keeps a slider's range in step with the edited limits and tells operator moves from changes made
 * here. Range changes can clamp the value and so emit valueChanged; quiet_ is raised around them
 * to hold back Scroll. A plain setValue from outside still emits Scroll.
 */
#include "screens/properties/previewslider.h"

#include "common/olecolor.h"
#include "common/vbtext.h"

namespace screens::properties {

namespace {
int Whole(double v) { return static_cast<int>(vb::RoundHalfEven(v)); }

// The least multiple of 10 that brings maxValue / step to at most limit. The quotient is compared as it
// stands: rounding it first would turn 1000 into 100 / 190 and 20000 into 1910 / 3640.
int32_t LeastStep(int32_t maxValue, int limit) {
    int32_t step = 10;
    while (static_cast<double>(maxValue) / step > limit) step += 10;
    return step;
}
}  // namespace

ChangeSizes BestChangeSizes(int32_t maxValue) {
    if (maxValue <= 10) return {1, 5};
    // For 95 the steps are 10 (9.5 is within 10) and 20 (4.75 is within 5).
    return {LeastStep(maxValue, 10), LeastStep(maxValue, 5)};
}

PreviewSlider::PreviewSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    setInvertedAppearance(false);
    setTickPosition(QSlider::TicksBothSides);
    setRange(0, 10);
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (!quiet_) emit Scroll(v);
    });
}

void PreviewSlider::SetMin(int v) {
    quiet_ = true;
    setMinimum(v);
    quiet_ = false;
    // Reports the range read back from the slider, since Qt moves the other end when the two would
    // cross.
    if (onRangeStep) onRangeStep(minimum(), maximum());
}

void PreviewSlider::SetMax(int v) {
    quiet_ = true;
    setMaximum(v);
    quiet_ = false;
    if (onRangeStep) onRangeStep(minimum(), maximum());
}

void PreviewSlider::SetValueQuietly(int v) {
    quiet_ = true;
    setValue(v);
    quiet_ = false;
}

// Passes through 0 to 10, which clamps the value, so callers must set the value again afterwards.
// Limits 50 and 200 give 0..10, 0..51, 50..51, then 50..200.
void PreviewSlider::SetupSliderMinMax(double minValue, double maxValue) {
    if (minValue >= maxValue) return;
    // A range left at or below zero must be opened upwards before the minimum can become 0.
    if (maximum() <= 0) SetMax(1);
    SetMin(0);
    SetMax(10);
    if (minValue > 10) SetMax(Whole(minValue + 1));
    SetMin(Whole(minValue));
    SetMax(Whole(maxValue));
}

ChangeSizes PreviewSlider::FindBestChangeSize(int32_t maxValue) {
    // Tests the slider's own maximum, not maxValue, so the range must be set first. A maximum of
    // 25000 gives steps of 2500 and 12500.
    if (maximum() > 10000) {
        setSingleStep(Whole(maximum() / 10.0));
        setPageStep(singleStep() * 5);
    }
    return BestChangeSizes(maxValue);
}

}  // namespace screens::properties
