/*
 * Combines a strip chart and six scale labels in one frame and fills them from a control record.
 * The constructor creates the children and passes the chart's mouse signals on, so listeners need
 * only the frame. Setup configures the channels and ends with the scale of data set 1; ShowScale
 * can later switch to another set, and PrepareForTest refills the channels the chart already has.
 * Layout follows size changes and lines the labels up with the chart's grid, which therefore must
 * keep five vertical divisions.
 */
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "common/paths.h"
#include "common/vbtext.h"
#include "platform/display/strip.h"
#include "records/testdocument.h"
#include "screens/elementlooks.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace screens {

using records::ControlInfo;

namespace {
constexpr double kTicWidth = 510, kTicHeight = 255;  // twips
// The labels start at -15 and are 510 wide, so they end at 495, 60 twips before the chart. The
// margin is 45 more than the left offset, which leaves that much free at the right edge.
constexpr double kChartLeft = 555, kChartMargin = 600;
// An OLE system colour: the top bit marks the rest as an index into the system's colours, so it
// must go through OleToQColor and cannot be read as plain colour bytes.
constexpr uint32_t kInactiveBorder = 0x8000000B;

using common::Px;
}  // namespace

StripChartFrame::StripChartFrame(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    chart_ = new display::Strip(this);
    chart_->setCaption(looks::kStripCaption);
    chart_->installEventFilter(this);
    // The arguments pass through unchanged, so X and Y stay as the chart reported them and are not
    // shifted to the frame's origin.
    connect(chart_, &display::Instrument::DblClick, this, &StripChartFrame::DblClick);
    connect(chart_, &display::Instrument::MouseDown, this, &StripChartFrame::MouseDown);
    connect(chart_, &display::Instrument::MouseMove, this, &StripChartFrame::MouseMove);
    connect(chart_, &display::Instrument::MouseUp, this, &StripChartFrame::MouseUp);
    for (size_t i = 0; i < tics_.size(); ++i) {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->resize(Px(kTicWidth), Px(kTicHeight));
        QFont f = l->font();
        f.setPointSizeF(7);
        l->setFont(f);
        l->installEventFilter(this);
        tics_[i] = l;
    }
    // Comes last because a size change leads to Layout, which uses the chart and all six labels.
    resize(Px(5190), Px(3960));
}

std::array<QString, 6> StripChartFrame::ScaleTexts(float low, float high) {
    const QStringList labels = records::CycleScaleLabels(low, high);
    std::array<QString, 6> out;
    // value() gives an empty text past the end of the list, so a short list leaves the upper
    // labels blank instead of failing.
    for (size_t i = 0; i < out.size(); ++i) out[i] = labels.value(static_cast<int>(i));
    return out;
}

// Touches only the labels and the caption. Channels and points stay as they are, so the scale can
// change while traces are on the chart.
void StripChartFrame::ShowScale(const ControlInfo& r, int d) {
    const std::array<QString, 6> texts = ScaleTexts(r.DataSetLow(d), r.DataSetHigh(d));
    const QColor colour = common::OleToQColor(static_cast<uint32_t>(r.DataSetColor(d)));
    for (size_t i = 0; i < tics_.size(); ++i) {
        tics_[i]->setText(texts[i]);
        // Starts from the label's present palette so that the background colour given by Setup is
        // kept.
        QPalette pal = tics_[i]->palette();
        pal.setColor(QPalette::WindowText, colour);
        tics_[i]->setPalette(pal);
    }
    chart_->setCaption(r.DataSetDescription(d).Trimmed());
    chart_->setCaptionColor(static_cast<uint32_t>(r.DataSetColor(d)));
}

void StripChartFrame::Setup(const ControlInfo& r, const ScreenEnv& env) {
    display::Strip& c = *chart_;
    c.Reset(0);
    c.setFullScaleHigh(5000);
    c.setFullScaleLow(0);
    c.setCaption(r.DataSetDescription(1).Trimmed());
    c.setCaptionColor(static_cast<uint32_t>(r.DataSetColor(1)));
    c.setGridColor(static_cast<uint32_t>(r.XGridColor));
    c.setXTicColor(static_cast<uint32_t>(r.XGridColor));
    c.setYTicColor(static_cast<uint32_t>(r.XGridColor));
    // Must agree with the six labels and with the division by 5 in Layout, or the labels no longer
    // sit on grid lines.
    c.setYDivisions(5);
    c.setXDivisions(4);
    // A background picture that cannot be read leaves the chart on its plain colour.
    const QString picture = r.TrackBackPicture.Trimmed();
    if (!picture.isEmpty() && c.LoadBackgroundPicture(common::ResolvePath(picture))) {
        c.setBackColor(kInactiveBorder);
    } else {
        // Also removes a picture left by an earlier Setup on the same frame.
        c.ClearBackgroundPicture();
        c.setPlotColor(static_cast<uint32_t>(r.TrackBackColor));
        c.setBackColor(static_cast<uint32_t>(r.TrackBackColor));
    }
    QPalette pal = palette();
    // The colour is read back from the chart, so the frame and labels match it whichever branch
    // ran above.
    pal.setColor(QPalette::Window, common::OleToQColor(c.BackColor()));
    setPalette(pal);
    for (QLabel* l : tics_) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::Window, common::OleToQColor(c.BackColor()));
        l->setPalette(lp);
        l->setAutoFillBackground(true);
    }
    c.setXTicPlacement(r.TrackXTics);
    c.setYTicPlacement(r.TrackYTics);
    c.setPointPosition(0);
    c.setNumChannels(r.NumSignals);
    // The count is read back from the chart, which may differ from the number asked for, and is
    // limited to the data sets a record has. Channels count from 0 and data sets from 1, so
    // channel 0 shows data set 1.
    const int n = std::min(c.NumChannels(), records::kDataSets);
    const int steps = env.numberOfSteps;
    for (int ch = 0; ch < n; ++ch) {
        // Selects the channel that the next three setters act on, so it must precede them; the low
        // and high calls name their channel themselves.
        c.setChannel(ch);
        c.setChannelLineStyle(r.DataSetLineStyle(ch + 1));
        c.setChannelLineWidth(r.DataSetLineWidth(ch + 1));
        c.setChannelColor(static_cast<uint32_t>(r.DataSetColor(ch + 1)));
        c.SetChannelLow(ch, r.DataSetLow(ch + 1));
        c.SetChannelHigh(ch, r.DataSetHigh(ch + 1));
        c.AddPoint(ch, steps, 0);  // each trace starts at the last step: live values come in from the right
    }
    c.Refresh();
    // The capacity comes from the chart's position after the points were added, so this cannot
    // move above the loop.
    c.setPointCapacity(static_cast<int>(c.PointPosition()));
    c.setXMax(steps);
    c.setXMin(0);
    ShowScale(r, 1);
}

// Needs no record: it works on the number of channels the chart reports. For 5 steps each channel
// receives (0, 0) to (5, 5); on a scale of 0 to 10000 such small values are practically on the
// bottom line.
void StripChartFrame::PrepareForTest(int steps) {
    display::Strip& c = *chart_;
    c.Reset(0);
    c.setYDivisions(5);
    c.setXDivisions(4);
    c.setPointPosition(0);
    // Every trace filled across the steps at the bottom of the scale, so the test's values scroll in
    // from the right.
    for (int ch = 0; ch < c.NumChannels(); ++ch)
        for (int i = 0; i <= steps; ++i) c.AddPoint(ch, i, i);
    c.Refresh();
    c.setPointCapacity(steps);
    c.setXMax(steps);
    c.setXMin(0);
}

void StripChartFrame::Layout() {
    const double w = common::PixelsToTwips(width());
    const double h = common::PixelsToTwips(height());
    // A frame narrower than the margin would give a negative width, so it is held at 0. A frame
    // 5190 twips wide gives a chart of 4590.
    chart_->setGeometry(Px(kChartLeft), 0, std::max(0, Px(w - kChartMargin)), Px(h));
    // The plot's edges are fractions of the chart and must be set before PlotRect is read below.
    chart_->setPlotBottom(0.95);
    chart_->setPlotLeft(0.01);
    chart_->setPlotTop(0.06);
    chart_->setPlotRight(0.99);
    // Each label's middle on its line of the five-gap grid, bottom first, as the chart draws the lines;
    // no label leaves the frame.
    const QRectF plot = chart_->PlotRect().translated(0, chart_->y());
    for (size_t i = 0; i < tics_.size(); ++i) {
        // With a plot from 60 to 260, label 0 goes to 260, label 1 to 220 and label 5 to 60.
        const double line = std::round(plot.bottom() - plot.height() * static_cast<double>(i) / 5);
        // This h is in pixels and hides the outer one, which is in twips.
        const int h = tics_[i]->height();
        // The inner max keeps the upper limit from falling below 0 when the frame is shorter than
        // a label; std::clamp requires ordered limits.
        const int top = std::clamp(static_cast<int>(line) - h / 2, 0, std::max(0, height() - h));
        tics_[i]->move(Px(-15), top);
    }
}

void StripChartFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Layout();
}

void StripChartFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    emit DblClick();
}

bool StripChartFrame::eventFilter(QObject* watched, QEvent* e) {
    // Reports double-clicks on the labels. The chart is excluded because its own DblClick signal
    // is already connected to the frame's, and it would be reported twice.
    if (e->type() == QEvent::MouseButtonDblClick && watched != chart_) emit DblClick();
    return QWidget::eventFilter(watched, e);
}

}  // namespace screens
