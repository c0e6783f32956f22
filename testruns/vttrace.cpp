/*
 * Draws the live valve-train graph in a page panel: a strip chart with one or two traces and ten
 * scale labels beside it. A draw call sets the full-scale range, the labels and the look of the
 * channels, clears the chart, adds the points and ends in FinishDrawing, which refreshes it.
 * Displacement and velocity share the one chart, and each sets its own range, so either can follow
 * the other. Positions depend on the panel's size and are worked out again whenever the page is
 * resized. The chart and labels are children of the page, which owns them.
 */
#include "testruns/vttrace.h"

#include "common/olecolor.h"
#include "platform/display/strip.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace testruns {

namespace {
constexpr int kLabelCount = 10;
// Horizontal grid divisions: one per label step, so the grid lines and the labels stay in step.
constexpr int kGridDivisions = 10;
// Chart units of the displacement graph: zero lift stands at 500, one grid division up, and the
// top of the lift scale at 500 + 4500 = 5000. The division below zero leaves room for step samples
// lower than the baseline's minimum.
constexpr double kTopValue = 5000;
constexpr double kZeroAt = 500;
constexpr double kLiftSpan = 4500;

// The average of n rows from first, rounded down.
float RowAverage(const records::Trace& t, int first, int n) {
    // A row outside the trace is replaced by the nearest end row, so the index stays within the
    // array. n is the divisor and must be above 0. Rows of 101, 102 and 104 give 102.33, returned
    // as 102.
    double sum = 0;
    for (int i = first; i < first + n; ++i) sum += t[static_cast<size_t>(std::clamp(i, 0, records::kDegreeRows - 1))];
    return static_cast<float>(std::floor(sum / n));
}
}  // namespace

VTTrace::VTTrace(QWidget* page) : page_(page) {
    // Without a page, chart_ and the labels stay null, which the other methods test for.
    if (!page) return;
    chart_ = new display::Strip(page);
    chart_->setObjectName(QStringLiteral("vtStripChart"));
    for (int k = 0; k < kLabelCount; ++k) {
        auto* l = new QLabel(page);
        l->setObjectName(QStringLiteral("lblVTStripTic%1").arg(k));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->resize(common::TwipsToPixels(510), common::TwipsToPixels(255));
        labels_[static_cast<size_t>(k)] = l;
    }
    // The filter only sees later resizes, so the present size is laid out by the direct call that
    // follows.
    page->installEventFilter(this);
    Layout();
}

VTTrace::~VTTrace() = default;

bool VTTrace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Resize) Layout();
    // The resize is only observed: the base class returns false, so the page still handles the
    // event itself.
    return QObject::eventFilter(watched, event);
}

void VTTrace::Layout() {
    if (!page_ || !chart_) return;
    const double w = page_->width() * common::TwipsPerPixel;
    const double h = page_->height() * common::TwipsPerPixel;
    // The 555 twips on the left are for the labels, which start at -15, are 510 wide and so end at
    // 495. The lower bound of 0 keeps the chart from getting a negative size in a very small
    // panel.
    chart_->setGeometry(common::TwipsToPixels(555), 0, common::TwipsToPixels(std::max(0.0, w - 600)),
                        common::TwipsToPixels(std::max(0.0, h - 50)));
    chart_->setPlotLeft(0.01);
    chart_->setPlotRight(0.99);
    chart_->setPlotTop(0.02);
    chart_->setPlotBottom(0.96);
    chart_->setYDivisions(kGridDivisions);
    // Label k stands on the grid line k + 1 from the bottom (label 9 on the top edge), each line a
    // tenth of the full scale: 500 units of a lift graph.
    const QRectF plot = chart_->PlotRect();
    for (int k = 0; k < kLabelCount; ++k) {
        QLabel* l = labels_[static_cast<size_t>(k)];
        // In a plot 200 pixels high, label 0 lies 200 * 9 / 10 = 180 below the plot's top and
        // label 9 lies 0 below it. The chart's own y is added because the labels are placed in the
        // page, and half the label's height is taken off to centre it on the line.
        const double line = chart_->y() + plot.top() + plot.height() * (kLabelCount - 1 - k) / kGridDivisions;
        l->move(common::TwipsToPixels(-15), static_cast<int>(std::lround(line - l->height() / 2.0)));
    }
}

void VTTrace::SetLabelColours(uint32_t back, uint32_t grid) {
    if (!page_) return;
    const QColor b = common::OleToQColor(back);
    const QColor g = common::OleToQColor(grid);
    // Without auto-fill, a plain widget or label would not paint the Window colour set in its
    // palette.
    page_->setAutoFillBackground(true);
    QPalette pp = page_->palette();
    pp.setColor(QPalette::Window, b);
    page_->setPalette(pp);
    for (QLabel* l : labels_) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, b);
        p.setColor(QPalette::WindowText, g);
        l->setAutoFillBackground(true);
        l->setPalette(p);
    }
}

void VTTrace::LoadValveTrainProperties(const records::ValveTrainInfo& info) {
    if (!chart_) return;
    chart_->setNumChannels(3);
    // The colours are stored signed. The casts to uint32_t keep the bit pattern, so an OLE system
    // colour, which has its top bit set and reads as negative, comes through unchanged.
    const int32_t colours[3] = {info.BaselineColor, info.DataLineColor, info.DeltaLineColor};
    const int16_t widths[3] = {info.BaselineWidth, info.DataLineWidth, info.DeltaLineWidth};
    for (int t = 0; t < 3; ++t) {
        // Selects the channel that the setters after it act on, so it has to come first.
        chart_->setChannel(t);
        chart_->setChannelColor(static_cast<uint32_t>(colours[t]));
        chart_->setChannelLineWidth(widths[t]);
    }
    chart_->setPlotColor(static_cast<uint32_t>(info.GraphBackColor));
    chart_->setBackColor(static_cast<uint32_t>(info.GraphBackColor));
    chart_->setGridColor(static_cast<uint32_t>(info.GridLineColor));
    chart_->setXTicColor(static_cast<uint32_t>(info.GridLineColor));
    chart_->setYTicColor(static_cast<uint32_t>(info.GridLineColor));
    SetLabelColours(static_cast<uint32_t>(info.GraphBackColor), static_cast<uint32_t>(info.GridLineColor));
}

void VTTrace::UpdateLiftLabels(bool delta, float yMax) {
    const QStringList texts = records::LiftScaleLabels(delta, yMax);
    // If there are fewer texts than labels, the remaining labels keep their old text.
    for (int k = 0; k < kLabelCount && k < texts.size(); ++k)
        if (labels_[static_cast<size_t>(k)]) labels_[static_cast<size_t>(k)]->setText(texts.at(k));
}

void VTTrace::UpdateVelocityLabels(float yMin, float yMax) {
    // The maximum goes in before the minimum here, the reverse of this method's own parameters.
    const QStringList texts = records::VelocityScaleLabels(false, yMax, yMin);
    for (int k = 0; k < kLabelCount && k < texts.size(); ++k)
        if (labels_[static_cast<size_t>(k)]) labels_[static_cast<size_t>(k)]->setText(texts.at(k));
}

void VTTrace::DrawValveTrainTrace(bool baselineTrace, const records::ValveTrainInfo& info,
                                  const records::Trace& baselineDisplay, const records::Trace& averaged,
                                  int16_t baselineSpan, int degreesAverageLowest, float travelScaleThreshold) {
    if (chart_) {
        chart_->setFullScaleLow(0);
        chart_->setFullScaleHigh(kTopValue);
    }
    const float yMax = records::ValveTrainScaleTops(info.TotalTravel, travelScaleThreshold).yMax;
    // The span is the divisor below. Returning here leaves the labels, the points already drawn
    // and both minimum counts as they were.
    if (baselineSpan == 0) return;
    // Chart units per count. With a travel of 0.4, a yMax of 0.5 and a span of 1800 counts, this
    // is 0.8 * 4500 / 1800 = 2, so a sample 900 counts above the minimum is drawn at 900 * 2 + 500
    // = 2300.
    const float scale = (info.TotalTravel / yMax * static_cast<float>(kLiftSpan)) / static_cast<float>(baselineSpan);
    const int last = records::BoundedResolution(info.EncoderResolution) - 1;
    if (last < 0) return;
    // Starting values for the search. When only the baseline is drawn, stepMin_ keeps 4096.
    baselineMin_ = 4096;
    stepMin_ = 4096;
    for (int i = 0; i <= last; ++i) {
        baselineMin_ = std::min(baselineMin_, static_cast<float>(baselineDisplay[static_cast<size_t>(i)]));
        if (!baselineTrace) stepMin_ = std::min(stepMin_, static_cast<float>(averaged[static_cast<size_t>(i)]));
    }
    const int n = degreesAverageLowest;
    // Averages near both ends of the trace replace the single lowest sample, so one stray reading
    // does not set the zero. Averages of 101 and 103 give 101. If n is 0 or 1, or too large for
    // the trace, the lowest sample stands.
    if (n > 1 && last - n >= 0) {
        baselineMin_ = std::min(RowAverage(baselineDisplay, 0, n), RowAverage(baselineDisplay, last - n, n));
        if (!baselineTrace) stepMin_ = std::min(RowAverage(averaged, 0, n), RowAverage(averaged, last - n, n));
    }
    UpdateLiftLabels(false, yMax);
    if (!chart_) return;
    chart_->Clear();
    chart_->setPointCapacity(10000);
    const int traces = baselineTrace ? 1 : 2;
    chart_->setNumChannels(traces);
    for (int t = 0; t < traces; ++t) {
        chart_->setChannel(t);
        chart_->setChannelLineStyle(0);
        chart_->setChannelLineWidth(t == 0 ? info.BaselineWidth : info.DataLineWidth);
        chart_->setChannelColor(static_cast<uint32_t>(t == 0 ? info.BaselineColor : info.DataLineColor));
    }
    const auto lift = [&](int t, int i) {
        // The step trace is also measured from baselineMin_, not from stepMin_, so a shift of the
        // step against the baseline stays visible.
        return ((t == 0 ? baselineDisplay : averaged)[static_cast<size_t>(i)] - baselineMin_) * scale + kZeroAt;
    };
    // Each trace starts at x 0 level with its first sample: no line rises to it from the bottom.
    for (int t = 0; t < traces; ++t) chart_->AddPoint(t, 0, last >= 0 ? lift(t, 0) : 0);
    for (int i = 0; i <= last; ++i) {
        // Sample i goes to x = i + 1, as x 0 is taken by the starting point. 720 samples reach x
        // 720, the right edge set in FinishDrawing; 360 samples fill the left half.
        chart_->AddPoint(0, i + 1, lift(0, i));
        if (!baselineTrace) chart_->AddPoint(1, i + 1, lift(1, i));
    }
    FinishDrawing();
}

void VTTrace::DrawValveTrainTraceVelocity(bool baselineTrace, const records::ValveTrainInfo& info,
                                          const records::SampleArray& velocity, int stepIndex) {
    UpdateVelocityLabels(info.VelLowLimit, info.VelHighLimit);
    if (!chart_) return;
    chart_->setFullScaleLow(info.VelLowLimit);
    chart_->setFullScaleHigh(info.VelHighLimit);
    const int last = records::BoundedResolution(info.EncoderResolution) - 1;
    chart_->Clear();
    chart_->setPlotColor(static_cast<uint32_t>(info.GraphBackColor));
    chart_->setBackColor(static_cast<uint32_t>(info.GraphBackColor));
    chart_->setGridColor(static_cast<uint32_t>(info.GridLineColor));
    SetLabelColours(static_cast<uint32_t>(info.GraphBackColor), static_cast<uint32_t>(info.GridLineColor));
    chart_->setPointCapacity(10000);
    const int traces = baselineTrace ? 1 : 2;
    chart_->setNumChannels(traces);
    for (int t = 0; t < traces; ++t) {
        chart_->setChannel(t);
        chart_->setChannelLineStyle(0);
        chart_->setChannelColor(static_cast<uint32_t>(t == 0 ? info.BaselineColor : info.VelDataLineColor));
        chart_->setChannelLineWidth(t == 0 ? info.BaselineWidth : info.VelDataLineWidth);
    }
    // As the database view draws a stored file: the trace stands where the labels read its velocity.
    const auto speed = [&](int t, int i) {
        // Step numbers start at 1 and columns at 0, so step 2 reads column 1. The baseline is
        // column 0 whatever the step.
        return records::VelocityChartValue(velocity.At(t == 0 ? 0 : stepIndex - 1, i), info.VelLowLimit,
                                           info.VelHighLimit);
    };
    // With no samples, each trace gets just this one point, at 0, and the loop below adds nothing.
    for (int t = 0; t < traces; ++t) chart_->AddPoint(t, 0, last >= 0 ? speed(t, 0) : 0);
    for (int i = 0; i <= last; ++i) {
        chart_->AddPoint(0, i + 1, speed(0, i));
        if (!baselineTrace) chart_->AddPoint(1, i + 1, speed(1, i));
    }
    FinishDrawing();
}

void VTTrace::FinishDrawing() {
    // Callers must have checked chart_, as it is used here without a test. The x range is fixed
    // and does not follow the encoder resolution.
    chart_->setXMin(0);
    chart_->setXMax(720);
    chart_->setYDivisions(kGridDivisions);
    chart_->setXDivisions(1);
    chart_->Refresh();
}

}  // namespace testruns
