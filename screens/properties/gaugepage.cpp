/*
 * Edits the settings of gauge-like screen items: a record fills the widgets, a preview follows the
 * edits, and the result goes back to the record and onto the live item. Build must come first,
 * then Load, then AfterLoad, which restores the counter state; Validate is the strict check that
 * belongs before Store and ApplyLive. Part of the state lives in the previews: Car1 holds the
 * gauge style and zones, and lblText holds the chosen font, so Store reads them for each kind of
 * item. The frame's loading flag lets code change many fields without a preview refresh for each
 * one.
 */
#include "screens/properties/gaugepage.h"

#include "screens/properties/pagekit.h"
#include "screens/properties/previewslider.h"

#include "screens/itemsetup.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace screens::properties {

using records::ControlInfo;
using records::ControlKind;

namespace {
// Layout units are twips, 15 to the pixel, so a row of 345 is 23 pixels high.
constexpr double kCaptionWidth = 1035, kField = 1095, kRow = 345;
constexpr double kRight = 2430, kRightCaption = 1605, kRightField = 4080;
// Positions in the signal list, which are also the numbers stored in the record's Signal.
// Reordering that list means changing these and the name table in TipText too.
constexpr int kElapsed = 16, kCyclePosition = 8, kTestPosition = 9;

bool IsCounter(int signal) { return signal == kCyclePosition || signal == kTestPosition || signal == kElapsed; }
QString Decimal(int32_t v) { return QString::number(v); }
}  // namespace

ControlKind GaugePage::KindNow() const { return records::KindOf(frame_.Kind()); }

// The widgets must exist before Connect, and Connect must run before the lists are filled:
// cmbVoltage gets its entries only from the handler on cmbType.
void GaugePage::Build(QWidget* general, QWidget*, QWidget* preview) {
    BuildPage(general);
    BuildPreviews(preview);
    Connect();
    // The lists, each on its first entry.
    const ControlKind kind = KindNow();
    QStringList sources = records::SignalSourceTexts();
    // Only a text readout is offered the last source; for the other kinds the list is one entry
    // shorter.
    if (kind != ControlKind::Text) sources.removeLast();
    RefillList(cmbSignal, sources);
    RefillList(cmbType, records::SignalTypeTexts());
    RefillList(cmbLowAlarm, records::AlarmActionTexts());
    RefillList(cmbHighAlarm, records::AlarmActionTexts());
    RefillList(cmbInvert, records::YesNoTexts());
    RefillList(cmbOrientation, records::OrientationTexts());
}

void GaugePage::BuildPage(QWidget* general) {
    picCarGeneral = new QWidget(general);
    PlaceTwips(picCarGeneral, 60, 60, 5565, 3630);
    QWidget* p = picCarGeneral;
    // The number n matters beyond layout: SetupSignalVariables switches captions 2 to 10 as one
    // run, and Load retitles 11 and shows or hides 41 to 43. The extra 30 twips set the caption a
    // little below the top of its field.
    const auto caption = [&](int n, const QString& text, double left, double top, double width) {
        z[static_cast<size_t>(n)] = AddCaption(p, text, left, top + 30, width);
        return z[static_cast<size_t>(n)];
    };
    caption(0, QStringLiteral("Description:"), 0, 0, kCaptionWidth);
    txtDescription = AddFieldBox(p, BlankRecord().Description, kField, 0, 4395);
    caption(1, QStringLiteral("Signal:"), 0, kRow, kCaptionWidth);
    cmbSignal = AddList(p, {}, kField, kRow, 2025);
    caption(2, QStringLiteral("Type:"), 0, 2 * kRow, kCaptionWidth);
    cmbType = AddList(p, {}, kField, 2 * kRow, 2025);
    caption(3, QStringLiteral("Voltage:"), 0, 3 * kRow, kCaptionWidth);
    cmbVoltage = AddList(p, {}, kField, 3 * kRow, 2025);
    const QString limits[] = {QStringLiteral("Low Value:"), QStringLiteral("Low Alarm:"), QStringLiteral("High Alarm:"),
                              QStringLiteral("High Value:")};
    // Same order as the texts in limits, since one index picks caption, row and box: i = 2 gives
    // "High Alarm:", caption 6, and txtHighAlarm at 6 * 345 = 2070.
    std::array<QLineEdit**, 4> boxes = {&txtLowValue, &txtLowAlarm, &txtHighAlarm, &txtHighValue};
    for (int i = 0; i < 4; ++i) {
        caption(4 + i, limits[i], 0, (4 + i) * kRow, kCaptionWidth);
        *boxes[static_cast<size_t>(i)] = AddTextBox(p, kField, (4 + i) * kRow, 1020);
    }
    // The band colours stand between the rows that bound their bands.
    picLow = new ColorBox(p, 2175, 4.5 * kRow);
    picAlarm = new ColorBox(p, 2175, 5.5 * kRow);
    picHigh = new ColorBox(p, 2175, 6.5 * kRow);
    picAlarm->SetColor(common::SysWindowBackground);  // the design colour a car item stores
    // Remembered because PlaceCarBandPictures moves these boxes about for a car and needs the
    // original places to return them to.
    lowPicture_ = picLow->pos();
    alarmPicture_ = picAlarm->pos();
    highPicture_ = picHigh->pos();
    caption(43, QStringLiteral("Unit:"), kRight, kRow, kRightCaption);
    txtUnit = AddFieldBox(p, BlankRecord().Unit, kRightField, kRow, 1380);
    caption(42, QStringLiteral("Delta:"), kRight, 2 * kRow, kRightCaption);
    txtDelta = AddTextBox(p, kRightField, 2 * kRow, 1380);
    caption(41, QStringLiteral("Orientation:"), kRight, 3 * kRow, kRightCaption);
    cmbOrientation = AddList(p, {}, kRightField, 3 * kRow, 1380);
    caption(8, QStringLiteral("Low Alarm Action:"), kRight, 4 * kRow, kRightCaption);
    cmbLowAlarm = AddList(p, {}, kRightField, 4 * kRow, 1380);
    caption(9, QStringLiteral("High Alarm Action:"), kRight, 5 * kRow, kRightCaption);
    cmbHighAlarm = AddList(p, {}, kRightField, 5 * kRow, 1380);
    caption(10, QStringLiteral("Invert Signal:"), kRight, 6 * kRow, kRightCaption);
    cmbInvert = AddList(p, {}, kRightField, 6 * kRow, 1380);
    caption(11, QStringLiteral("Back Color:"), kRight, 7 * kRow, kRightCaption);
    picBackColor = new ColorBox(p, kRightField, 7 * kRow);
    lblTxtFontlbl = AddCaption(p, QStringLiteral("Font:"), 0, 8 * kRow + 90, kCaptionWidth);
    lblTxtFont = new QLabel(p);
    lblTxtFont->setFrameShape(QFrame::Box);
    PlaceTwips(lblTxtFont, kField, 8 * kRow + 60, 3840, 285);
    btnChangeTxtFont = AddButton(p, QStringLiteral(">>"), 5010, 8 * kRow + 45, 370, 320);
    btnChangeTxtFont->setToolTip(QStringLiteral("Change Font"));
    lblAlarmNote = AddAlarmNote(p, 0, 9 * kRow + 120, 5565);
    // Hidden until Load finds a progress bar, but created for every kind because Store reads the
    // list regardless.
    z[41]->hide();
    cmbOrientation->hide();
    for (ColorBox* box : {picLow, picAlarm, picHigh}) box->raise();
}

void GaugePage::Connect() {
    // The variable is captured by reference, so it must live as long as the connection; the four
    // passed below are members of this page.
    const auto valueBox = [this](QLineEdit* box, int32_t& variable) {
        connect(box, &QLineEdit::textChanged, this, [this, box, &variable] { ValueTextChanged(box, variable); });
    };
    valueBox(txtLowValue, EditLowValue);
    valueBox(txtLowAlarm, EditLowAlarm);
    valueBox(txtHighAlarm, EditHighAlarm);
    valueBox(txtHighValue, EditHighValue);
    // An emptied description leaves the preview as it was. While loading, nothing is redrawn here,
    // as Load updates the preview itself once its fields are set.
    connect(txtDescription, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.isEmpty() && !frame_.Loading()) RefreshPreview();
    });
    for (QLineEdit* carOnly : {txtUnit, txtDelta})
        connect(carOnly, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (!t.isEmpty() && !frame_.Loading() && KindNow() == ControlKind::Car) UpdateCarGauge();
        });
    // The voltage ranges depend on the type, so choosing a type replaces the voltage list and the
    // earlier choice in it. An index below 0 means that no type is selected, and there is no range
    // to look up.
    connect(cmbType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        RefillList(cmbVoltage, records::VoltageRangeTexts(i));
        frame_.MarkChanged();
    });
    for (QComboBox* plain : {cmbVoltage, cmbLowAlarm, cmbHighAlarm, cmbInvert})
        connect(plain, &QComboBox::currentIndexChanged, this, [this] { frame_.MarkChanged(); });
    // Load sets this list as well, for cars too, so a change made while loading must neither count
    // as an edit nor redraw the bar.
    connect(cmbOrientation, &QComboBox::currentIndexChanged, this, [this] {
        if (frame_.Loading()) return;
        frame_.MarkChanged();
        UpdateProgGauge();
    });
    connect(cmbSignal, &QComboBox::currentIndexChanged, this, &GaugePage::SignalChosen);
    for (ColorBox* box : {picLow, picAlarm, picHigh, picBackColor})
        connect(box, &ColorBox::doubleClicked, this, [this, box] { ChooseColour(box); });
    connect(btnChangeTxtFont, &QPushButton::clicked, this,
            [this] { ShowLabelProperties(frame_, *lblText, *lblTxtFont, cmd); });
}

// Keeps the last number read when the box is empty or holds none, so the preview does not jump
// while the operator retypes. The variable follows the text even during loading; only the redraw
// is held back. Text that is not wholly a number is refused later, by Validate.
void GaugePage::ValueTextChanged(QLineEdit* box, int32_t& variable) {
    if (!box->text().isEmpty()) {
        if (const auto v = LeadingLong(box->text())) variable = *v;
    }
    if (!frame_.Loading()) RefreshPreview();
}

// The namespace must be spelled out in the call, because the bare name would find this member
// instead of the free function. With no colour returned, box and preview stay as they are.
void GaugePage::ChooseColour(ColorBox* box) {
    if (const auto colour = properties::ChooseColour(*box)) {
        box->SetColor(*colour);
        RefreshPreview();
    }
}

void GaugePage::RefreshPreview() {
    const ControlKind kind = KindNow();
    if (kind == ControlKind::Car) UpdateCarGauge();
    else if (kind == ControlKind::LCD || kind == ControlKind::LED) UpdateLCDGauge();
    else if (records::IsProgressBar(kind)) UpdateProgGauge();
    else if (kind == ControlKind::Text) UpdateTextGauge();
}

// Reacts to the operator's choice only; a signal set during loading is handled by AfterLoad. A
// counter fixes the scale, texts and bands, and each path ends by clearing the loading flag it
// raised, without which later edits would no longer refresh the preview.
void GaugePage::SignalChosen(int i) {
    if (frame_.Loading() || i < 0) return;
    frame_.MarkChanged();
    const ControlKind kind = KindNow();
    if (i == kCyclePosition || i == kTestPosition) {
        frame_.SetLoading(true);
        CounterSignal = true;
        SetupSignalVariables(false);
        const int n = i == kCyclePosition ? frame_.Env().numberOfCycles : frame_.Env().numberOfSteps;
        const QString description = i == kCyclePosition ? QStringLiteral("Cycle") : QStringLiteral("Step");
        if (kind == ControlKind::Car) {
            // A counter on a car gauge takes style 3 without zones. These settings live in Car1
            // alone, and Store picks them up from there.
            Car1->setGaugeType(3);
            Car1->setShowWarning(false);
            Car1->setShowDanger(false);
            Car1->setScaleMax(n);
            // The index selects which caption the next setCaption writes: 0 is the description, 1
            // the unit.
            Car1->setCaptionIndex(0);
            Car1->setCaption(description);
        }
        txtLowValue->setText(QStringLiteral("0"));
        // The alarms sit at 80% and 90% of the count, rounded down. 31 steps give 24.8 and 27.9,
        // so 24 and 27; 5 steps give 4 and 4.5, so both alarms are 4.
        txtLowAlarm->setText(Decimal(static_cast<int32_t>(vb::Int(n - n * 0.2))));
        txtHighAlarm->setText(Decimal(static_cast<int32_t>(vb::Int(n - n * 0.1))));
        txtHighValue->setText(Decimal(n));
        txtDescription->setText(description);
        txtUnit->setText(QStringLiteral("Position"));
        if (kind == ControlKind::Car) {
            Car1->setScaleMin(0);
            Car1->setCaptionIndex(1);
            Car1->setCaption(QStringLiteral("Position"));
            // The gauge was already set directly above, so only the slider still needs the new
            // range, 0 to n.
            frame_.Slider().SetupSliderMinMax(Car1->ScaleMin(), Car1->ScaleMax());
        } else {
            RefreshPreview();
        }
    } else if (i == kElapsed) {
        frame_.SetLoading(true);
        SetupSignalVariables(false);
        CounterSignal = true;
        for (QLineEdit* box : {txtLowValue, txtLowAlarm, txtHighAlarm, txtHighValue}) box->setText(QStringLiteral("0"));
        txtDescription->setText(QStringLiteral("Elapsed Cycle Time"));
        lblText->setText(QStringLiteral("000:00:00"));
    } else if (CounterSignal) {
        // Leaving a counter for another signal opens the fields again but keeps the counter's
        // texts and limits. A change between two ordinary signals skips all of this.
        frame_.SetLoading(true);
        SetupSignalVariables(true);
        CounterSignal = false;
    }
    frame_.SetLoading(false);
}

// Reads the signal from cmbSignal, so the list must already stand on the new entry when this is
// called.
void GaugePage::SetupSignalVariables(bool enabled) {
    for (int n = 2; n <= 10; ++n) z[static_cast<size_t>(n)]->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, cmbVoltage, txtLowValue, txtLowAlarm, txtHighAlarm,
                                                      txtHighValue, cmbInvert, cmbLowAlarm, cmbHighAlarm})
        w->setEnabled(enabled);
    // On a counter the colour boxes stay usable even though the other fields are shut, and all
    // three bands take the low band's colour.
    if (IsCounter(cmbSignal->currentIndex())) {
        for (ColorBox* box : {picLow, picAlarm, picHigh}) box->setEnabled(true);
        picAlarm->SetColor(picLow->Color());
        picHigh->SetColor(picLow->Color());
    } else {
        for (ColorBox* box : {picLow, picAlarm, picHigh}) box->setEnabled(enabled);
    }
    // Entry 0 is no action. Validate relies on this when it skips the band check for counters.
    if (!enabled) {
        cmbLowAlarm->setCurrentIndex(0);
        cmbHighAlarm->setCurrentIndex(0);
    }
}

// A car has two zones but three rows for colours. In style 0 picLow moves to the alarm row as the
// warning and picHigh keeps the high row as the danger; in any other style picHigh moves to the
// alarm row and picLow keeps the low row. Both boxes are placed on each call, since an earlier
// style may have moved either one.
void GaugePage::PlaceCarBandPictures(int style, bool showWarning, bool showDanger) {
    // The picture holding the warning colour stands in the alarm row.
    ColorBox* warning = style == 0 ? picLow : picHigh;
    ColorBox* danger = style == 0 ? picHigh : picLow;
    warning->move(alarmPicture_);
    danger->move(danger == picLow ? lowPicture_ : highPicture_);
    warning->setVisible(showWarning);
    danger->setVisible(showDanger);
}

// Sets the fields common to all kinds first, then those of the kind at hand, and updates that
// kind's preview after its values are in place.
void GaugePage::Load(const ControlInfo& r) {
    const ControlKind kind = KindNow();
    txtDescription->setText(r.Description.Trimmed().trimmed());
    cmbSignal->setCurrentIndex(r.Signal);
    cmbType->setCurrentIndex(r.Type);
    // Must follow the type: a change of type refills this list, which would discard a voltage set
    // before it.
    cmbVoltage->setCurrentIndex(r.Voltage);
    picLow->SetColor(static_cast<uint32_t>(r.NormalColor));
    picHigh->SetColor(static_cast<uint32_t>(r.HighAlarmColor));
    txtLowValue->setText(Decimal(r.LowValue));
    txtLowAlarm->setText(Decimal(r.LowAlarm));
    txtHighAlarm->setText(Decimal(r.HighAlarm));
    txtHighValue->setText(Decimal(r.HighValue));
    cmbLowAlarm->setCurrentIndex(r.LowAlarmAction);
    cmbHighAlarm->setCurrentIndex(r.HighAlarmAction);
    cmbInvert->setCurrentIndex(r.Invert);
    const bool car = kind == ControlKind::Car, text = kind == ControlKind::Text;
    for (QWidget* w : std::initializer_list<QWidget*>{lblTxtFontlbl, lblTxtFont, btnChangeTxtFont}) w->setVisible(text);
    for (QWidget* w : std::initializer_list<QWidget*>{z[43], txtUnit, z[42], txtDelta}) w->setVisible(car);
    if (car) {
        // A car shows its zones with picLow and picHigh only; PlaceCarBandPictures puts one of
        // them in this box's row.
        picAlarm->hide();
        txtUnit->setText(r.Unit.Trimmed().trimmed());
        Car1->setGaugeType(r.GaugeType);
        Car1->setShowWarning(r.ShowWarning);
        Car1->setShowDanger(r.ShowDanger);
        PlaceCarBandPictures(r.GaugeType, r.ShowWarning, r.ShowDanger);
        EditLowValue = r.LowValue;
        txtDelta->setText(Decimal(r.Delta));
        picBackColor->SetColor(static_cast<uint32_t>(r.BackColor));
        cmbOrientation->setCurrentIndex(r.Orientation);
        UpdateCarGauge();
    } else if (records::IsProgressBar(kind)) {
        // For a bar the same box edits the text colour, so it is loaded from ForeColor instead of
        // BackColor.
        z[11]->setText(QStringLiteral("Text Color:"));
        z[41]->show();
        cmbOrientation->show();
        txtUnit->setText(r.Unit.Trimmed().trimmed());
        picAlarm->SetColor(static_cast<uint32_t>(r.LowAlarmColor));
        picBackColor->SetColor(static_cast<uint32_t>(r.ForeColor));
        cmbOrientation->setCurrentIndex(r.Orientation);
        UpdateProgGauge();
        // The preview bar opens horizontal, in the kind's style.
        Prog->setOrientation(0);
        // The style numbers do not follow the kinds' order: Prog1 is 1, Prog2 is 0 and Prog3 is 2.
        Prog->setStyle(kind == ControlKind::Prog1 ? 1 : kind == ControlKind::Prog2 ? 0 : 2);
    } else {
        picAlarm->SetColor(static_cast<uint32_t>(r.LowAlarmColor));
        picBackColor->SetColor(static_cast<uint32_t>(r.BackColor));
        if (text) {
            lblTxtFont->setText(FontSummary(r.FontName.Trimmed().trimmed(), r.FontSize, r.FontBold, r.FontItalic));
            QFont f(r.FontName.Trimmed().trimmed());
            // Qt accepts only positive point sizes; with 0 or less the font keeps its default
            // size.
            if (r.FontSize > 0) f.setPointSizeF(r.FontSize);
            f.setBold(r.FontBold);
            f.setItalic(r.FontItalic);
            // The preview label is where the page keeps its font: Store and ApplyLive both read it
            // from here.
            lblText->setFont(f);
            lblText->setText(r.Signal == kElapsed ? QStringLiteral("000:00:00") : QStringLiteral("0"));
            UpdateTextGauge();
        } else {
            UpdateLCDGauge();
        }
    }
}

// Puts an item stored on a counter into the counter state, which SignalChosen does not do during
// loading. The stored limits stay untouched, even when they are out of order.
void GaugePage::AfterLoad() {
    const int i = cmbSignal->currentIndex();
    if (!IsCounter(i)) return;
    CounterSignal = true;
    SetupSignalVariables(false);
    if (i != kElapsed) lblText->setText(QString::number(frame_.Env().numberOfCycles));
}

// Returns the message for the first problem found, or an empty string when the page can be
// applied. The check is stricter than the preview: "12x" or an empty box is refused. Delta is
// checked for a car only and must fit 16 bits, so 40000 fails.
QString GaugePage::Validate() const {
    const std::pair<const QLineEdit*, const char*> limits[] = {
        {txtLowValue, "Low Value:"}, {txtLowAlarm, "Low Alarm:"}, {txtHighAlarm, "High Alarm:"}, {txtHighValue, "High Value:"}};
    for (const auto& [box, name] : limits)
        if (!WholeLong(box->text())) return InvalidValueMessage(QLatin1String(name), box->text());
    if (KindNow() == ControlKind::Car && !WholeInteger(txtDelta->text()))
        return InvalidValueMessage(QStringLiteral("Delta:"), txtDelta->text());
    // A counter's limits are the program's, and its bands take no action.
    if (CounterSignal) return QString();
    // The band check works on a scratch record, so a refused page changes nothing. Store does not
    // write ChildType, and the rules differ by kind, so it is set first. A Low Alarm of 9500 with
    // a High Alarm of 9000 is refused here.
    ControlInfo r;
    r.ChildType = frame_.Kind();
    Store(r);
    return UnreachableBandMessage(r);
}

// Writes the same fields for every kind, so widgets hidden for a kind must still exist and hold
// sensible values.
void GaugePage::Store(ControlInfo& r) const {
    const QFont f = lblText->font();
    r.GaugeType = static_cast<int16_t>(Car1->GaugeType());
    r.ShowWarning = Car1->ShowWarning();
    r.ShowDanger = Car1->ShowDanger();
    r.Description = txtDescription->text();
    r.Unit = txtUnit->text();
    r.Signal = static_cast<int16_t>(cmbSignal->currentIndex());
    r.Type = static_cast<int16_t>(cmbType->currentIndex());
    r.Voltage = static_cast<int16_t>(cmbVoltage->currentIndex());
    // Text that is no valid number leaves the record's own value in place. Fractions round half to
    // even: 1.5 and 2.5 both become 2.
    r.LowValue = WholeLong(txtLowValue->text()).value_or(r.LowValue);
    r.LowAlarm = WholeLong(txtLowAlarm->text()).value_or(r.LowAlarm);
    r.HighAlarm = WholeLong(txtHighAlarm->text()).value_or(r.HighAlarm);
    r.HighValue = WholeLong(txtHighValue->text()).value_or(r.HighValue);
    // Only a gauge shows its step; the other kinds store the page's initial 0.
    r.Delta = KindNow() == ControlKind::Car ? WholeInteger(txtDelta->text()).value_or(r.Delta) : int16_t{0};
    r.LowAlarmAction = static_cast<int16_t>(cmbLowAlarm->currentIndex());
    r.HighAlarmAction = static_cast<int16_t>(cmbHighAlarm->currentIndex());
    // The names do not line up: the middle box is the low alarm colour, while picLow holds the
    // normal colour.
    r.LowAlarmColor = static_cast<int32_t>(picAlarm->Color());
    r.NormalColor = static_cast<int32_t>(picLow->Color());
    r.HighAlarmColor = static_cast<int32_t>(picHigh->Color());
    // One box serves both colours, and Load reads back the one its kind uses.
    r.BackColor = static_cast<int32_t>(picBackColor->Color());
    r.ForeColor = static_cast<int32_t>(picBackColor->Color());
    r.Invert = static_cast<int16_t>(cmbInvert->currentIndex());
    // A list without a selection reports -1, which is stored as 0.
    r.Orientation = static_cast<int16_t>(std::max(0, cmbOrientation->currentIndex()));
    r.FontName = f.family();
    // Qt reports -1 for a font sized in pixels; Load treats such a size as not given.
    r.FontSize = static_cast<float>(f.pointSizeF());
    r.FontBold = f.bold();
    r.FontItalic = f.italic();
}

QString GaugePage::TipText() const {
    static const char* const kCounterNames[] = {"Cycle Position",        "Test Position",  "Drive: Actual RPM",
                                                "Drive: Current",        "Drive: Horse Power", "Drive: Voltage",
                                                "Drive: HeatSink Temp.", "Test: Commanded RPM", "Elased Cycle Time"};
    const int i = cmbSignal->currentIndex();
    QString tip;
    // Signals 0 to 7 are channels; from 8 on the name comes from the table, offset by 8, so signal
    // 9 reads entry 1. With nothing selected the tip has no prefix.
    if (i >= 0 && i <= 7) tip = QStringLiteral("Channel: %1 - ").arg(i);
    else if (i >= 8 && i <= kElapsed) tip = QLatin1String(kCounterNames[i - 8]) + QStringLiteral(" - ");
    if (KindNow() == ControlKind::Text && i == kElapsed) return tip + QStringLiteral("000:00:00");
    // All four texts go into one arg call, which replaces the markers in a single pass, so a "%2"
    // typed into a field is not itself replaced.
    return tip + QStringLiteral("Low Value: %1 - Low Alarm: %2 - High Alarm: %3 - High Value: %4")
                     .arg(txtLowValue->text(), txtLowAlarm->text(), txtHighAlarm->text(), txtHighValue->text());
}

// The type of the live element decides which setup runs, and a missing element is skipped. Most
// values come from r, but captions, tick step, font and tip are read from the page, so it must
// still show what was stored.
void GaugePage::ApplyLive(const ControlInfo& r, const LiveItem& live) {
    const ControlKind kind = KindNow();
    if (!live.element) return;
    if (auto* car = qobject_cast<display::Car*>(live.element)) {
        SetupCarProperties(*car, r);
        // The captions are set after the general setup, so the page's texts are the ones that
        // remain.
        car->setCaptionIndex(0);
        car->setCaption(txtDescription->text());
        car->setCaptionIndex(1);
        car->setCaption(txtUnit->text());
        car->setTickStep(vb::Val(txtDelta->text()));
    } else if (auto* led = qobject_cast<display::NumLED*>(live.element)) {
        SetupLCDProperties(*led, r);  // its digits from the high value, however it was typed
    } else if (auto* bar = qobject_cast<display::GTProgress*>(live.element); bar && records::IsProgressBar(kind)) {
        SetupProgProperties(*bar, r);
        bar->setForeColor(static_cast<uint32_t>(r.ForeColor));
        if (live.box) live.box->setResizeChild(true);
    } else if (auto* label = qobject_cast<QLabel*>(live.element)) {
        SetupTextProperties(*label, r);
        label->setFont(lblText->font());
    }
    live.element->setToolTip(TipText());
}

}  // namespace screens::properties
