#pragma once
// The valve-train page's live graph: the strip chart with the baseline and the step trace (or the
// velocity traces), its ten scale labels, and its layout in the page.
#include "records/valvetrainanalysis.h"
#include "records/valvetraininfo.h"
#include "platform/display/strip.h"

#include <QObject>
#include <QPointer>
#include <array>

class QLabel;
class QWidget;
namespace testruns {

class VTTrace : public QObject {
    Q_OBJECT
public:
    // Builds the chart and labels inside the page's panel (nullptr: nothing is shown, every call is
    // a no-op but for the values it computes).
    explicit VTTrace(QWidget* page);
    ~VTTrace() override;

    // Traces and colours from the configuration.
    void LoadValveTrainProperties(const records::ValveTrainInfo& info);
    // Displacement: the baseline alone, or the baseline and the step, both from the baseline's zero.
    // Does nothing but set the range while the baseline has no span yet.
    void DrawValveTrainTrace(bool baselineTrace, const records::ValveTrainInfo& info,
                             const records::Trace& baselineDisplay, const records::Trace& averaged,
                             int16_t baselineSpan, int degreesAverageLowest, float travelScaleThreshold);
    // Velocity: column 0 and the current step's column of the velocity samples.
    void DrawValveTrainTraceVelocity(bool baselineTrace, const records::ValveTrainInfo& info,
                                     const records::SampleArray& velocity, int stepIndex);
    // The ten labels of the live graph: a lift scale (ninths, or fifths for a delta) or a velocity one
    // (yMin to yMax in ninths).
    void UpdateLiftLabels(bool delta, float yMax);
    void UpdateVelocityLabels(float yMin, float yMax);
    // Places chart and labels for the panel's size.
    void Layout();

    display::Strip* Chart() const { return chart_; }
    QLabel* Label(int k) const { return labels_[static_cast<size_t>(k)]; }
    // The zero-lift counts of the last displacement drawing.
    float BaselineMinCount() const { return baselineMin_; }
    float StepMinCount() const { return stepMin_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishDrawing();
    void SetLabelColours(uint32_t back, uint32_t grid);
    QPointer<QWidget> page_;
    QPointer<display::Strip> chart_;
    std::array<QLabel*, 10> labels_{};
    float baselineMin_ = 4096;
    float stepMin_ = 4096;
};

}  // namespace testruns
