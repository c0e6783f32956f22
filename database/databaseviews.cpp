// The cycle and valve-train views of the database page: drawing, graph properties, read-out, zoom.
#include "database/databasepage.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "database/frmdebug.h"
#include "database/frmdynamicduration.h"
#include "platform/display/strip.h"

#include <QComboBox>
#include <QPalette>
#include <QGroupBox>
#include <QTreeWidget>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using common::OleToQColor;

namespace {
void SetTextColour(QLabel* label, uint32_t ole)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, OleToQColor(ole));
    label->setPalette(p);
}

void SetBackColour(QWidget* w, uint32_t ole)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, OleToQColor(ole));
    w->setPalette(p);
    // Without auto-fill a child widget does not paint its Window colour and the parent shows
    // through.
    w->setAutoFillBackground(true);
}

// WCAG contrast ratio of two colours, 1 (same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    // Each channel is made linear before weighting, as the luminance formula works on light and
    // not on stored colour values. Pure green gives 0.7152.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. The 0.05
    // keeps the divisor above zero for black: black on white is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A read-out value in its trace's colour. Where that colour is hard to read on the window (yellow on
// light grey), the value gets a background it reads well on: the graph's own background when that
// serves, else black or white.
void SetReadOutColour(QLabel* label, uint32_t ole, uint32_t graphBack)
{
    constexpr double kReadable = 3.0;  // enough for the bold values
    const QColor text = OleToQColor(ole);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    // The parent's colour is measured, not the label's own, because an earlier call may have left
    // a substitute background in the label's palette.
    const QColor window = label->parentWidget() ? label->parentWidget()->palette().color(QPalette::Window)
                                                : p.color(QPalette::Window);
    // Yellow has a luminance of about 0.93 and a grey of 192, 192, 192 about 0.53, which gives a
    // ratio near 1.7 and so a substitute background. On black the same yellow reaches about 19.6.
    const bool readable = Contrast(text, window) >= kReadable;
    if (!readable) {
        QColor back = OleToQColor(graphBack);
        if (Contrast(text, back) < kReadable)
            back = Contrast(text, Qt::black) >= Contrast(text, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
        p.setColor(QPalette::Window, back);
    } else {
        p.setColor(QPalette::Window, window);
    }
    label->setAutoFillBackground(!readable);
    label->setPalette(p);
}

void AddTraces(display::Strip* chart, const std::vector<QList<QPointF>>& traces)
{
    // Trace t goes to chart channel t, so both callers set the channel count before they add the
    // points.
    for (int t = 0; t < static_cast<int>(traces.size()); ++t)
        for (const QPointF& p : traces[t])
            chart->AddPoint(t, p.x(), p.y());
}
}  // namespace

const records::ControlInfo* DatabasePage::StripChart() const
{
    // The index counts from 1 and the controls from 0, so index 1 gives controls[0]. The result is
    // null without an open cycle file or a chosen chart, and callers test for that. It points into
    // the open file's records, so it must not be kept across a change of file.
    const int i = doc_.StripChartIndex();
    return doc_.CycleOpen() && i > 0 ? &doc_.Cycle().controls[i - 1] : nullptr;
}

records::ControlInfo* DatabasePage::StripChart()
{
    const int i = doc_.StripChartIndex();
    return doc_.CycleOpen() && i > 0 ? &doc_.Cycle().controls[i - 1] : nullptr;
}

void DatabasePage::ApplyWindow(display::Strip* chart, const database::Window& w)
{
    chart->SetWindow(w.left, w.right, w.bottom, w.top);
}

// ---- Cycle view ----

void DatabasePage::NewDrawDatabaseFileCycle(bool updateCaptions)
{
    // Sets the chart up again for the selected strip chart and returns to the first stored cycle.
    // With no strip chart it leaves the view untouched.
    const records::ControlInfo* r = StripChart();
    if (!r)
        return;
    const records::CycleFile& f = doc_.Cycle();
    const int ch = std::clamp(CycledbSelectedChannel, 1, records::kDataSets);
    if (updateCaptions) {
        StrStripChartdb->setCaption(r->DataSetDescription(ch).Trimmed().trimmed());
        StrStripChartdb->setCaptionColor(r->DataSetColor(ch));
        StrStripChartdb->SetCaptionLineColor(1, r->DataSetColor(ch));
    }
    StrStripChartdb->setXTicPlacement(r->TrackXTics);
    StrStripChartdb->setYTicPlacement(r->TrackYTics);
    StrStripChartdb->Clear();
    // The channel count has to be set before UpdateCycledbGraphProperties, which gives a colour,
    // width and range to as many channels as the chart reports.
    StrStripChartdb->setNumChannels(std::clamp<int>(r->NumSignals, 0, records::kDataSets));
    StrStripChartdb->setXDivisions(std::max(1, static_cast<int>(f.info.NumberOfSteps)));
    UpdateCycledbGraphProperties();
    // Every point of every trace, made from the open file's values for the part in view: any cycle
    // can be paged to, and a long test is not held a second time as points.
    StrStripChartdb->SetPointSource([this](int t, double from, double to) {
        // The strip chart is looked up on every request instead of capturing r, which would dangle
        // once the file is closed or replaced. With none open the trace is simply empty.
        const records::ControlInfo* chart = StripChart();
        return chart ? database::CycleTrace(doc_.Cycle(), *chart, t, from, to) : QList<QPointF>();
    });
    CycledbStripChartChannel = 1;
    const int n = f.info.NumberOfSteps, k = records::StoredCycles(f);
    // The vertical part in view is read back and kept, while the horizontal part returns to the
    // first cycle. With 360 steps and 3 stored cycles the axis runs from 0 to 1080 and the window
    // shows 0 to 360. An empty file still gets an axis of length 1.
    const double bottom = StrStripChartdb->WindowBottom(), top = StrStripChartdb->WindowTop();
    StrStripChartdb->setXMin(0);
    StrStripChartdb->setXMax(std::max(1, n * k));
    ApplyWindow(StrStripChartdb, database::Window{0, double(n), bottom, top});
    StrStripChartdb->Refresh();
}

void DatabasePage::UpdateCycledbGraphProperties()
{
    const records::ControlInfo* r = StripChart();
    if (!r)
        return;
    StrStripChartdb->setGridColor(r->XGridColor);
    StrStripChartdb->setXTicColor(r->XGridColor);
    StrStripChartdb->setYTicColor(r->XGridColor);
    // The caption and scale labels belong to the trace shown on the scale, so they take a new
    // colour only when that is also the trace selected for editing.
    if (CycledbSelectedChannel == CycledbStripChartChannel) {
        const uint32_t c = r->DataSetColor(std::clamp(CycledbStripChartChannel, 1, records::kDataSets));
        StrStripChartdb->setCaptionColor(c);
        StrStripChartdb->SetCaptionLineColor(1, c);
        for (QLabel* l : lblStripTicdb)
            SetTextColour(l, c);
    }
    // Without a picture name the plain track colour is used. A named picture that loads gets a
    // neutral surround; one that is missing or does not load leaves the colour calls out.
    const QString picture = r->TrackBackPicture.Trimmed().trimmed();
    if (picture.isEmpty()) {
        StrStripChartdb->ClearBackgroundPicture();
        StrStripChartdb->setPlotColor(r->TrackBackColor);
        StrStripChartdb->setBackColor(r->TrackBackColor);
    } else if (QFileInfo::exists(picture) && StrStripChartdb->LoadBackgroundPicture(picture)) {
        StrStripChartdb->setBackColor(common::SysInactiveBorder);
    }
    // The colour is read back from the chart after the branches above, so the pane and labels
    // match whichever background was chosen.
    SetBackColour(Cycledb, StrStripChartdb->BackColor());
    for (QLabel* l : lblStripTicdb)
        SetBackColour(l, StrStripChartdb->BackColor());
    // Chart channels count from 0 and the record's data sets from 1: channel 0 takes its look from
    // data set 1. The line setters act on the channel chosen by setChannel, whereas the low and
    // high limits name theirs.
    for (int t = 0; t < StrStripChartdb->NumChannels(); ++t) {
        StrStripChartdb->setChannel(t);
        StrStripChartdb->setChannelLineStyle(r->DataSetLineStyle(t + 1));
        StrStripChartdb->setChannelLineWidth(r->DataSetLineWidth(t + 1));
        StrStripChartdb->setChannelColor(r->DataSetColor(t + 1));
        StrStripChartdb->SetChannelLow(t, r->DataSetLow(t + 1));
        StrStripChartdb->SetChannelHigh(t, r->DataSetHigh(t + 1));
    }
    StrStripChartdb->Refresh();
}

void DatabasePage::ShowCycledbSignal(int channel)
{
    const records::ControlInfo* r = StripChart();
    if (!r)
        return;
    // Marks the boxes as being filled by the program, so that the new texts can be told from the
    // user's edits.
    const common::Filling::Scope loading(basMorvanel::LoadingControls);
    txtCycledbDataDescription->setText(r->DataSetDescription(channel).Trimmed().trimmed());
    txtCycledbDataLineWidth->setText(QString::number(r->DataSetLineWidth(channel)));
    picCycledbDataColor->setPalette(QPalette(common::OleToQColor(r->DataSetColor(channel))));
}

void DatabasePage::ChangeStripChartLabelsdb()
{
    const records::ControlInfo* r = StripChart();
    if (CycledbStripChartChannel == 0 || !r)
        return;
    const int traces = std::max(1, StrStripChartdb->NumChannels());
    // Steps to the next trace and wraps round: with 3 traces the scale goes 1, 2, 3 and back to 1.
    // A channel of 0 never gets here, so the scale does not start to cycle from it.
    CycledbStripChartChannel = CycledbStripChartChannel + 1 > traces ? 1 : CycledbStripChartChannel + 1;
    const int ch = CycledbStripChartChannel;
    const QStringList labels = database::CycleLabels(*r, ch);
    for (int i = 0; i < 6; ++i) {
        lblStripTicdb[i]->setText(labels.value(i));
        SetTextColour(lblStripTicdb[i], r->DataSetColor(ch));
    }
    StrStripChartdb->setCaption(r->DataSetDescription(ch).Trimmed().trimmed());
    StrStripChartdb->setCaptionColor(r->DataSetColor(ch));
    // The cursor has not moved, but the caption line still holds the previous trace's value until
    // it is worked out again.
    UpdateStripValues(StrStripChartdb->CursorX());
}

void DatabasePage::UpdateStripValues(double x)
{
    const records::ControlInfo* r = StripChart();
    if (!r)
        return;
    const int ch = std::clamp(CycledbStripChartChannel, 1, records::kDataSets);
    int cursor = 0;
    // The read-out also hands back the cursor position that belongs to its text. The chart's
    // cursor is set to that and not to x, so that line and text agree.
    const QString text = database::CycleReadOut(doc_.Cycle(), *r, ch, x, &cursor);
    StrStripChartdb->setCursorX(cursor);
    StrStripChartdb->SetCaptionLine(1, text);
    StrStripChartdb->SetCaptionLineColor(1, r->DataSetColor(ch));
}

QString DatabasePage::FindCycledbSignalRange(int cycle) const
{
    // Gives an empty text when no strip chart is open. CycleViewForPrinting hands this method on,
    // so the range follows the trace on the scale at the time of the call.
    const records::ControlInfo* r = StripChart();
    return r ? database::CycleSignalRange(doc_.Cycle(), *r, std::clamp(CycledbStripChartChannel, 1, records::kDataSets), cycle)
             : QString();
}

void DatabasePage::ChangeCycleZoomWindow(int index)
{
    // Level 10 is full scale. The window is saved only when leaving it, so going 10, 5, 3, 10
    // restores the window seen before the first zoom and not the one at level 5.
    if (VTdbZoomPercent == 10) {
        cycleSaved_ = database::Window{vb::RoundHalfEven(StrStripChartdb->WindowLeft()),
                                       vb::RoundHalfEven(StrStripChartdb->WindowRight()),
                                       vb::RoundHalfEven(StrStripChartdb->WindowBottom()),
                                       vb::RoundHalfEven(StrStripChartdb->WindowTop())};
    }
    VTdbZoomPercent = index;
    // The scale labels are hidden at every zoomed level and return with full scale.
    for (QLabel* l : lblStripTicdb)
        l->hide();
    if (index >= 10) {
        // Nothing saved yet (the valve-train view left the index zoomed): the cycle in view, full scale.
        if (cycleSaved_ == database::Window{}) {
            const int n = doc_.Cycle().info.NumberOfSteps;
            // With the scroll bar at 720 and 360 steps per cycle this gives 720 to 1080, so the
            // cycle paged to stays in view.
            cycleSaved_ = database::Window{double(dbScroll->value()), double(dbScroll->value() + n), 0, 5000};
        }
        ApplyWindow(StrStripChartdb, cycleSaved_);
        for (QLabel* l : lblStripTicdb)
            l->show();
    } else {
        ApplyWindow(StrStripChartdb, database::CycleZoomWindow(index, doc_.Cycle().info.NumberOfSteps,
                                                               StrStripChartdb->CursorX(), StrStripChartdb->CursorY()));
    }
    Cycledb->setFocus();
}

void DatabasePage::ResetZoomForNewFile()
{
    // Both charts share one zoom level, so both are brought back to full scale. The cycle chart
    // keeps its left and right edges; only its height is reset. The velocity limits apply only if
    // a valve-train file is open and its velocity graph is chosen.
    if (VTdbZoomPercent != 10) {
        ApplyWindow(StrStripChartdb,
                    database::Window{StrStripChartdb->WindowLeft(), StrStripChartdb->WindowRight(), 0, 5000});
        const records::ValveTrainInfo& h = doc_.ValveTrain().info;
        const bool velocity = doc_.ValveTrainOpen() && VTdbGraphType == 3;
        ApplyWindow(vtStripChartdb, database::ValveTrainZoomWindow(10, velocity, h.VelLowLimit, h.VelHighLimit, 0, 0));
    }
    VTdbZoomPercent = 10;
    // An empty window means nothing is saved, so the previous file's window cannot be restored
    // over the next file.
    cycleSaved_ = database::Window{};
    for (QLabel* l : lblStripTicdb)
        l->show();
    for (QLabel* l : lblVTStripTicdb)
        l->show();
}

void DatabasePage::ResetReadOut()
{
    StrStripChartdb->SetCaptionLine(1, QStringLiteral("Current Cycle: 0 Current Step: 0 Value: 0"));
    const std::pair<QLabel*, const char*> values[] = {
        {lblDataBaseLineRPM, "0"}, {lblDataRPM, "0"},       {lblDegreeData, "0"},
        {lblDataData, "0.000"},    {lblBaselineData, "0.000"}, {lblDeltaData, "0.000"},
    };
    for (const auto& [label, text] : values) {
        label->setText(QLatin1String(text));
        label->setAutoFillBackground(false);  // no file's trace colours either
        label->setPalette(frmDatabaseInfo->palette());
    }
}

void DatabasePage::ClearView()
{
    for (display::Strip* chart : {StrStripChartdb, vtStripChartdb}) {
        chart->Clear();
        chart->setCursorX(0);
        chart->Refresh();
    }
    StrStripChartdb->setCaption(QString());
    for (QLabel* l : lblStripTicdb)
        l->clear();
    for (QLabel* l : lblVTStripTicdb)
        l->clear();
    // With a kind of -1 UpdateVTScaleLabels returns at once, so a later zoom does not write the
    // old scale back into the emptied labels.
    vtLabelKind_ = -1;
    ResetReadOut();
    // No file is open here: the boxes' handlers let the emptied texts pass.
    cmbCycledbSignal->clear();
    for (QLineEdit* box : {txtCycledbDataDescription, txtCycledbDataLineWidth, txtVTdbBaselineLineWidth, txtVTdbDataLineWidth,
                           txtVTdbDeltaLineWidth, txtVTdbSmooth, txtVTdbVelocityLineWidth, txtVTdbCheckInfoData})
        box->clear();
    for (QWidget* swatch : {picCycledbDataColor, picCycledbGraphColor, picCycledbGridColor, picVTdbBaselineColor, picVTdbDataColor,
                            picVTdbDeltaColor, picVTdbGraphColor, picVTdbGridColor, picVTdbVelocityColor})
        swatch->setPalette(QPalette());
    lvdbCheckInfo->clear();
    // The rows are cleared whether or not the duration window exists, so the page itself holds no
    // durations of the closed file.
    durations_ = records::ClearedDurationRows(DynamicDurationLift());
    if (dynamicDuration_)
        dynamicDuration_->ShowRows(durations_);
    if (debug_)
        debug_->close();
}

// ---- Valve-train view ----

void DatabasePage::RefillVtProperties()
{
    // Writing the smoothing box must not count as an edit: SetSmoothing returns while
    // LoadingControls is set, and otherwise it would redraw and come back here.
    const common::Filling::Scope loading(basMorvanel::LoadingControls);
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    const std::pair<QWidget*, int32_t> swatches[] = {
        {picVTdbGraphColor, h.GraphBackColor}, {picVTdbGridColor, h.GridLineColor},
        {picVTdbBaselineColor, h.BaselineColor}, {picVTdbDataColor, h.DataLineColor},
        {picVTdbDeltaColor, h.DeltaLineColor},
    };
    for (const auto& [w, c] : swatches)
        w->setPalette(QPalette(OleToQColor(c)));
    const std::pair<QLineEdit*, int> boxes[] = {
        {txtVTdbBaselineLineWidth, h.BaselineWidth}, {txtVTdbDataLineWidth, h.DataLineWidth},
        {txtVTdbDeltaLineWidth, h.DeltaLineWidth}, {txtVTdbSmooth, h.SmoothingNumber},
    };
    // A text that already matches is left alone, since setText moves the typing cursor to the end
    // and would disturb a user in the middle of an edit.
    for (const auto& [box, v] : boxes)
        if (box->text() != QString::number(v))
            box->setText(QString::number(v));
    for (QWidget* w : {picVTdbVelocityColor, static_cast<QWidget*>(txtVTdbVelocityLineWidth),
                       static_cast<QWidget*>(lblVTdbVelocityRow[0]), static_cast<QWidget*>(lblVTdbVelocityRow[1])})
        w->setVisible(h.DoVelocity);
    picVTdbVelocityColor->setPalette(QPalette(OleToQColor(h.VelDataLineColor)));
    txtVTdbVelocityLineWidth->setText(QString::number(h.VelDataLineWidth));
    ChainTabs();  // the velocity row comes and goes
}

void DatabasePage::NewDrawDatabaseFile(int graphType)
{
    // Graph type 3 is the velocity graph and is handed over; the others are lift graphs drawn
    // below. The order is full scale, new traces, then the zoom again.
    if (!doc_.ValveTrainOpen())
        return;
    if (graphType == 3) {
        // A redraw while the velocity graph is shown (a new step, an edit) draws the velocity graph;
        // the lift read-out and the durations follow the step and its edits all the same.
        DrawDatabaseFileVelocity();
        doc_.UpdateZeroLevels(basMorvanel::NumberDegreesAverageLowest);
        if (basMorvanel::EnableValveTrainDynamicDuration && DynamicDurationShown)
            UpdateDynamicDuration();
        return;
    }
    const bool zoomed = VTdbZoomPercent != 10;
    const int keepZoom = VTdbZoomPercent;
    // ChangeValveTrainZoomWindow overwrites VTdbZoomPercent with 10, so the kept level is written
    // back at once. The zoom at the end of the method reads it from there.
    if (zoomed) {
        ChangeValveTrainZoomWindow(10);
        VTdbZoomPercent = keepZoom;
    }
    vtStripChartdb->setFullScaleLow(0);
    vtStripChartdb->setFullScaleHigh(5000);
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    // The zero levels are brought up to date before the document's scaling is used for the traces
    // and, further down, for the durations.
    doc_.UpdateZeroLevels(basMorvanel::NumberDegreesAverageLowest);
    const database::LiftTraces lt =
        database::ValveTrainLiftTraces(graphType, h, doc_.Working(), doc_.CurrentStep(), doc_.DataValid(), doc_.Scaling(),
                                       basMorvanel::TravelScaleThreshold);
    // A baseline without a lift span draws nothing: the chart is emptied all the same, so no trace of
    // the file shown before stays under this file's name.
    vtStripChartdb->Clear();
    if (!lt.drawn) {
        vtLabelKind_ = -1;
        for (QLabel* l : lblVTStripTicdb)
            l->clear();
        RefillVtProperties();
        vtStripChartdb->Refresh();
    } else {
        if (graphType >= 0 && graphType <= 2) {
            vtLabelKind_ = graphType;
            // Type 1 shows the delta alone, so its scale ends at the largest delta; types 0 and 2
            // end at the largest lift value.
            vtScaleTop_ = graphType == 1 ? lt.deltaMax : lt.yMax;
            UpdateVTScaleLabels();
        }
        RefillVtProperties();
        vtStripChartdb->setBackColor(h.GraphBackColor);
        vtStripChartdb->setPlotColor(h.GraphBackColor);
        vtStripChartdb->setGridColor(h.GridLineColor);
        vtStripChartdb->setXTicColor(h.GridLineColor);
        vtStripChartdb->setYTicColor(h.GridLineColor);
        SetBackColour(ValveTraindbpic, h.GraphBackColor);
        for (QLabel* l : lblVTStripTicdb) {
            SetBackColour(l, h.GraphBackColor);
            SetTextColour(l, h.GridLineColor);
        }
        const int traces = static_cast<int>(lt.traces.size());
        vtStripChartdb->setNumChannels(traces);
        for (int t = 0; t < traces; ++t) {
            // In type 1 trace 0 is the delta. In the other types trace 0 is the baseline, trace 1
            // the data and trace 2 the delta, and colour and width follow the same choice.
            const bool delta = (graphType == 1 && t == 0) || t == 2;
            vtStripChartdb->setChannel(t);
            vtStripChartdb->setChannelLineStyle(0);
            vtStripChartdb->setChannelColor(delta ? h.DeltaLineColor : t == 0 ? h.BaselineColor : h.DataLineColor);
            vtStripChartdb->setChannelLineWidth(delta ? h.DeltaLineWidth : t == 0 ? h.BaselineWidth : h.DataLineWidth);
        }
        AddTraces(vtStripChartdb, lt.traces);
        vtStripChartdb->Refresh();
        vtStripChartdb->setXMin(0);
        vtStripChartdb->setXMax(720);
    }
    // Zooming comes last because the full scale and the 0 to 720 axis have just been set for the
    // whole graph.
    if (zoomed)
        ChangeValveTrainZoomWindow(VTdbZoomPercent);
    if (basMorvanel::EnableValveTrainDynamicDuration && DynamicDurationShown)
        UpdateDynamicDuration();
}

void DatabasePage::DrawDatabaseFileVelocity()
{
    if (!doc_.ValveTrainOpen())
        return;
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    // As for the lift graphs, the chart is drawn at full scale and the kept level is applied again
    // at the end.
    if (VTdbZoomPercent != 10) {
        const int keep = VTdbZoomPercent;
        ChangeValveTrainZoomWindow(10);
        VTdbZoomPercent = keep;
    }
    // The range comes from the file's own velocity limits, where the lift graphs use a fixed 0 to
    // 5000. The same upper limit becomes the top of the scale labels.
    vtStripChartdb->setFullScaleLow(h.VelLowLimit);
    vtStripChartdb->setFullScaleHigh(h.VelHighLimit);
    vtLabelKind_ = 3;
    vtScaleTop_ = h.VelHighLimit;
    UpdateVTScaleLabels();
    RefillVtProperties();
    vtStripChartdb->Clear();
    vtStripChartdb->setBackColor(h.GraphBackColor);
    vtStripChartdb->setPlotColor(h.GraphBackColor);
    vtStripChartdb->setGridColor(h.GridLineColor);
    vtStripChartdb->setNumChannels(2);
    // Trace 0 is the baseline and keeps its lift look; trace 1 has the separate velocity colour
    // and width.
    const std::pair<int32_t, int16_t> looks[] = {{h.BaselineColor, h.BaselineWidth}, {h.VelDataLineColor, h.VelDataLineWidth}};
    for (int t = 0; t < 2; ++t) {
        vtStripChartdb->setChannel(t);
        vtStripChartdb->setChannelLineStyle(0);
        vtStripChartdb->setChannelColor(looks[t].first);
        vtStripChartdb->setChannelLineWidth(looks[t].second);
    }
    AddTraces(vtStripChartdb, database::ValveTrainVelocityTraces(h, doc_.WorkingVelocity(), doc_.CurrentStep()));
    vtStripChartdb->Refresh();
    vtStripChartdb->setXMin(0);
    vtStripChartdb->setXMax(720);
    if (VTdbZoomPercent != 10)
        ChangeValveTrainZoomWindow(VTdbZoomPercent);
}

void DatabasePage::UpdateVTStripValues(double x, bool skipSubtraction)
{
    // Works out all the values for one cursor position from the working data of the current step.
    // It does not test for an open file itself; the methods below do so before they call it.
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    const records::ReadOut r = records::ComputeReadOut(x, skipSubtraction, doc_.Working(), doc_.CurrentStep(),
                                                         h.EncoderResolution, doc_.ValveTrain().rpm, doc_.Scaling());
    // The cursor goes to the position the read-out was made for, which need not be exactly x.
    vtStripChartdb->setCursorX(r.cursorX);
    lblDegreeData->setText(r.degree);
    lblDataData->setText(r.data);
    lblBaselineData->setText(r.baseline);
    lblDeltaData->setText(r.delta);
    lblDataBaseLineRPM->setText(QString::number(r.baselineRpm));
    // A step without data shows an empty speed instead of a 0 that could be taken for a
    // measurement.
    lblDataRPM->setText(r.dataStep ? QString::number(r.dataRpm) : QString());
    const uint32_t back = static_cast<uint32_t>(h.GraphBackColor);
    SetReadOutColour(lblDataBaseLineRPM, h.BaselineColor, back);
    SetReadOutColour(lblBaselineData, h.BaselineColor, back);
    SetReadOutColour(lblDataRPM, h.DataLineColor, back);
    SetReadOutColour(lblDataData, h.DataLineColor, back);
    SetReadOutColour(lblDeltaData, h.DeltaLineColor, back);
    LastVTdbRPM = r.dataRpm;
}

void DatabasePage::ShowStep(int step)
{
    if (!VTdbFileOpen())
        return;
    // The step is set first, as the drawing, the read-out and the analysis below all ask the
    // document for the current step.
    doc_.SetCurrentStep(step);
    NewDrawDatabaseFile(VTdbGraphType);
    UpdateVTStripValues(vtStripChartdb->CursorX(), false);
    ValveTraindb->setFocus();
    RefreshStepAnalysis();
}

void DatabasePage::ShiftDegrees(bool plus)
{
    if (!VTdbFileOpen())
        return;
    doc_.ShiftDegrees(plus);
    NewDrawDatabaseFile(VTdbGraphType);
    RefreshStepAnalysis();
    const double x = vtStripChartdb->CursorX();
    // A cursor at 0, where ClearView leaves it, is read at 360 instead. As the read-out also
    // places the cursor, the first shift moves it there.
    UpdateVTStripValues(x == 0 ? 360 : x, false);
}

void DatabasePage::ShiftCounts(bool plus)
{
    if (!VTdbFileOpen())
        return;
    // The size of one shift is a program-wide setting, not a value of the file. The traces, bumps
    // and read-out are then all renewed from the shifted data.
    doc_.ShiftCounts(plus, basMorvanel::ValveTrainDatabaseShiftYAxisValue);
    NewDrawDatabaseFile(VTdbGraphType);
    RefreshStepAnalysis();
    const double x = vtStripChartdb->CursorX();
    UpdateVTStripValues(x == 0 ? 360 : x, false);
}

void DatabasePage::SetSmoothing(const QString& text)
{
    // Texts written by RefillVtProperties end here, as do edits made with no file open.
    if (basMorvanel::LoadingControls || !VTdbFileOpen())
        return;
    const double v = vb::Val(text);
    // A value out of range only corrects the box and leaves this call without storing or drawing
    // anything: -5 turns into 0 and 250 into 100.
    if (v < 0) {
        txtVTdbSmooth->setText(QStringLiteral("0"));
        return;
    }
    if (v > 100) {
        txtVTdbSmooth->setText(QStringLiteral("100"));
        return;
    }
    // Fractions are cut off, so 7.9 is stored as 7.
    doc_.SetSmoothingNumber(static_cast<int>(vb::Int(v)));
    NewDrawDatabaseFile(VTdbGraphType);
    const double x = vtStripChartdb->CursorX();
    UpdateVTStripValues(x == 0 ? 360 : x, false);
    RefreshStepAnalysis();
}

void DatabasePage::ChangeValveTrainZoomWindow(int index)
{
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    const database::Window w = database::ValveTrainZoomWindow(index, VTdbGraphType == 3, h.VelLowLimit, h.VelHighLimit,
                                                              vtStripChartdb->CursorX(), vtStripChartdb->CursorY());
    // The level has to be set before UpdateVTScaleLabels, which decides by it whether the window
    // in view is the full scale or a part of it.
    VTdbZoomPercent = index;
    ApplyWindow(vtStripChartdb, w);
    UpdateVTScaleLabels();
    ValveTraindb->setFocus();
}

void DatabasePage::UpdateVTScaleLabels()
{
    if (vtLabelKind_ < 0)
        return;
    const double bottom = vtStripChartdb->WindowBottom(), top = vtStripChartdb->WindowTop();
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    // At full scale the chart's own window is the reference. When zoomed, the full window is
    // worked out afresh, so the labels can be placed for the part in view. Only bottom and top are
    // used, hence the zeros for left and right.
    const database::Window full =
        VTdbZoomPercent >= 10 ? database::Window{0, 0, bottom, top}
                              : database::ValveTrainZoomWindow(10, vtLabelKind_ == 3, h.VelLowLimit, h.VelHighLimit, 0, 0);
    const QStringList labels =
        database::ValveTrainScaleLabels(vtLabelKind_, vtScaleTop_, h.VelLowLimit, full.bottom, full.top, bottom, top);
    // value() gives an empty text past the end of the list, so a shorter list blanks the remaining
    // labels.
    for (int k = 0; k < 10; ++k)
        lblVTStripTicdb[k]->setText(labels.value(k));
}

void DatabasePage::RefreshStepAnalysis()
{
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    // The data goes in before the search, which works on what was set last. The methods that
    // change step, shift or smoothing call this so that the bumps match the graph.
    stepAnalysis_.SetData(doc_.Working(), doc_.CurrentStep(), h.EncoderResolution, doc_.Scaling());
    stepAnalysis_.FindBumps();
}

// ---- Printing ----

ports::CycleView DatabasePage::CycleViewForPrinting() const
{
    ports::CycleView v;
    // The channel, labels and scroll position are copies taken now, but signalRange asks the page
    // again on every call. It captures the page, so the view must not outlive it.
    v.stripChartChannel = std::clamp(CycledbStripChartChannel, 1, records::kDataSets);
    for (QLabel* l : lblStripTicdb)
        v.scaleLabels << l->text();
    v.scrollPosition = dbScroll->value();
    v.signalRange = [this](int cycle) { return FindCycledbSignalRange(cycle); };
    return v;
}

ports::ValveTrainView DatabasePage::ValveTrainViewForPrinting()
{
    ports::ValveTrainView v;
    v.graphType = VTdbGraphType;
    for (QLabel* l : lblVTStripTicdb)
        v.scaleLabels << l->text();
    v.numberDegreesAverageLowest = basMorvanel::NumberDegreesAverageLowest;
    // These two let the print code hide the tool boxes and lock the page. Both act on this page
    // and need a second call with the opposite value to undo them.
    v.showToolBoxes = [this](bool show) { ShowValveTrainToolBoxes(show); };
    v.lockView = [this](bool lock) { DisableValveTrainPopupMenu(lock); };
    return v;
}

void DatabasePage::DisableValveTrainPopupMenu(bool disable)
{
    for (QWidget* w : {static_cast<QWidget*>(lvDatabase), static_cast<QWidget*>(lvdbCheckInfo),
                       static_cast<QWidget*>(frameVTdbGraphProperties), ValveTraindbpic})
        w->setEnabled(!disable);
    // The chart and its labels disappear while the lists and graph properties are disabled.
    // Passing false shows every label again, whatever its state was before.
    vtStripChartdb->setVisible(!disable);
    for (QLabel* l : lblVTStripTicdb)
        l->setVisible(!disable);
}
