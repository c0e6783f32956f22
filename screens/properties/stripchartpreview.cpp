// The strip chart's preview (channels, track, ticks, scale labels and synthetic traces) and the apply
// that puts the pages on the live chart.
#include "screens/properties/stripchartpage.h"
#include "screens/properties/pagekit.h"

#include "screens/stripchartitem.h"

#include "common/paths.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/display/strip.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QRandomGenerator>
#include <cmath>

namespace screens::properties {

using records::ControlInfo;

namespace {
// Not an RGB value: in Windows OLE colours the high bit marks a system colour, and the low byte is
// its index. PutTrack uses it as the back colour when a picture fills the track.
constexpr uint32_t kInactiveBorder = 0x8000000B;
}  // namespace

// Null until Build has made the frame. UpdateStripChart checks for that, but the other methods
// here dereference the result and so must run after Build.
display::Strip* StripChartPage::StripChart() const { return picStripChart ? picStripChart->Chart() : nullptr; }

void StripChartPage::PutChannels(display::Strip& chart) const {
    chart.setNumChannels(cmbNumSignals->currentIndex() + 1);
    // The chart's own count is read back, so no channel is addressed that it does not have.
    const int n = std::min(chart.NumChannels(), records::kDataSets);
    for (int c = 0; c < n; ++c) {
        // Channels count from 0 and data sets from 1, so channel 0 draws data set 1. The three
        // setters below name no channel and depend on this selection; the Low and High calls take
        // the channel themselves.
        chart.setChannel(c);
        chart.setChannelLineStyle(SCspc.DataSetLineStyle(c + 1));
        chart.setChannelLineWidth(SCspc.DataSetLineWidth(c + 1));
        chart.setChannelColor(static_cast<uint32_t>(SCspc.DataSetColor(c + 1)));
        chart.SetChannelLow(c, SCspc.DataSetLow(c + 1));
        chart.SetChannelHigh(c, SCspc.DataSetHigh(c + 1));
    }
}

void StripChartPage::PutTrack(display::Strip& chart, bool colour, uint32_t trackColour, const QString& picture) {
    const uint32_t grid = picGridColor->Color();
    chart.setGridColor(grid);
    chart.setXTicColor(grid);
    chart.setYTicColor(grid);
    if (colour) {
        // The picture goes first, so that the plain colour is what remains behind the traces.
        chart.ClearBackgroundPicture();
        chart.setPlotColor(trackColour);
        chart.setBackColor(trackColour);
    } else {
        // A path that names no readable file keeps the picture shown.
        const QString path = common::ResolvePath(picture);
        if (!picture.isEmpty() && QFileInfo::exists(path)) chart.LoadBackgroundPicture(path);
        chart.setBackColor(kInactiveBorder);
    }
}

void StripChartPage::UpDateStripChartSpecial(int i, bool clearList) {
    // Keeps the row and list handlers from storing or reacting while the controls are set. It ends
    // as false whatever it was before, unlike in ShowTexts.
    showing_ = true;
    if (clearList) {
        lstSCspcSigNum->clear();
        for (int n = 1; n <= cmbNumSignals->currentIndex() + 1; ++n)
            lstSCspcSigNum->addItem(QStringLiteral("Signal Number %1").arg(n));
        // Leaves no row current, so a later setCurrentRow(0), as in Load, counts as a change and
        // fires the row handler.
        lstSCspcSigNum->setCurrentRow(-1);
    }
    if (i >= 1 && i <= records::kDataSets) {
        cmbSCspcSignal->setCurrentIndex(SCspc.DataSetSignal(i));
        // The type must be set before the voltage: a changed type refills the voltage list and
        // selects its first entry, which would undo a voltage set earlier.
        cmbSCspcType->setCurrentIndex(SCspc.DataSetType(i));
        cmbSCspcVoltage->setCurrentIndex(SCspc.DataSetVoltage(i));
        cmbSCspcInvert->setCurrentIndex(SCspc.DataSetInvert(i));
        cmbSCspcLineType->setCurrentIndex(SCspc.DataSetLineStyle(i));
        picSCspcSignalColor->SetColor(static_cast<uint32_t>(SCspc.DataSetColor(i)));
    }
    showing_ = false;
    // Every channel is put again, not just that of data set i, since the number of signals may
    // have changed too.
    PutChannels(*StripChart());
}

void StripChartPage::UpdateStripChart() {
    // The general page's handlers are connected before Build makes the chart, so a call can arrive
    // with none.
    if (!picStripChart) return;
    if (optTrack[0]->isChecked()) lblTrackBackPicture->clear();
    PutTrack(*StripChart(), optTrack[0]->isChecked(), picTrackBackColor->Color(), lblTrackBackPicture->text());
    StripChart()->setXTicPlacement(cmbXTic->currentIndex());
    StripChart()->setYTicPlacement(cmbYTic->currentIndex());
    frame_.MarkChanged();
}

void StripChartPage::ChangeStripChartLabels(bool changeLabel) {
    // With 3 channels the index runs 1, 2, 3 and back to 1. An index left at 5 after the count
    // fell to 3 also returns to 1.
    if (changeLabel) StripLabelIndex = StripLabelIndex + 1 <= StripChart()->NumChannels() ? StripLabelIndex + 1 : 1;
    if (StripLabelIndex < 1 || StripLabelIndex > records::kDataSets) return;
    // The scale as the live chart labels it.
    picStripChart->ShowScale(SCspc, StripLabelIndex);
}

void StripChartPage::StripTick() {
    display::Strip& chart = *StripChart();
    StripChartTime += 0.1;
    const double t = StripChartTime;
    // A random number from 0 up to but not including 1, drawn anew at each call.
    const auto r = [] { return QRandomGenerator::global()->generateDouble(); };
    const int n = std::min(chart.NumChannels(), 15);
    for (int c = 0; c < n; ++c) {
        double v = 0;
        // Five shapes repeat over the channels, so channel 5 uses the formula of channel 0. The
        // values stay within -11 and 11 and take no account of a signal's Low and High, so a trace
        // can leave its scale.
        switch (c % 5) {
        case 0: v = 2 * std::cos(2 * t) + 5 * std::sin(0.3 * t) + r(); break;
        case 1: v = 3 * std::cos(0.5 * t) + 8 * std::sin(t); break;
        case 2: v = 2 * r() + 9 * std::sin(0.1 * t) * std::cos(t); break;
        case 3: v = 3 * std::sin(0.3 * t); break;
        default: v = 4 * std::sin(0.7 * t) + std::cos(0.2 * t); break;
        }
        chart.AddValue(c, static_cast<float>(v));
    }
}

// Takes everything from the record and nothing from the controls, so edits show only if Store has
// put them in r beforehand. An element of another type is left alone.
void StripChartPage::ApplyLive(const ControlInfo& r, const LiveItem& live) {
    auto* frame = qobject_cast<StripChartFrame*>(live.element);
    if (!frame) return;
    // The live chart set up from the record as the screen builds it (one point per channel at the
    // cycle's last step).
    frame->Setup(r, frame_.Env());
}

}  // namespace screens::properties
