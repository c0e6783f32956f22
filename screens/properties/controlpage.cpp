/*
 * Edits one pilot light, push button or toggle through a set of shared widgets whose layout
 * depends on the kind and, for lights, on the chosen signal. Build must run first, since it
 * creates the widgets the other methods use; Load then fills them from a record, Store reads them
 * back, and Validate tries Store on a scratch record. For the preview, slider moves and flash
 * ticks find the band of the slider's value, turn that band's colour into a picture name and show
 * it. PreviewBand remembers the band last drawn, so that an unchanged band is not drawn again.
 */
#include "screens/properties/controlpage.h"

#include "screens/properties/pagekit.h"
#include "screens/properties/previewslider.h"

#include "screens/itemsetup.h"
#include "screens/pickers.h"

#include "common/olecolor.h"
#include "common/paths.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace screens::properties {

using records::ControlInfo;
using records::ControlKind;

namespace {
// Index in the behaviour lists of a light that means flashing; it is compared with currentIndex,
// so it has to match the order of PilotLightBehaviorTexts.
constexpr int kFlash = 1;
}  // namespace

bool ControlPage::IsLight() const { return records::IsPilotLight(records::KindOf(frame_.Kind())); }
bool ControlPage::IsSwitchKind() const { return records::IsSwitch(records::KindOf(frame_.Kind())); }
bool ControlPage::IsPushButton() const { return records::KindOf(frame_.Kind()) == ControlKind::PushButton; }

// The order is a contract: 0 to 2 are the low, alarm and high bands, and adding 3 gives the same
// band's flash box, so band 1 pairs with box 4. ParseControlColor, Load and Store list the
// record's colours in this same order. An index outside 0 to 5 gives null.
ColorBox* ControlPage::Box(int colorIndex) const {
    const std::array<ColorBox*, 6> boxes = {picControlLow,    picControlAlarm,    picControlHigh,
                                            picControlLowOff, picControlAlarmOff, picControlHighOff};
    return colorIndex >= 0 && colorIndex < 6 ? boxes[static_cast<size_t>(colorIndex)] : nullptr;
}

// Creates the widgets of both layouts whatever the kind, fills the lists, and connects the
// handlers last, so that filling the lists and limit boxes here does not run them. The type list
// of a light is the exception, filled at the very end.
void ControlPage::Build(QWidget* general, QWidget*, QWidget* preview) {
    picControlGeneral = new QWidget(general);
    PlaceTwips(picControlGeneral, 60, 60, 5760, 3630);
    QWidget* p = picControlGeneral;
    // Keeps each label in z under the number n, because SetupButtonCombos and SetupVoltageControls
    // later move, rename or hide captions by that number. The numbers do not follow the order on
    // screen.
    const auto caption = [&](int n, const char* text, double left, double top, double width = 885) {
        z[static_cast<size_t>(n)] = AddCaption(p, QLatin1String(text), left, top, width);
    };
    caption(20, "Description:", 15, 75, 915);
    txtControlDescription = AddFieldBox(p, BlankRecord().Description, 1020, 0, 3525);
    caption(19, "Signal:", 45, 405);
    cmbControlSignal = AddList(p, {}, 1020, 345, 2025);
    caption(16, "Type:", 45, 765);
    cmbControlType = AddList(p, {}, 1020, 720, 2025);
    caption(17, "Voltage:", 15, 1140, 915);
    cmbControlVoltage = AddList(p, {}, 1020, 1095, 2025);
    caption(22, "Low Value:", 45, 1485);
    txtControlLowValue = AddTextBox(p, 1020, 1455, 1020);
    caption(24, "Low Alarm:", 45, 1830);
    txtControlLowAlarm = AddTextBox(p, 1020, 1800, 1020);
    caption(25, "High Alarm:", 45, 2175);
    txtControlHighAlarm = AddTextBox(p, 1020, 2145, 1020);
    caption(26, "High Value:", 45, 2520);
    txtControlHighValue = AddTextBox(p, 1020, 2490, 1020);
    for (QLineEdit* box : {txtControlLowValue, txtControlLowAlarm, txtControlHighAlarm, txtControlHighValue})
        box->setText(QStringLiteral("0"));
    picControlLow = new ColorBox(p, 2115, 1575);
    picControlLowOff = new ColorBox(p, 2565, 1575);
    picControlAlarm = new ColorBox(p, 2115, 1935);
    picControlAlarmOff = new ColorBox(p, 2565, 1935);
    picControlHigh = new ColorBox(p, 2115, 2295);
    picControlHighOff = new ColorBox(p, 2565, 2295);
    for (ColorBox* b : {picControlAlarm, picControlAlarmOff, picControlHigh, picControlHighOff})
        b->SetColor(common::SysWindowBackground);
    // One row per band, in twips. The caption sits 60 lower than its list to line up with the
    // list's text: the first list is at 1560, its caption at 1620.
    const double rows[3] = {1560, 1935, 2325};
    const int behaviourCaptions[3] = {21, 32, 34};
    for (size_t k = 0; k < 3; ++k) {
        caption(behaviourCaptions[k], "Behavior:", 2820, rows[k] + 60, 720);
        cmbBehavior[k] = AddList(p, {}, 3555, rows[k], 810);
        cmbControlAction[k] = AddList(p, {}, 4380, rows[k], 1200);
    }
    z[57] = new QLabel(QStringLiteral("Alarm"), p);
    z[57]->setAlignment(Qt::AlignCenter);
    PlaceTwips(z[57], 4590, 1080, 495, 195);
    z[48] = new QLabel(QStringLiteral("Action"), p);
    PlaceTwips(z[48], 4575, 1290, 495, 195);
    lblAlarmNote = AddAlarmNote(p, 45, 2940, 5600);
    imgControl = new QLabel(preview);
    imgControl->setScaledContents(true);
    PlaceTwips(imgControl, 525, 90, 4065, 3555);

    // The lists.
    if (IsSwitchKind()) {
        // Has to come after all the widgets above exist, since it moves and hides them.
        SetupButtonCombos();
    } else {
        cmbControlSignal->addItems(records::PilotLightSignalTexts());
        cmbControlSignal->setCurrentIndex(0);
        for (size_t k = 0; k < 3; ++k) RefillList(cmbBehavior[k], records::PilotLightBehaviorTexts());
    }
    for (QComboBox* action : cmbControlAction) RefillList(action, records::AlarmActionTexts());

    // The handlers.
    for (size_t k = 0; k < 3; ++k) {
        connect(cmbBehavior[k], &QComboBox::currentIndexChanged, this, [this, k](int i) {
            // While a record is loading, Load sets the visibility of the flash boxes itself.
            if (frame_.Loading()) return;
            // Behaviour 0 has no use for a flash colour, so its box is hidden; row k owns box k +
            // 3.
            if (IsLight()) Box(static_cast<int>(k) + 3)->setVisible(i != 0);
            frame_.MarkChanged();
        });
        // Choosing an action is an edit like any other.
        connect(cmbControlAction[k], &QComboBox::currentIndexChanged, this, [this] { frame_.MarkChanged(); });
    }
    connect(cmbControlSignal, &QComboBox::currentIndexChanged, this, [this] {
        if (frame_.Loading()) return;
        if (IsLight()) {
            // The layout follows the first five letters of the item, hence the clipped "Outpu" and
            // "Chann". An item with another beginning leaves the layout as it is.
            const QString head = cmbControlSignal->currentText().left(5);
            if (head == QLatin1String("Input") || head == QLatin1String("Outpu")) SetupVoltageControls(false);
            else if (head == QLatin1String("Chann")) SetupVoltageControls(true);
        }
        frame_.MarkChanged();
    });
    // Unlike its neighbours this handler does not stop while loading: Load picks the type and then
    // the voltage, and the voltage index only makes sense once the list holds the ranges of that
    // type. A negative index means no type is selected, so there are no ranges to fetch.
    connect(cmbControlType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        RefillList(cmbControlVoltage, records::VoltageRangeTexts(i));
        frame_.MarkChanged();
    });
    connect(cmbControlVoltage, &QComboBox::currentIndexChanged, this, [this] { frame_.MarkChanged(); });
    connect(txtControlDescription, &QLineEdit::textChanged, this, [this] { frame_.MarkChanged(); });
    for (QLineEdit* box : {txtControlLowValue, txtControlLowAlarm, txtControlHighAlarm, txtControlHighValue})
        connect(box, &QLineEdit::textChanged, this, [this] {
            // Load sets the four boxes one after another and calls UpdateControlInfo once at the
            // end, so the slider is not set up from a half-loaded mix of limits.
            if (frame_.Loading()) return;
            UpdateControlInfo();
            frame_.MarkChanged();
        });
    for (int i = 0; i < 6; ++i)
        connect(Box(i), &ColorBox::doubleClicked, this, [this, i] { PickPaletteColour(Box(i)); });
    // Must stay below the connects, because the type handler is what fills the voltage list.
    if (IsLight()) RefillList(cmbControlType, records::SignalTypeTexts());  // fills the voltage list
}

// Turns the light layout into the switch layout by hiding what a switch lacks and reusing other
// widgets in the freed places. It runs once, from Build, and appends to lists that are still
// empty.
void ControlPage::SetupButtonCombos() {
    for (QWidget* w : std::initializer_list<QWidget*>{z[16], z[24], z[25], z[26], cmbControlType, cmbControlVoltage,
                                                      picControlAlarm, txtControlLowValue, txtControlLowAlarm,
                                                      txtControlHighAlarm, txtControlHighValue})
        w->hide();
    // A hidden widget keeps its position, so the type row can serve as the anchor for the
    // behaviour row.
    z[21]->move(z[16]->pos());
    cmbBehavior[0]->move(cmbControlType->pos());
    for (QWidget* w : std::initializer_list<QWidget*>{cmbBehavior[1], z[32], cmbBehavior[2], z[34], z[48], z[57], lblAlarmNote,
                                                      cmbControlAction[0], cmbControlAction[1], cmbControlAction[2]})
        w->hide();
    // A toggle is drawn from two fixed pictures and has no colours to choose. For the other
    // switches the voltage row becomes the Off colour and the low value row the On colour.
    if (records::KindOf(frame_.Kind()) == ControlKind::Toggle) {
        for (QWidget* w : std::initializer_list<QWidget*>{z[17], picControlLow, z[22], picControlHigh}) w->hide();
    } else {
        z[17]->setText(QStringLiteral("Off Color:"));
        picControlLow->move(cmbControlVoltage->pos());
        z[22]->setText(QStringLiteral("On Color:"));
        picControlHigh->move(txtControlLowValue->pos());
    }
    cmbControlSignal->addItems(records::SwitchOutputTexts());
    cmbBehavior[0]->addItems(records::SwitchBehaviorTexts());
    cmbBehavior[0]->resize(common::TwipsToPixels(1275), cmbBehavior[0]->height());
    cmbBehavior[0]->setCurrentIndex(0);
}

// Both layouts share the captions z[22] and z[24]: for a channel they name the low value and low
// alarm, otherwise the Off and On colours beside the low and high boxes. Each branch therefore
// sets both text and place, so the layouts can be switched back and forth.
void ControlPage::SetupVoltageControls(bool enable) {
    cmbBehavior[1]->setEnabled(enable);
    cmbControlAction[1]->setEnabled(enable);
    picControlAlarm->setVisible(enable);
    if (enable) {
        picControlAlarmOff->setVisible(cmbBehavior[1]->currentIndex() == kFlash);
        z[22]->setText(QStringLiteral("Low Value:"));
        z[24]->setText(QStringLiteral("Low Alarm:"));
        PlaceTwips(z[22], 45, 1485, 885, 225);
        PlaceTwips(z[24], 45, 1830, 885, 225);
    } else {
        PlaceTwips(z[22], 1170, 1620, 885, 225);
        PlaceTwips(z[24], 1170, 2365, 885, 225);
        z[22]->setText(QStringLiteral("Off Color:"));
        z[24]->setText(QStringLiteral("On Color:"));
        picControlAlarmOff->hide();
    }
    cmbControlType->setEnabled(enable);
    cmbControlVoltage->setEnabled(enable);
    for (QWidget* w : std::initializer_list<QWidget*>{txtControlLowValue, txtControlLowAlarm, txtControlHighAlarm,
                                                      txtControlHighValue, z[25], z[26], z[32], cmbBehavior[1],
                                                      cmbControlAction[1]})
        w->setVisible(enable);
    // An input or output has two states, so the slider runs from 0 to 1, which SliderBand maps to
    // bands 0 and 2.
    if (enable) frame_.Slider().SetupSliderMinMax(vb::Val(txtControlLowValue->text()), vb::Val(txtControlHighValue->text()));
    else frame_.Slider().SetupSliderMinMax(0, 1);
}

void ControlPage::UpdateControlInfo() {
    PreviewSlider& s = frame_.Slider();
    // The range goes first, because the tick interval below is worked out from the slider's new
    // maximum.
    s.SetupSliderMinMax(vb::Val(txtControlLowValue->text()), vb::Val(txtControlHighValue->text()));
    s.setTickInterval(s.FindBestChangeSize(s.maximum()).small);
    s.setPageStep(5);
}

// Switches use a few fields and leave early; lights use the rest. The order of the steps matters
// for lights, as several lists and layouts depend on a value set before them.
void ControlPage::Load(const ControlInfo& r) {
    if (IsSwitchKind()) {
        txtControlDescription->setText(r.Description.Trimmed().trimmed());
        cmbControlSignal->setCurrentIndex(r.Signal);
        cmbBehavior[0]->setCurrentIndex(r.Behavior0);
        picControlLow->SetColor(static_cast<uint32_t>(r.ButtonColor));
        picControlHigh->SetColor(static_cast<uint32_t>(r.OnColor));
        if (records::KindOf(frame_.Kind()) == ControlKind::Toggle) ShowPicture(ImagePath(frame_.Env(), QStringLiteral("ToggleL.bmp")));
        else ShowPicture(ParseControlColor(0, true));
        // A switch has no flash colours, and SetupButtonCombos leaves these three boxes alone, so
        // they are hidden here.
        for (int i = 3; i < 6; ++i) Box(i)->hide();
        frame_.Slider().SetupSliderMinMax(0, 1);
        return;
    }
    txtControlDescription->setText(r.Description.Trimmed().trimmed());
    cmbControlSignal->setCurrentIndex(r.Signal);
    // The type comes before the voltage: changing it refills the voltage list, which would discard
    // an index chosen earlier.
    cmbControlType->setCurrentIndex(r.Type);
    cmbControlVoltage->setCurrentIndex(r.Voltage);
    txtControlLowValue->setText(QString::number(r.LowValue));
    txtControlLowAlarm->setText(QString::number(r.LowAlarm));
    txtControlHighAlarm->setText(QString::number(r.HighAlarm));
    txtControlHighValue->setText(QString::number(r.HighValue));
    const int32_t colours[6] = {r.NormalColor,    r.LowAlarmColor,    r.HighAlarmColor,
                                r.NormalColorOff, r.LowAlarmColorOff, r.HighAlarmColorOff};
    for (int i = 0; i < 6; ++i) Box(i)->SetColor(static_cast<uint32_t>(colours[i]));
    ShowPicture(r.PictureState1.Trimmed().isEmpty() ? QString() : common::ResolvePath(r.PictureState1.Trimmed()));
    // The picture just shown is that of the normal band, so ChangeControlColor need not draw it
    // again while the slider stays in band 0.
    PreviewBand = 0;
    const int16_t behaviours[3] = {r.Behavior0, r.Behavior1, r.Behavior2};
    const int16_t actions[3] = {r.AlarmAction0, r.AlarmAction1, r.AlarmAction2};
    for (size_t k = 0; k < 3; ++k) {
        cmbBehavior[k]->setCurrentIndex(behaviours[k]);
        cmbControlAction[k]->setCurrentIndex(actions[k]);
        Box(static_cast<int>(k) + 3)->setVisible(behaviours[k] != 0);
    }
    // Sets the range from the limits for every light; the next call narrows it to 0 to 1 for an
    // input or output, so the two must not be swapped. Signals from index 6 on are channels.
    UpdateControlInfo();
    SetupVoltageControls(r.Signal >= 6);
}

// Asks the picture table through a scratch record that holds just the kind and one colour, so the
// caller's record is not needed or touched. For index 5, the colour of picControlHighOff goes into
// HighAlarmColorOff and state 5 is asked for. An index without a box falls back to white in state
// 0.
QString ControlPage::ParseControlColor(int colorIndex, bool buttonUp) const {
    ControlInfo r;
    r.ChildType = frame_.Kind();
    const ColorBox* box = Box(colorIndex);
    const int32_t colour = box ? static_cast<int32_t>(box->Color()) : 0xFFFFFF;
    // The picture-name table works on band colours: give the colour to the state asked for.
    const int state = colorIndex >= 0 && colorIndex < 6 ? colorIndex : 0;
    int32_t* fields[6] = {&r.NormalColor, &r.LowAlarmColor, &r.HighAlarmColor,
                          &r.NormalColorOff, &r.LowAlarmColorOff, &r.HighAlarmColorOff};
    *fields[state] = colour;
    const QString name = GetPictureFileName(r, state, buttonUp, frame_.Env());
    // Without a palette colour the table gives the kind text: no picture.
    return name == r.ChildType.Trimmed() ? QString() : name;
}

void ControlPage::ShowPicture(const QString& path) {
    // Remembered even if the file cannot be loaded, so PreviewPicture reports the path asked for,
    // not proof of a visible image.
    shown_ = path;
    if (path.isEmpty()) imgControl->clear();
    else imgControl->setPixmap(QPixmap(path));
}

// Not const, because it refreshes the Edit limits from the text boxes on each channel lookup. That
// way unsaved edits count at once.
int ControlPage::SliderBand() {
    const QString head = cmbControlSignal->currentText().left(5);
    const int v = frame_.Slider().value();
    // Value 1 is On and uses the high band's colour; the middle band is skipped.
    if (head == QLatin1String("Input") || head == QLatin1String("Outpu")) return v == 1 ? 2 : 0;
    if (head != QLatin1String("Chann")) return -1;
    // Halves round to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    EditHighAlarm = static_cast<int32_t>(vb::RoundHalfEven(vb::Val(txtControlHighAlarm->text())));
    EditLowAlarm = static_cast<int32_t>(vb::RoundHalfEven(vb::Val(txtControlLowAlarm->text())));
    EditLowValue = static_cast<int32_t>(vb::RoundHalfEven(vb::Val(txtControlLowValue->text())));
    // Tested from the top down, so each band starts at its own limit. With a low value of 0 and
    // alarms at 50 and 100, 120 gives 2, 70 gives 1, 20 gives 0 and -5 gives -1.
    if (v >= EditHighAlarm) return 2;
    if (v >= EditLowAlarm) return 1;
    if (v >= EditLowValue) return 0;
    return -1;
}

void ControlPage::ChangeControlColor() {
    const bool io = cmbControlSignal->currentText().left(5) != QLatin1String("Chann");
    const int band = SliderBand();
    if (band < 0) return;
    if (io) {
        if (PreviewBand != band) {
            // Band 2 is the On state, so it asks for the picture with the button down; band 0 asks
            // for the button up.
            ShowPicture(ParseControlColor(band, band != 2));
            PreviewBand = band;
        }
        return;
    }
    // A flashing band is left to FlashTick, which draws it and records it in PreviewBand. Drawing
    // it here as well would disturb the alternation.
    if (PreviewBand != band && cmbBehavior[static_cast<size_t>(band)]->currentIndex() != kFlash) {
        ShowPicture(ParseControlColor(band, false));
        PreviewBand = band;
    }
}

void ControlPage::SliderScrolled(int v) {
    if (records::KindOf(frame_.Kind()) == ControlKind::Toggle) {
        ShowPicture(ImagePath(frame_.Env(), v == 0 ? QStringLiteral("ToggleL.bmp") : QStringLiteral("ToggleR.bmp")));
        return;
    }
    ChangeControlColor();
}

// Alternates the picture of the slider's band if that band is set to flash. Each band keeps its
// own phase, starting false: in band 1 the first tick shows colour 4, the second colour 1, the
// third colour 4 again.
void ControlPage::FlashTick() {
    if (!IsLight()) return;
    const int band = SliderBand();
    if (band < 0 || cmbBehavior[static_cast<size_t>(band)]->currentIndex() != kFlash) return;
    bool& phase = FlashPhase[static_cast<size_t>(band)];
    ShowPicture(ParseControlColor(phase ? band : band + 3, false));
    phase = !phase;
    PreviewBand = band;
}

void ControlPage::PickPaletteColour(ColorBox* box) {
    frmColorPalette palette(frame_.Env(), frame_.DialogWidget());
    const int n = palette.Pick();
    // Palette entries count from 1, so anything outside 1 to numberColors is no choice and leaves
    // the colour and the changed mark alone.
    if (n < 1 || n > frame_.Env().numberColors) return;
    box->SetColor(static_cast<uint32_t>(frame_.Env().colorPalette[static_cast<size_t>(n)]));
    frame_.MarkChanged();
    // No band has the number 8, so the comparison in ChangeControlColor fails and a steady band is
    // redrawn in its new colour.
    PreviewBand = 8;
    ChangeControlColor();
}

// An empty result means the page is valid. Limits are checked from top to bottom, so the message
// names the first bad one.
QString ControlPage::Validate() const {
    if (IsSwitchKind()) return QString();
    const bool channel = cmbControlSignal->currentIndex() >= 6;
    const std::pair<const QLineEdit*, const char*> limits[] = {{txtControlLowValue, "Low Value:"},
                                                               {txtControlLowAlarm, "Low Alarm:"},
                                                               {txtControlHighAlarm, "High Alarm:"},
                                                               {txtControlHighValue, "High Value:"}};
    for (const auto& [box, name] : limits) {
        if (!WholeLong(box->text())) return InvalidValueMessage(QLatin1String(name), box->text());
        if (!channel) return QString();  // an input or output keeps only its low value
    }
    // With all four limits known to be whole numbers, a trial Store shows the values as they would
    // be kept, and the check for unreachable bands works on those without changing the real
    // record.
    ControlInfo r;
    r.ChildType = frame_.Kind();
    Store(r);
    return UnreachableBandMessage(r);
}

void ControlPage::KeepPicture(records::FixedField& field, const QString& name) const {
    // A colour outside the palette names no picture: the stored one stays.
    if (!name.isEmpty()) field = name;
}

// Writes into an existing record and leaves alone what the page does not edit. A limit that is not
// a whole number, or a colour without a picture, also keeps its earlier value.
void ControlPage::Store(ControlInfo& r) const {
    r.Description = txtControlDescription->text();
    r.Signal = static_cast<int16_t>(cmbControlSignal->currentIndex());
    r.Behavior0 = static_cast<int16_t>(cmbBehavior[0]->currentIndex());
    if (IsSwitchKind()) {
        // The Off and On colours of a switch live in the low and high boxes, which is why its
        // pictures are asked for by index 0 and 2.
        r.ButtonColor = static_cast<int32_t>(picControlLow->Color());
        r.OnColor = static_cast<int32_t>(picControlHigh->Color());
        KeepPicture(r.PictureState1, ParseControlColor(0, true));
        if (IsPushButton()) KeepPicture(r.PictureState2, ParseControlColor(2, false));  // pressed, On colour
        return;
    }
    r.Type = static_cast<int16_t>(cmbControlType->currentIndex());
    r.Voltage = static_cast<int16_t>(cmbControlVoltage->currentIndex());
    r.LowValue = WholeLong(txtControlLowValue->text()).value_or(r.LowValue);
    // Signals 0 to 5 are inputs and outputs; their alarms and high value are stored as 1, whatever
    // the hidden boxes contain.
    const bool channel = r.Signal < 0 || r.Signal > 5;
    r.LowAlarm = channel ? WholeLong(txtControlLowAlarm->text()).value_or(r.LowAlarm) : 1;
    r.HighAlarm = channel ? WholeLong(txtControlHighAlarm->text()).value_or(r.HighAlarm) : 1;
    r.HighValue = channel ? WholeLong(txtControlHighValue->text()).value_or(r.HighValue) : 1;
    int32_t* colours[6] = {&r.NormalColor, &r.LowAlarmColor, &r.HighAlarmColor,
                           &r.NormalColorOff, &r.LowAlarmColorOff, &r.HighAlarmColorOff};
    for (int i = 0; i < 6; ++i) *colours[i] = static_cast<int32_t>(Box(i)->Color());
    r.Behavior1 = static_cast<int16_t>(cmbBehavior[1]->currentIndex());
    r.Behavior2 = static_cast<int16_t>(cmbBehavior[2]->currentIndex());
    r.AlarmAction0 = static_cast<int16_t>(cmbControlAction[0]->currentIndex());
    r.AlarmAction1 = static_cast<int16_t>(cmbControlAction[1]->currentIndex());
    r.AlarmAction2 = static_cast<int16_t>(cmbControlAction[2]->currentIndex());
    // One picture per band in its steady colour; the flash pictures are not stored here.
    KeepPicture(r.PictureState1, ParseControlColor(0, false));
    KeepPicture(r.PictureState2, ParseControlColor(1, false));
    KeepPicture(r.PictureState3, ParseControlColor(2, false));
}

// Updates the control already on screen, if there is one. The pictures come from the page's colour
// boxes and the tooltip from r, so both should describe the same edit. An empty picture name
// leaves the current picture in place.
void ControlPage::ApplyLive(const ControlInfo& r, const LiveItem& live) {
    if (!live.box) return;
    const QString picture = ParseControlColor(0, IsSwitchKind());
    if (!picture.isEmpty()) live.box->setPictureState1(picture);
    if (const QString pressed = ParseControlColor(2, false); IsPushButton() && !pressed.isEmpty())
        live.box->setPictureState2(pressed);
    if (IsLight()) live.box->setToolTip(ConfigToolTip(r));
}

}  // namespace screens::properties
