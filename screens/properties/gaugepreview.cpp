// The previews of the gauge page: car gauge, LCD and LED readouts, progress bar and text label, the
// value slider's effect on them, and the car gauge's style chooser.
#include "screens/properties/gaugepage.h"
#include "screens/properties/pagekit.h"
#include "screens/properties/previewslider.h"

#include "screens/itemsetup.h"
#include "screens/pickers.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace screens::properties {

using records::ControlInfo;
using records::ControlKind;

namespace {
using common::Px;
}  // namespace

// Creates one preview widget for each gauge kind and shows only the one that fits the kind at
// hand; the rest stay hidden. The update methods gather the page's edits into a temporary record
// through PreviewRecord, pass it to the setup functions, then give the slider its range and mark
// the dialog changed; the text label skips the record and takes its colours directly.
// SliderScrolled carries the slider position to the shown preview and recolours the readouts, bar
// and label by alarm band. The widgets must be built first, because the other methods use their
// pointers unchecked.
void GaugePage::BuildPreviews(QWidget* preview) {
    const ControlKind kind = KindNow();
    picCar = new QWidget(preview);
    PlaceTwips(picCar, 525, 90, 4065, 3555);
    Car1 = new display::Car(picCar);
    PlaceTwips(Car1, 30, 30, 4005, 3495);
    connect(Car1, &display::Instrument::DblClick, this, &GaugePage::ChooseGaugeStyle);
    picLCD = new QWidget(preview);
    PlaceTwips(picLCD, 1725, 1395, 2010, 705);
    LCD = new display::NumLED(picLCD);
    PlaceTwips(LCD, 30, 30, 1950, 630);
    picLED = new QWidget(preview);
    PlaceTwips(picLED, 1725, 1395, 2010, 705);
    LED = new display::NumLED(picLED);
    PlaceTwips(LED, 30, 30, 1950, 630);
    picProg = new QWidget(preview);
    PlaceTwips(picProg, 570, 1395, 3750, 615);
    Prog = new display::GTProgress(picProg);
    Prog->setCaption(QStringLiteral("50%"));
    // Prog gets no position of its own here: the filter sizes it whenever picProg is resized.
    picProg->installEventFilter(this);
    lblText = new QLabel(QStringLiteral("Label1"), preview);
    lblText->setFrameShape(QFrame::Box);
    lblText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(15.75);
    lblText->setFont(f);
    PlaceTwips(lblText, 700, 1395, 2055, 570);
    // The LCD and LED holders occupy the same rectangle, so no more than one of them may be
    // visible.
    picCar->setVisible(kind == ControlKind::Car);
    picLCD->setVisible(kind == ControlKind::LCD);
    picLED->setVisible(kind == ControlKind::LED);
    picProg->setVisible(records::IsProgressBar(kind));
    lblText->setVisible(kind == ControlKind::Text);
}

bool GaugePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picProg && event->type() == QEvent::Resize)
        Prog->setGeometry(0, 0, picProg->width() - Px(10), picProg->height() - Px(10));
    return KindPage::eventFilter(watched, event);
}

// Limits come from the Edit fields, not from the text boxes, so those must be current before the
// call. The gauge style and its two flags are read back from Car1, which holds the choice until it
// is stored.
ControlInfo GaugePage::PreviewRecord() const {
    ControlInfo r;
    r.GaugeType = static_cast<int16_t>(Car1->GaugeType());
    r.ShowWarning = Car1->ShowWarning();
    r.ShowDanger = Car1->ShowDanger();
    r.Description = txtDescription->text();
    r.Unit = txtUnit->text();
    r.LowValue = EditLowValue;
    r.LowAlarm = EditLowAlarm;
    r.HighAlarm = EditHighAlarm;
    r.HighValue = EditHighValue;
    r.NormalColor = static_cast<int32_t>(picLow->Color());
    r.HighAlarmColor = static_cast<int32_t>(picHigh->Color());
    r.BackColor = static_cast<int32_t>(picBackColor->Color());
    // A combo box with no selection reports -1, which becomes 0 here.
    r.Orientation = static_cast<int16_t>(std::max(0, cmbOrientation->currentIndex()));
    return r;
}

// Call this after SetupSliderMinMax, since the tick sizes are worked out from the slider's
// maximum.
int GaugePage::SliderTicks(bool largeFromSteps) {
    PreviewSlider& s = frame_.Slider();
    const ChangeSizes sizes = s.FindBestChangeSize(s.maximum());
    s.setTickInterval(sizes.small);
    s.setPageStep(largeFromSteps ? sizes.large : 5);
    return sizes.small;
}

void GaugePage::UpdateCarGauge() {
    SetupCarProperties(*Car1, PreviewRecord());
    // The captions as typed, and the step as its text begins.
    Car1->setCaptionIndex(0);
    Car1->setCaption(txtDescription->text());
    Car1->setCaptionIndex(1);
    Car1->setCaption(txtUnit->text());
    Car1->setTickStep(vb::Val(txtDelta->text()));
    Car1->setToolTip(QString());
    // The range is read from Car1 after its setup, so the slider covers the scale the gauge really
    // shows.
    frame_.Slider().SetupSliderMinMax(Car1->ScaleMin(), Car1->ScaleMax());
    frame_.MarkChanged();
}

void GaugePage::UpdateLCDGauge() {
    display::NumLED* led = KindNow() == ControlKind::LCD ? LCD : LED;
    // Saved before the setup, which may change the digit count, so that it can be put back below.
    const int digits = led->Digits();
    SetupLCDProperties(*led, PreviewRecord());
    led->setToolTip(QString());
    frame_.Slider().SetupSliderMinMax(vb::Val(txtLowValue->text()), vb::Val(txtHighValue->text()));
    // The digits follow the high value; an empty box keeps them.
    if (txtHighValue->text().isEmpty()) led->setDigits(digits);
    SliderTicks(true);
    frame_.MarkChanged();
}

void GaugePage::UpdateProgGauge() {
    PreviewSlider& s = frame_.Slider();
    s.SetupSliderMinMax(vb::Val(txtLowValue->text()), vb::Val(txtHighValue->text()));
    ControlInfo r = PreviewRecord();
    // The limits are read back from the slider, so bar and slider share one range; the slider must
    // therefore be set up first.
    r.LowValue = s.minimum();
    r.HighValue = s.maximum();
    r.Style = static_cast<int16_t>(Prog->Style());
    r.Appearance = static_cast<int16_t>(Prog->Appearance());
    SetupProgProperties(*Prog, r);
    Prog->setForeColor(picBackColor->Color());
    Prog->setToolTip(QString());
    // Orientation index 1 makes the holder tall and narrow, 615 by 3500; the resize then reaches
    // Prog through eventFilter.
    if (cmbOrientation->currentIndex() == 1) PlaceTwips(picProg, 2300, 100, 615, 3500);
    else PlaceTwips(picProg, 570, 1395, 3750, 615);
    SliderTicks(false);
    frame_.MarkChanged();
}

void GaugePage::UpdateTextGauge() {
    SetLabelColours(*lblText, picLow->Color(), picBackColor->Color());
    frame_.Slider().SetupSliderMinMax(vb::Val(txtLowValue->text()), vb::Val(txtHighValue->text()));
    SliderTicks(true);
    frame_.MarkChanged();
}

// Tests run from the highest limit down, and a value equal to a limit belongs to the band above
// it. With limits 0, 80 and 90, 85 gives picAlarm and 90 gives picHigh. Below the low value the
// result is null, and callers keep the present colour.
const ColorBox* GaugePage::BandBox(double v) const {
    if (v >= EditHighAlarm) return picHigh;
    if (v >= EditLowAlarm) return picAlarm;
    if (v >= EditLowValue) return picLow;
    return nullptr;
}

void GaugePage::SliderScrolled(int v) {
    const ControlKind kind = KindNow();
    if (kind == ControlKind::Car) {
        Car1->setValue(v);
    } else if (kind == ControlKind::LCD || kind == ControlKind::LED) {
        display::NumLED* led = kind == ControlKind::LCD ? LCD : LED;
        led->setValue(v);
        if (const ColorBox* band = BandBox(led->Value())) led->setOnColor(band->Color());
    } else if (records::IsProgressBar(kind)) {
        // The caption is the value's share of the maximum: 50 with a maximum of 200 reads "25%".
        Prog->setValue(static_cast<float>(v));
        // A bar without a maximum shows no share.
        Prog->setCaption(Prog->Max() == 0 ? QString()
                                          : vb::Format(100.0 * Prog->Value() / Prog->Max(), QStringLiteral("0")) +
                                                QStringLiteral("%"));
        if (const ColorBox* band = BandBox(Prog->Value())) Prog->setFloodColor(band->Color());
    } else if (kind == ControlKind::Text) {
        // Signal entry 16 shows a fixed time pattern, whatever the slider position, and leaves the
        // colours alone.
        if (cmbSignal->currentIndex() == 16) {
            lblText->setText(QStringLiteral("000:00:00"));
            return;
        }
        lblText->setText(QString::number(v));
        // Passing the label's own background back in means only the text colour changes with the
        // band.
        if (const ColorBox* band = BandBox(v)) SetLabelColours(*lblText, band->Color(), LabelBackColor(*lblText));
    }
}

void GaugePage::ChooseGaugeStyle() {
    frmCarGauges chooser(frame_.DialogWidget());
    const int entry = chooser.Pick();
    // Leaves the gauge untouched when the result is not a sample index, and guards the table
    // lookup below.
    if (entry < 0 || entry > 5) return;
    const GaugeSample& e = kGaugeSamples[static_cast<size_t>(entry)];
    // These must be on Car1 before UpdateCarGauge runs, because PreviewRecord reads them from
    // there.
    Car1->setGaugeType(e.style);
    Car1->setShowWarning(e.warning);
    Car1->setShowDanger(e.danger);
    PlaceCarBandPictures(e.style, e.warning, e.danger);
    // Entry 0 also fills in a 0 to 100 scale with a step of 10, and entry 3 empties both captions;
    // the other entries keep the texts as typed.
    if (entry == 0) {
        txtLowValue->setText(QStringLiteral("0"));
        txtLowAlarm->setText(QStringLiteral("80"));
        txtHighAlarm->setText(QStringLiteral("90"));
        txtHighValue->setText(QStringLiteral("100"));
        txtDelta->setText(QStringLiteral("10"));
    } else if (entry == 3) {
        txtDescription->clear();
        txtUnit->clear();
    }
    UpdateCarGauge();
}

}  // namespace screens::properties
