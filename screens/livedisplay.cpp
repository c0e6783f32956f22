/*
 * Refreshes the items of a test screen from live values and turns their alarm bands into requests
 * to the host. A pass of UpdateCycleScreen walks the active controls, gets each one's value by its
 * signal number, shows it on the element and collects stop and output requests in flags_, which go
 * to the host once the walk is complete. ShowDriveReading shows a single drive reading between
 * passes through the same Show methods but leaves the requests alone. FlashTick runs apart from
 * the passes and relies on the CurrentValue a pass left in the record. Light states and last shown
 * values are kept per container index and start afresh when a container is loaded.
 */
#include "screens/livedisplay.h"

#include "screens/itemsetup.h"
#include "screens/stripchartitem.h"

#include "common/olecolor.h"
#include "core/ports/testscreens.h"
#include "core/basmorvanel_helpers.h"
#include "core/signalscan.h"
#include "common/vbtext.h"
#include "controls/tessaro/containerdragsize.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "platform/display/strip.h"
#include "records/testdocument.h"

#include <QLabel>
#include <cmath>
#include <limits>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

namespace {
// Readouts, bars and texts all show this whole-number text. Readouts and bars turn it back into a
// number with vb::Val, so they agree with what a text item would show for the same value.
QString Whole(float v) { return vb::Format(v, QStringLiteral("0")); }
QString TwoPlaces(float v) { return vb::Format(v, QStringLiteral("0.00")); }

// Starts from the label's present palette so that only the text colour changes and the background
// stays as it was set up.
void SetTextColour(QLabel& l, int32_t ole) {
    QPalette pal = l.palette();
    pal.setColor(QPalette::WindowText, common::OleToQColor(static_cast<uint32_t>(ole)));
    l.setPalette(pal);
}
}  // namespace

// The arrays have one slot more than kMaxControls, so control numbers 1 to kMaxControls index them
// directly.
LiveDisplay::LiveDisplay(ScreenState& state, ScreenItems& items, LiveHost& host, QObject* parent)
    : QObject(parent), state_(state), items_(items), host_(host),
      lightState_(kMaxControls + 1, 0), flashOff_(kMaxControls + 1, std::array<bool, 3>{}), shown_(kMaxControls + 1, 0.0f) {
    // A container loaded anew starts with a clean light state, whatever the item before it showed.
    connect(&items_, &ScreenItems::containerLoaded, this, [this](int index, ContainerDragSize*) { ResetLight(index); });
}

// State 0 is the normal band, the one whose picture a light is built with. UpdatePilotLight
// therefore draws nothing for a first value in that band. The last shown value is cleared too, so
// StartValue cannot hand the new item its predecessor's number.
void LiveDisplay::ResetLight(int index) {
    if (index < 0 || index > kMaxControls) return;
    lightState_[static_cast<size_t>(index)] = 0;
    flashOff_[static_cast<size_t>(index)] = {};
    shown_[static_cast<size_t>(index)] = 0;
}

// Remembers what the item shows now; StartValue returns it when a later pass has no reading.
void LiveDisplay::NoteShown(const ControlInfo& r, float v) {
    if (r.ContainerIndex >= 0 && r.ContainerIndex <= kMaxControls) shown_[static_cast<size_t>(r.ContainerIndex)] = v;
}

int LiveDisplay::PilotLightState(int k) const {
    return k >= 0 && k <= kMaxControls ? lightState_[static_cast<size_t>(k)] : 0;
}

// True when the latest flash of this band chose the off picture. Indexes and bands out of range
// count as not off.
bool LiveDisplay::PilotLightFlashOff(int k, int band) const {
    return k >= 0 && k <= kMaxControls && band >= 0 && band <= 2 && flashOff_[static_cast<size_t>(k)][static_cast<size_t>(band)];
}

// Turns a board count into the record's units, 4096 being the full span. With LowValue 0 and
// HighValue 100, Type 0 and count 3072 give (3072 - 2048) * 2 = 2048, so 50; any other Type takes
// the count as it is, so 2048 gives 50. Voltage 1 doubles the scaled count. Nothing is limited
// here: count 0 with Type 0 gives -100.
float LiveDisplay::ShownValue(const ControlInfo& r, float count) {
    float x = r.Type == 0 ? (count - 2048) * 2 : count;
    if (r.Voltage == 1) x = x / 5 * 10;
    // The difference is taken in double because two 32-bit limits far apart could overflow an int.
    return static_cast<float>(r.LowValue) + static_cast<float>(r.HighValue - static_cast<double>(r.LowValue)) * x / 4096;
}

// A channel outside 0 to 7 is treated as count 0, which is not the same as value 0: it still goes
// through the record's scale.
float LiveDisplay::ChannelValue(const ControlInfo& r, int channel) {
    return ShownValue(r, channel >= 0 && channel <= 7 ? host_.AnalogValue(channel) : 0.0f);
}

// The value an item falls back on without a reading of its own: what it last showed while a test
// commands the drive, 0 otherwise.
float LiveDisplay::StartValue(const ControlInfo& r) const {
    if (!host_.DriveCommanded() || r.ContainerIndex < 0 || r.ContainerIndex > kMaxControls) return 0;
    return shown_[static_cast<size_t>(r.ContainerIndex)];
}

float LiveDisplay::CommandedRPM() {
    // The drive's reference counts only while a test commands it: a stop asks for 0, and between
    // tests nothing is commanded.
    if (!host_.DriveCommanded() || host_.StopHoldsLine()) return 0;
    return static_cast<float>(vb::Val(host_.DriveRPM()));
}

// Signals 0 to 7 are board channels, 8 the cycle, 9 the step, 10 the motor's speed, 11 to 14 other
// drive readings and 15 the commanded speed. Any other signal gives back start. The cycle, the
// step and signals 11 to 14 also give start when no test commands the drive.
float LiveDisplay::ItemValue(const ControlInfo& r, float start) {
    const int s = r.Signal;
    if (s >= 0 && s <= 7) return ChannelValue(r, s);
    const bool commanded = host_.DriveCommanded();
    if (s == 8) return commanded ? static_cast<float>(host_.CurrentCycle()) : start;
    if (s == 9) return commanded ? static_cast<float>(host_.CurrentStep()) : start;
    if (s == 10) {
        // The motor as its owner tells it; its age shows when it is old or unknown.
        return static_cast<float>(host_.Motor().rpm);
    }
    if (s >= 11 && s <= 14) {
        const float reading = host_.DriveSignal(s);
        // Only a reading above 0 replaces the start value, so during a test the item otherwise
        // holds its last number.
        return commanded && reading > 0 ? reading : start;
    }
    if (s == 15) return CommandedRPM();
    return start;
}

// Compares from the top down, and each band includes its lower edge. With limits 0, 60 and 80, the
// value 80 is band 2, 60 is band 1, 59.9 is band 0 and -1 gives -1. If the low alarm is not below
// the high alarm, band 1 can never be the answer, which is what DeadActionBand looks for.
int LiveDisplay::BandOf(const ControlInfo& r, float v) {
    if (v >= static_cast<float>(r.HighAlarm)) return 2;
    if (v >= static_cast<float>(r.LowAlarm)) return 1;
    if (v >= static_cast<float>(r.LowValue)) return 0;
    return -1;
}

// Finds an action set on a band that no value can fall into, following the same band rules as the
// Show methods. Returns the first such band, or nothing when there is none or the item's signal is
// not judged.
std::optional<DeadAlarmBand> DeadActionBand(const ControlInfo& r) {
    const int s = r.Signal;
    // A band includes its lower edge but not its upper one, so it is already empty when the two
    // are equal. A band without an action is no matter here.
    const auto dead = [](const char* lowEdge, int32_t low, const char* highEdge, int32_t high, int action) {
        std::optional<DeadAlarmBand> band;
        if (action != records::AlarmNone && low >= high)
            band = DeadAlarmBand{QLatin1String(lowEdge), QLatin1String(highEdge), low, high, action};
        return band;
    };
    switch (records::KindOf(r)) {
    case ControlKind::Car:
        if (s == 8 || s == 9) return std::nullopt;
        // A gauge of any style but 0 takes the high alarm's action between the alarms.
        return dead("Low Alarm", r.LowAlarm, "High Alarm", r.HighAlarm,
                    r.GaugeType == 0 ? r.LowAlarmAction : r.HighAlarmAction);
    case ControlKind::LCD: case ControlKind::LED: case ControlKind::Text:
        if (s == 8 || s == 9 || s == 16) return std::nullopt;
        return dead("Low Alarm", r.LowAlarm, "High Alarm", r.HighAlarm, r.LowAlarmAction);
    case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3: {
        if (s == 8 || s == 9 || s == 16) return std::nullopt;
        if (auto band = dead("Low Alarm", r.LowAlarm, "High Alarm", r.HighAlarm, r.LowAlarmAction)) return band;
        // A bar takes a value below a tenth of its maximum as its low value (ShowBar): a band between
        // the alarms that lies wholly below that tenth is reached only by a low value on the low alarm.
        const float tenth = static_cast<float>(r.HighValue) * 0.1f;
        // With HighValue 1000, alarms at 50 and 90 and LowValue 0, a value of 60 lies below the
        // tenth of 100 and is shown as 0, so the band is never reached. If LowValue were 50 or
        // more, the replaced value could itself land on the low alarm. Rounding the tenth up keeps
        // the reported lower edge at or above the high alarm.
        if (r.LowValue < r.LowAlarm && static_cast<float>(r.HighAlarm) <= tenth)
            return dead("a tenth of High Value", static_cast<int32_t>(std::ceil(tenth)), "High Alarm", r.HighAlarm,
                        r.LowAlarmAction);
        return std::nullopt;
    }
    case ControlKind::PilotLight: case ControlKind::PilotLightSql: case ControlKind::PilotLight3D:
        // An input or output is off or on: it has no band between.
        if (s < 6 || s > 14) return std::nullopt;
        // Lights have an action for the normal band too, so it is checked first. The top band has
        // no upper edge and cannot be empty.
        if (auto band = dead("Low Value", r.LowValue, "Low Alarm", r.LowAlarm, r.AlarmAction0)) return band;
        return dead("Low Alarm", r.LowAlarm, "High Alarm", r.HighAlarm, r.AlarmAction1);
    default:
        return std::nullopt;
    }
}

// With both alarms at 60 the text begins "The band from Low Alarm 60 to High Alarm 60 holds no
// value". An action code without a text is given as its number.
QString DeadBandText(const DeadAlarmBand& band) {
    const QStringList actions = records::AlarmActionTexts();
    const QString action = band.action >= 0 && band.action < actions.size() ? actions[band.action] : QString::number(band.action);
    return QStringLiteral("The band from %1 %2 to %3 %4 holds no value: its action %5 could never be taken.")
        .arg(band.lowEdge)
        .arg(band.low)
        .arg(band.highEdge)
        .arg(band.high)
        .arg(action);
}

// Tells when the reading behind an alarm was taken. Only the motor and drive signals carry a tick
// of their own; the others, and readings whose tick is unknown, count as taken now.
int64_t LiveDisplay::ReadingTick(int s) {
    if (s == 10) {
        const drive::MotorReading m = host_.Motor();
        if (m.Known()) return m.tick;
    }
    const int64_t tick = s >= 11 && s <= 14 ? host_.DriveSignalTick(s) : -1;
    return tick >= 0 ? tick : host_.TickCount();
}

// Only notes what an item asks for; UpdateCycleScreen passes the notes on after the walk, so
// several items asking for the same thing make one request. Action 1 is a stop and counts only
// while a test commands the drive. Actions 2 and 3 ask for those outputs, without a test only if
// the host allows it.
void LiveDisplay::PerformAction(const ControlInfo& r, int action) {
    const bool commanded = host_.DriveCommanded();
    if (action == 1 && commanded) {
        flags_.AlarmStopRequest = true;
        const int64_t tick = ReadingTick(r.Signal);
        // Keeps the oldest reading that led to the stop; a negative tick means none is noted yet.
        // Readings at 5000 and then 4200 leave 4200.
        if (flags_.AlarmStopReadingTick < 0 || tick < flags_.AlarmStopReadingTick) flags_.AlarmStopReadingTick = tick;
    }
    if (!commanded && !host_.EnableOutputsWithDriveNotRunning()) return;
    if (action == 2) flags_.Output2Request = true;
    if (action == 3) flags_.Output3Request = true;
}

// The drive's other readings show their age only during a test, because outside one ItemValue does
// not use them.
void LiveDisplay::ShowAge(QWidget* w, const ControlInfo& r) {
    // The motor is read between tests too: never an assumed 0.
    if (r.Signal == 10)
        display::ShowReadingTaken(w, host_.Motor().tick);
    else if (r.Signal >= 11 && r.Signal <= 14 && host_.DriveCommanded())
        display::ShowReadingTaken(w, host_.DriveSignalTick(r.Signal));
    else
        display::ShowNoReading(w);
    NoteUnreadStopBand(r);
}

// Notes that an item which may stop the test is being judged by a reading that is not fresh. Only
// the first such signal of a pass is kept, and items without a stop action are passed over.
void LiveDisplay::NoteUnreadStopBand(const ControlInfo& r) {
    const int s = r.Signal;
    if (s < 10 || s > 14 || !host_.DriveCommanded()) return;
    if (r.HighAlarmAction != 1 && r.LowAlarmAction != 1) return;
    const int64_t tick = s == 10 ? host_.Motor().tick : host_.DriveSignalTick(s);
    if (!display::ReadingFresh(tick) && flags_.UnreadStopBand.isEmpty()) flags_.UnreadStopBand = SignalListText(s);
}

// The Update methods find the value by the record's signal and the Show methods display and judge
// it. The split lets ShowDriveReading bring its own value to the same display code.
void LiveDisplay::UpdateGauge(int, ControlInfo& r) {
    ShowGauge(r, ItemValue(r, StartValue(r)));
}

void LiveDisplay::ShowGauge(const ControlInfo& r, float v) {
    auto* g = items_.ElementAs<display::Car>(ControlKind::Car, r.ChildIndex);
    // Without its element the item is not judged either, so its alarm actions are not requested.
    if (!g) return;
    if (v >= static_cast<float>(r.HighValue)) v = static_cast<float>(r.HighValue);
    g->setValue(v);
    NoteShown(r, v);
    g->setToolTip(TwoPlaces(v));
    ShowAge(g, r);
    // Style 0 has its alarms at the top: with 60 and 80, the value 70 takes the low alarm's action
    // and 90 the high one's. The other styles warn of low values: 50 takes the low alarm's action,
    // 70 the high alarm's and 90 none.
    if (g->GaugeType() == 0) {
        const int band = BandOf(r, v);
        if (band == 2) PerformAction(r, r.HighAlarmAction);
        else if (band == 1) PerformAction(r, r.LowAlarmAction);
    } else if (v < static_cast<float>(r.LowAlarm)) {
        PerformAction(r, r.LowAlarmAction);
    } else if (v < static_cast<float>(r.HighAlarm)) {
        PerformAction(r, r.HighAlarmAction);
    }
}

void LiveDisplay::UpdateReadout(int, ControlInfo& r) {
    ShowReadout(r, ItemValue(r, StartValue(r)));
}

void LiveDisplay::ShowReadout(const ControlInfo& r, float v) {
    auto* n = items_.ElementAs<display::NumLED>(records::KindOf(r), r.ChildIndex);
    if (!n) return;
    n->setValue(vb::Val(Whole(v)));
    // The rounded number is remembered, so a later pass that falls back on it shows and judges
    // exactly what was on the display.
    NoteShown(r, static_cast<float>(vb::Val(Whole(v))));
    n->setToolTip(TwoPlaces(v));
    ShowAge(n, r);
    switch (BandOf(r, v)) {
    case 2: n->setOnColor(static_cast<uint32_t>(r.HighAlarmColor)); PerformAction(r, r.HighAlarmAction); break;
    case 1: n->setOnColor(static_cast<uint32_t>(r.LowAlarmColor)); PerformAction(r, r.LowAlarmAction); break;
    case 0: n->setOnColor(static_cast<uint32_t>(r.NormalColor)); break;
    // Below LowValue the colour of the last band stays and nothing is requested.
    default: break;
    }
}

void LiveDisplay::UpdateBar(int, ControlInfo& r) {
    ShowBar(r, ItemValue(r, StartValue(r)));
}

// Fits the value to the bar before showing and judging it, so the band follows the adjusted value.
// With a maximum of 1000 and LowValue 0, a value of 1200 becomes 1000 and 90 becomes 0.
void LiveDisplay::ShowBar(const ControlInfo& r, float v) {
    auto* b = items_.ElementAs<display::GTProgress>(records::KindOf(r), r.ChildIndex);
    if (!b) return;
    const float low = static_cast<float>(r.LowValue);
    if (v < low) v = low;
    if (v > b->Max()) v = b->Max();
    if (v < b->Max() * 0.1f) v = low;
    // The bar redraws on every change of its value, down to empty; an unchanged one is left alone.
    b->setValue(static_cast<float>(vb::Val(Whole(v))));
    NoteShown(r, static_cast<float>(vb::Val(Whole(v))));
    b->setCaption(QString());
    b->setToolTip(TwoPlaces(v));
    ShowAge(b, r);
    switch (BandOf(r, v)) {
    case 2: b->setFloodColor(static_cast<uint32_t>(r.HighAlarmColor)); PerformAction(r, r.HighAlarmAction); break;
    case 1: b->setFloodColor(static_cast<uint32_t>(r.LowAlarmColor)); PerformAction(r, r.LowAlarmAction); break;
    case 0: b->setFloodColor(static_cast<uint32_t>(r.NormalColor)); break;
    default: break;
    }
}

void LiveDisplay::UpdateText(int, ControlInfo& r) {
    auto* l = items_.ElementAs<QLabel>(ControlKind::Text, r.ChildIndex);
    if (!l) return;
    if (r.Signal == 16) {
        const int step = host_.CurrentStep();
        // The clock runs only in cycle type 2, and not before the first step of the first cycle;
        // from the second cycle on the step no longer matters.
        if (host_.CycleType() == 2 && (step >= 1 || host_.CurrentCycle() >= 2)) {
            const int64_t ms = host_.TickCount() - host_.TestStartTick();
            // Whole seconds, the rest cut off: 61500 ms is 61. The host gets them even when the
            // time is not being shown as running.
            const auto seconds = static_cast<int32_t>(ms / 1000);
            host_.SetSecondsElapsed(seconds);
            if (host_.ElapsedTimeRunning()) UpdatelblTextElapsedCycleTime(seconds);
        }
        // A clock item has no bands: it leaves before any colour or alarm action.
        return;
    }
    ShowText(r, ItemValue(r, StartValue(r)));
}

// Same rule as the readouts: rounded text, exact value for the band. Here the band's colour goes
// to the label's text.
void LiveDisplay::ShowText(const ControlInfo& r, float v) {
    auto* l = items_.ElementAs<QLabel>(ControlKind::Text, r.ChildIndex);
    if (!l) return;
    l->setText(Whole(v));
    NoteShown(r, static_cast<float>(vb::Val(Whole(v))));
    ShowAge(l, r);
    switch (BandOf(r, v)) {
    case 2: SetTextColour(*l, r.HighAlarmColor); PerformAction(r, r.HighAlarmAction); break;
    case 1: SetTextColour(*l, r.LowAlarmColor); PerformAction(r, r.LowAlarmAction); break;
    case 0: SetTextColour(*l, r.NormalColor); break;
    default: break;
    }
}

void LiveDisplay::ShowPicture(int k, const ControlInfo& r, int colourState) {
    if (ContainerDragSize* box = items_.Container(k)) box->setPictureState1(GetPictureFileName(r, colourState, false, items_.Env()));
}

// Signals 0 to 2 are inputs 1 to 3, signals 3 to 5 are outputs 1 to 3, and from 6 on they are
// analog channels starting at 0. On and off become HighValue and LowValue, so the same bands serve
// for digital and analog signals; signal 4, for instance, reads output 2.
void LiveDisplay::UpdatePilotLight(int k, ControlInfo& r) {
    float v = 0;
    const int s = r.Signal;
    if (s >= 0 && s <= 2) v = static_cast<float>(host_.DigitalInput(s + 1) ? r.HighValue : r.LowValue);
    else if (s >= 3 && s <= 5) v = static_cast<float>(host_.DigitalOutputOff(s - 2) ? r.LowValue : r.HighValue);
    else if (s >= 6 && s <= 14) v = ChannelValue(r, s - 6);
    // Kept in the record because FlashTick works from this value between passes and takes no
    // reading of its own.
    r.CurrentValue = v;
    if (ContainerDragSize* box = items_.Container(k)) box->setToolTip(TwoPlaces(v));
    const int band = BandOf(r, v);
    // Below LowValue the light keeps its picture and asks for nothing.
    if (band < 0) return;
    const int behaviours[3] = {r.Behavior0, r.Behavior1, r.Behavior2};
    const int actions[3] = {r.AlarmAction0, r.AlarmAction1, r.AlarmAction2};
    // The picture is set only when the band changes, which spares loading it in every pass. A band
    // with behaviour 1 flashes and is left to FlashTick.
    if (k >= 1 && k <= kMaxControls && lightState_[static_cast<size_t>(k)] != band && behaviours[band] != 1) {
        ShowPicture(k, r, band);
        lightState_[static_cast<size_t>(k)] = band;
    }
    // Requested again in every pass the band lasts, since each pass starts with empty requests.
    PerformAction(r, actions[band]);
}

// Adds one point to channel s of the chart; the channel counts from 0 and its data set from 1.
void LiveDisplay::UpdateStripChart(ControlInfo& r, int s) {
    const int j = s + 1;
    if (j < 1 || j > records::kDataSets) return;
    auto* frame = items_.ElementAs<StripChartFrame>(ControlKind::StripChart, r.ChildIndex);
    if (!frame) return;
    int g = r.DataSetSignal(j);
    // The data sets' numbering leaves out cycle and step, so everything above 7 moves up by two to
    // match ItemValue: 8 becomes 10, the motor's speed, and 13 becomes 15, the commanded speed.
    if (g > 7) g += 2;
    const double low = r.DataSetLow(j), high = r.DataSetHigh(j);
    const double span = high - low;
    double p = 0;
    if (g >= 0 && g <= 7) {
        float x = host_.AnalogValue(g);
        // The same count scaling as ShownValue, done here with the data set's own limits.
        x = r.Type == 0 ? (x - 2048) * 2 : x;
        if (r.Voltage == 1) x = x / 5 * 10;
        if (span != 0) {
            p = records::StripChartHeight(low, high, low + span * x / 4096);
        } else {
            // With equal limits there is no scale to place the value on, so the scaled count
            // itself is plotted.
            p = x;
        }
    } else if (g >= 10 && g <= 14) {
        const drive::MotorReading m = host_.Motor();
        const bool motor = g == 10 && m.Known();
        const float reading = motor ? static_cast<float>(m.rpm) : host_.DriveSignal(g);
        const int64_t tick = motor ? m.tick : host_.DriveSignalTick(g);
        if (host_.DriveConnected() && host_.DriveCommanded() && span != 0) {
            // A stale reading is no point: the trace shows the stretch as stale.
            p = display::ReadingFresh(tick) ? records::StripChartHeight(low, high, reading)
                                            : std::numeric_limits<double>::quiet_NaN();
        }
    } else if (g == 15 && span != 0) {
        p = records::StripChartHeight(low, high, CommandedRPM());
    }
    // A point is added even when there was nothing to read, then at 0. Each added value moves its
    // channel one step on, so leaving one out would put this trace behind the others in time.
    frame->Chart()->AddValue(s, p);
}

// Signals 0 to 2 are outputs 1 to 3. The picture tells the switch's position, its second state
// meaning pressed. A press is noted twice: as a request like an alarm's, and in pressed_ for the
// direct setting at the end of the pass.
void LiveDisplay::UpdateSwitch(ControlInfo& r) {
    const int n = r.Signal + 1;
    if (n < 1 || n > 3) return;
    ContainerDragSize* box = items_.Container(r.ContainerIndex);
    if (!box) return;
    if (n == 1 && !host_.EnableOutput1()) return;
    const bool pressed = !box->StateOfPicture();
    if (pressed) {
        (n == 1 ? flags_.Output1Request : n == 2 ? flags_.Output2Request : flags_.Output3Request) = true;
        pressed_[static_cast<size_t>(n)] = true;
    } else {
        released_[static_cast<size_t>(n)] = true;
    }
}

void LiveDisplay::UpdateCycleScreen(bool stripCharts) {
    if (!host_.AnalogDriversReady()) return;
    // Requests live for one pass. Without this reset an item back in its normal band would go on
    // asking for its output or stop.
    flags_ = PassFlags();
    pressed_.fill(false);
    released_.fill(false);
    // The smaller of the two counts, so that a control count ahead of the loaded records does not
    // index past them.
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        ControlInfo& r = state_.ActiveControls(k);
        if (r.ContainerInfoGood) {
            switch (records::KindOf(r)) {
            case ControlKind::Car: UpdateGauge(k, r); break;
            case ControlKind::LCD: case ControlKind::LED: UpdateReadout(k, r); break;
            case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3: UpdateBar(k, r); break;
            case ControlKind::Text: UpdateText(k, r); break;
            case ControlKind::PilotLight: case ControlKind::PilotLightSql: case ControlKind::PilotLight3D:
                UpdatePilotLight(k, r);
                break;
            case ControlKind::StripChart:
                // The caller decides when the charts move on; the other items are refreshed in
                // every pass.
                if (!stripCharts) break;
                for (int s = 0; s < std::min<int>(r.NumSignals, records::kDataSets); ++s) UpdateStripChart(r, s);
                break;
            case ControlKind::PushButton: case ControlKind::Toggle: UpdateSwitch(r); break;
            default: break;
            }
        }
        // Checked after each item because the stop can come during the walk. The remaining items
        // are then left as they are, and the return below keeps this pass from touching the
        // outputs.
        if (host_.StopHoldsLine()) break;
    }
    if (host_.StopHoldsLine()) return;
    const bool commanded = host_.DriveCommanded();
    // Timed in every pass: an alarm output a test switched on goes off its off time after no item
    // asks for it, also once the test has ended (no action asks for one then, unless the switch lets it).
    host_.UpdateOutputStates(flags_);
    // Runs after the alarm outputs so that a pressed switch has the last word; false switches an
    // output on. If two switches share an output, the pressed one wins. A release switches it off
    // only when no test commands the drive.
    for (int n = 1; n <= 3; ++n) {
        if (n == 1 && !host_.EnableOutput1()) continue;
        if (pressed_[static_cast<size_t>(n)]) host_.SetDigitalOutput(n, false);
        else if (released_[static_cast<size_t>(n)] && !commanded) host_.SetDigitalOutput(n, true);
    }
}

// Tells the caller, as a set of bits, whether the screen has alarm actions and which sources they
// depend on. Nothing is read or changed.
int LiveDisplay::AlarmBandWatch() const {
    int watch = 0;
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood) continue;
        const int s = r.Signal;
        switch (records::KindOf(r)) {
        case ControlKind::Car: case ControlKind::LCD: case ControlKind::LED: case ControlKind::Text:
        case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3:
            if (r.HighAlarmAction == 0 && r.LowAlarmAction == 0) break;
            watch |= ports::TestScreens::HasAlarmActions;
            // Cycle, step and the commanded speed set neither source bit, as they come from
            // neither the board nor a drive reading.
            if (s >= 0 && s <= 7) watch |= ports::TestScreens::WatchesBoard;
            else if (s >= 10 && s <= 14) watch |= ports::TestScreens::WatchesDrive;
            break;
        case ControlKind::PilotLight: case ControlKind::PilotLightSql: case ControlKind::PilotLight3D:
            // Inputs and channels come from the board; the outputs' states are known.
            if (r.AlarmAction0 == 0 && r.AlarmAction1 == 0 && r.AlarmAction2 == 0) break;
            watch |= ports::TestScreens::HasAlarmActions;
            if ((s >= 0 && s <= 2) || (s >= 6 && s <= 14)) watch |= ports::TestScreens::WatchesBoard;
            break;
        default: break;
        }
    }
    return watch;
}

// Shows a new drive reading at once on the gauges, readouts, bars and texts bound to that signal.
// Lights and strip charts wait for the next pass, so a chart gets no extra point.
void LiveDisplay::ShowDriveReading(int signal, float value) {
    if (!host_.AnalogDriversReady() || signal < 10 || signal > 15) return;
    // The actual speed is its owner's, as a pass shows it: a caller's rounded copy of the same reading
    // would put the items on the other side of a band's edge between one pass and the next.
    if (signal == 10) {
        const drive::MotorReading m = host_.Motor();
        // If the motor's speed is not known, the caller's value is shown instead.
        if (m.Known()) value = static_cast<float>(m.rpm);
    }
    // Shown outside a pass: the requests of the last pass stand.
    const PassFlags requests = flags_;
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood || r.Signal != signal) continue;
        switch (records::KindOf(r)) {
        case ControlKind::Car: ShowGauge(r, value); break;
        case ControlKind::LCD: case ControlKind::LED: ShowReadout(r, value); break;
        case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3: ShowBar(r, value); break;
        case ControlKind::Text: ShowText(r, value); break;
        default: break;
        }
    }
    // The Show methods may have added requests through PerformAction; putting the saved ones back
    // leaves alarm decisions to the passes.
    flags_ = requests;
}

// Each call turns the flashing lights over once, so the caller's timer sets the rate. Lights whose
// present band does not flash are left alone.
void LiveDisplay::FlashTick() {
    if (!host_.AnalogDriversReady()) return;
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count && k <= kMaxControls; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood || !records::IsPilotLight(records::KindOf(r))) continue;
        const float v = r.CurrentValue;
        int band = -1;
        // A value in a higher band stops there even if that band does not flash, so it is never
        // tested against the behaviour of a lower one.
        if (v >= static_cast<float>(r.HighAlarm)) band = r.Behavior2 == 1 ? 2 : -1;
        else if (v >= static_cast<float>(r.LowAlarm)) band = r.Behavior1 == 1 ? 1 : -1;
        else if (v >= static_cast<float>(r.LowValue)) band = r.Behavior0 == 1 ? 0 : -1;
        if (band < 0) continue;
        bool& off = flashOff_[static_cast<size_t>(k)][static_cast<size_t>(band)];
        // Off colours follow the three band colours, so band 2 alternates between states 5 and 2,
        // starting with the off one.
        ShowPicture(k, r, off ? band : band + 3);
        off = !off;
        // Recording the band makes UpdatePilotLight see a change when the value moves to a steady
        // band. Otherwise the light could stay on its off picture.
        lightState_[static_cast<size_t>(k)] = band;
    }
}

// Writes the same time to all clock texts of the screen, whichever of them started the update.
void LiveDisplay::UpdatelblTextElapsedCycleTime(int32_t seconds) {
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (r.ContainerInfoGood && records::KindOf(r) == ControlKind::Text && r.Signal == 16)
            if (auto* l = items_.ElementAs<QLabel>(ControlKind::Text, r.ChildIndex)) l->setText(basMorvanel::FormatElapsedTime(seconds));
        if (host_.StopHoldsLine()) break;
    }
}

}  // namespace screens
