#include "screens/livedisplay.h"

#include "screens/itemsetup.h"
#include "screens/stripchartitem.h"

#include "core/ports/testscreens.h"

#include "common/clock.h"

#include "controls/tessaro/containerdragsize.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "platform/display/strip.h"

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "screens/screens_testing.h"

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

#include <optional>

namespace {

class FakeHost : public LiveHost {
public:
    bool AnalogDriversReady() override { return ready; }
    float AnalogValue(int channel) override { return analog[static_cast<size_t>(channel)]; }
    bool DigitalInput(int n) override { return inputs[static_cast<size_t>(n)]; }
    bool DigitalOutputOff(int n) override { return outputOff[static_cast<size_t>(n)]; }
    float DriveSignal(int signal) override { return signal == 11 ? current : 0; }
    drive::MotorReading Motor() override { return motor ? *motor : drive::MotorReading{rpmTick, rpm}; }
    bool DriveCommanded() override { return commanded; }
    bool EnableOutputsWithDriveNotRunning() override { return outputsWithoutDrive; }
    bool EnableOutput1() override { return output1; }
    int CurrentCycle() override { return 1; }
    int CurrentStep() override { return 1; }
    int CycleType() override { return 2; }
    bool StopHoldsLine() override { return stop; }
    bool DriveConnected() override { return true; }
    QString DriveRPM() override { return QStringLiteral("1500"); }
    int64_t TestStartTick() override { return 1000; }
    int64_t TickCount() override { return 3726000; }
    bool ElapsedTimeRunning() override { return true; }
    void SetSecondsElapsed(int32_t s) override { seconds = s; }
    void UpdateOutputStates(const PassFlags& f) override {
        ++outputPasses;
        last = f;
    }
    void SetDigitalOutput(int n, bool off) override { switched << qMakePair(n, off); }

    bool ready = true, commanded = false, outputsWithoutDrive = false, output1 = false, stop = false;
    std::array<float, 8> analog{};
    std::array<bool, 4> inputs{}, outputOff{true, true, true, true};
    float rpm = 0;
    int64_t rpmTick = -1;  // when the drive gave rpm
    float current = 0;     // the drive's current, signal 11
    std::optional<drive::MotorReading> motor;  // the motor's reading; none: rpm at rpmTick
    int32_t seconds = -1;
    int outputPasses = 0;
    PassFlags last;
    QList<QPair<int, bool>> switched;
};

ControlInfo Item(ControlKind kind, int child) {
    ControlInfo r;
    r.ContainerInfoGood = true;
    r.ChildType = records::KindText(kind);
    r.ChildIndex = static_cast<int16_t>(child);
    r.Width = 2000;
    r.Height = 1500;
    r.Type = 1;  // bipolar: the count as it is
    r.LowValue = 0;
    r.LowAlarm = 6000;
    r.HighAlarm = 8000;
    r.HighValue = 10000;
    r.NormalColor = 255;
    r.LowAlarmColor = 65535;
    r.HighAlarmColor = 32768;
    r.NormalColorOff = 128;
    r.HighAlarmColorOff = 8421504;
    r.NumSignals = 1;
    r.PictureState2 = QStringLiteral(MORVANEL_SOURCE_DIR "/data/images/pb1d.bmp");
    return r;
}

struct LiveDisplayFixture {
    LiveDisplayFixture() : items(state, &design, &cycle), live(state, items, host) {
        items.Env() = DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
        items.SetLog([](const QString&) {});
    }
    void Build(const QList<ControlInfo>& records) { BuildScreen(state, items, records); }
    // A count that shows v on a 0..10000 bipolar item.
    static float CountFor(float v) { return v * 4096 / 10000; }

    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    FakeHost host;
    LiveDisplay live;
};

// A band that stops the test on Actual RPM is judged from the freshest speed the drive gave, a
// control reply's included, not from a read of the speed that went silent; a band whose reading is not
// current while the motor is commanded is named, so that the run can stop and say why.
TEST(LiveDisplay, AStopBandOnActualRpmIsJudgedFromTheFreshestSpeed) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    LiveDisplayFixture f;
    ControlInfo rpm = Item(ControlKind::LED, 1);
    rpm.Signal = 10;  // Actual RPM
    rpm.LowAlarm = 1700;
    rpm.HighAlarm = 1800;
    rpm.HighAlarmAction = 1;  // STOP
    f.Build({rpm});
    f.host.commanded = true;
    // The last read of the speed is old and below the band; a control reply since says 2500.
    f.host.rpm = 1000;
    f.host.rpmTick = clock.NowMs() - 5000;
    f.host.motor = drive::MotorReading{clock.NowMs() - 180, 2500, true, false};
    f.live.UpdateCycleScreen();
    EXPECT_TRUE(f.host.last.AlarmStopRequest);
    // Its stop time counts from when the drive gave that speed, not from the pass.
    EXPECT_EQ(f.host.last.AlarmStopReadingTick, clock.NowMs() - 180);
    EXPECT_EQ(f.items.ElementAs<display::NumLED>(ControlKind::LED, 1)->Value(), 2500);
    EXPECT_EQ(f.live.Flags().UnreadStopBand, QString());

    // Nothing current from the drive while commanded: the band cannot be judged, and says on what.
    clock.Advance(1001);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.live.Flags().UnreadStopBand, QStringLiteral("Actual RPM"));
    // Not commanded, or a band that stops nothing: none.
    f.host.commanded = false;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.live.Flags().UnreadStopBand, QString());
    f.host.commanded = true;
    f.state.ActiveControls(1).HighAlarmAction = 2;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.live.Flags().UnreadStopBand, QString());
}

// Two bands that stop the test held in one pass, one on an analog channel (read by the pass) and one
// on Actual RPM whose speed the drive gave 300 ms before: whichever item comes first, the stop time
// counts from the older reading.
TEST(LiveDisplay, TwoStopBandsHeldInOnePassCountFromTheOlderReading) {
    for (const bool rpmFirst : {false, true}) {
        SCOPED_TRACE(rpmFirst ? "Actual RPM first" : "the channel first");
        common::FakeClock clock(3726000, 1);  // the host's own tick count
        common::ScopedClock scoped(clock);
        LiveDisplayFixture f;
        ControlInfo channel = Item(ControlKind::LED, 1);
        channel.Signal = 0;
        channel.HighAlarmAction = 1;  // STOP
        ControlInfo rpm = Item(ControlKind::LED, 2);
        rpm.Signal = 10;  // Actual RPM
        rpm.LowAlarm = 1700;
        rpm.HighAlarm = 1800;
        rpm.HighAlarmAction = 1;
        f.Build(rpmFirst ? QList<ControlInfo>{rpm, channel} : QList<ControlInfo>{channel, rpm});
        f.host.commanded = true;
        f.host.analog[0] = LiveDisplayFixture::CountFor(9000);
        const int64_t given = clock.NowMs() - 300;
        f.host.motor = drive::MotorReading{given, 2500, true, false};
        ASSERT_EQ(f.host.TickCount(), clock.NowMs());
        f.live.UpdateCycleScreen();
        EXPECT_TRUE(f.host.last.AlarmStopRequest);
        EXPECT_EQ(f.host.last.AlarmStopReadingTick, given);
    }
}

}  // namespace

TEST(LiveDisplay, CountsConvertByTypeAndRange) {
    ControlInfo r;
    r.LowValue = 100;
    r.HighValue = 4196;
    r.Type = 0;
    EXPECT_FLOAT_EQ(LiveDisplay::ShownValue(r, 2048), 100);
    EXPECT_FLOAT_EQ(LiveDisplay::ShownValue(r, 4095), 100 + 4094);
    r.Voltage = 1;
    EXPECT_FLOAT_EQ(LiveDisplay::ShownValue(r, 3072), 100 + 4096);  // doubled
}

TEST(LiveDisplay, BandsColourReadoutsAndRaiseTheirActions) {
    struct Case {
        float value;
        uint32_t colour;
        bool stop, output2;
    };
    // Low band stops, high band asks for output 2; the drive is commanded.
    const Case cases[] = {
        {8000, 32768, false, true}, {6000, 65535, true, false}, {0, 255, false, false}, {7999, 65535, true, false},
    };
    LiveDisplayFixture f;
    ControlInfo lcd = Item(ControlKind::LCD, 1);
    lcd.LowAlarmAction = 1;
    lcd.HighAlarmAction = 2;
    lcd.LowValue = 0;
    f.Build({lcd});
    f.state.ActiveControls(1).LowValue = 0;
    f.host.commanded = true;
    auto* n = f.items.ElementAs<display::NumLED>(ControlKind::LCD, 1);
    for (const Case& c : cases) {
        f.host.analog[0] = LiveDisplayFixture::CountFor(c.value);
        f.live.UpdateCycleScreen();
        EXPECT_EQ(n->OnColor(), c.colour) << c.value;
        EXPECT_EQ(f.host.last.AlarmStopRequest, c.stop) << c.value;
        EXPECT_EQ(f.host.last.Output2Request, c.output2) << c.value;
        EXPECT_NEAR(n->Value(), c.value, 1);
    }
    // Below LowValue: the last band's colour stays and nothing is asked.
    f.host.analog[0] = -100;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(n->OnColor(), 65535u);
    EXPECT_FALSE(f.host.last.AlarmStopRequest);
}

TEST(LiveDisplay, ActionsNeedADrivenTestOrTheSwitch) {
    LiveDisplayFixture f;
    ControlInfo text = Item(ControlKind::Text, 1);
    text.LowAlarmAction = 1;
    text.HighAlarmAction = 2;
    f.Build({text});
    f.host.analog[0] = LiveDisplayFixture::CountFor(9000);
    f.live.UpdateCycleScreen();
    // Timed all the same: an output switched on in a test goes off its off time after its end.
    EXPECT_EQ(f.host.outputPasses, 1);
    EXPECT_FALSE(f.host.last.Output2Request);
    EXPECT_FALSE(f.live.Flags().Output2Request);
    f.host.outputsWithoutDrive = true;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.host.outputPasses, 2);
    EXPECT_TRUE(f.live.Flags().Output2Request);
    f.host.analog[0] = LiveDisplayFixture::CountFor(7000);
    f.live.UpdateCycleScreen();
    EXPECT_FALSE(f.live.Flags().AlarmStopRequest);  // STOP only while the drive is commanded
    EXPECT_EQ(f.items.ElementAs<QLabel>(ControlKind::Text, 1)->text(), QStringLiteral("7000"));
}

TEST(LiveDisplay, BarsGaugesAndDriveSignals) {
    LiveDisplayFixture f;
    ControlInfo bar = Item(ControlKind::Prog1, 1);
    ControlInfo car = Item(ControlKind::Car, 1);
    car.Signal = 1;
    ControlInfo rpm = Item(ControlKind::LED, 1);
    rpm.Signal = 11;
    f.Build({bar, car, rpm});
    auto* b = f.items.ElementAs<display::GTProgress>(ControlKind::Prog1, 1);
    auto* g = f.items.ElementAs<display::Car>(ControlKind::Car, 1);
    auto* led = f.items.ElementAs<display::NumLED>(ControlKind::LED, 1);
    f.host.analog[0] = LiveDisplayFixture::CountFor(900);  // below a tenth of the maximum: empty bar
    f.host.analog[1] = LiveDisplayFixture::CountFor(12000);
    f.host.current = 1234;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(b->toolTip(), QStringLiteral("0.00"));
    EXPECT_EQ(g->Value(), 10000);  // held at HighValue
    EXPECT_EQ(led->Value(), 0);    // no test commands the drive
    f.host.commanded = true;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(led->Value(), 1234);
    f.host.current = 0;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(led->Value(), 1234);  // a reading of 0 keeps the last one
    f.host.commanded = false;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(led->Value(), 0);  // the test's end: none kept
    f.host.analog[1] = LiveDisplayFixture::CountFor(-500);
    f.live.UpdateCycleScreen();
    EXPECT_NEAR(g->Value(), -500, 1);  // no lower clamp
}

// A drive reading shown outside a pass reaches every kind bound to it, down to 0, and nothing else;
// its bands colour the items, but the requests stay those of the last pass.
TEST(LiveDisplay, ADriveReadingShownOutsideAPassReachesOnlyItsItems) {
    LiveDisplayFixture f;
    QList<ControlInfo> records;
    for (ControlKind kind : {ControlKind::Car, ControlKind::LED, ControlKind::Prog1, ControlKind::Text}) {
        ControlInfo r = Item(kind, 1);
        r.Signal = 10;
        r.HighAlarmAction = 1;  // STOP
        records << r;
    }
    ControlInfo current = Item(ControlKind::LCD, 1);
    current.Signal = 11;
    ControlInfo channel = Item(ControlKind::Car, 2);
    channel.Signal = 0;
    records << current << channel;
    f.Build(records);
    auto* g = f.items.ElementAs<display::Car>(ControlKind::Car, 1);
    auto* led = f.items.ElementAs<display::NumLED>(ControlKind::LED, 1);
    auto* bar = f.items.ElementAs<display::GTProgress>(ControlKind::Prog1, 1);
    auto* text = f.items.ElementAs<QLabel>(ControlKind::Text, 1);
    auto* lcd = f.items.ElementAs<display::NumLED>(ControlKind::LCD, 1);
    auto* other = f.items.ElementAs<display::Car>(ControlKind::Car, 2);
    f.host.commanded = true;
    f.host.rpm = 2500;
    f.host.analog[0] = LiveDisplayFixture::CountFor(3000);
    f.live.UpdateCycleScreen();
    ASSERT_FALSE(f.live.Flags().AlarmStopRequest);
    lcd->setValue(12);

    f.host.stop = true;
    f.live.ShowDriveReading(10, 9000);
    EXPECT_EQ(g->Value(), 9000);
    EXPECT_EQ(led->Value(), 9000);
    EXPECT_EQ(bar->Value(), 9000);
    EXPECT_EQ(text->text(), QStringLiteral("9000"));
    EXPECT_EQ(led->OnColor(), 32768u);  // the high band's colour
    EXPECT_FALSE(f.live.Flags().AlarmStopRequest);
    EXPECT_EQ(lcd->Value(), 12);
    EXPECT_NEAR(other->Value(), 3000, 3);
    f.live.ShowDriveReading(10, 0);
    EXPECT_EQ(g->Value(), 0);
    EXPECT_EQ(led->Value(), 0);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(text->text(), QStringLiteral("0"));
    EXPECT_EQ(led->OnColor(), 255u);
    f.live.ShowDriveReading(11, 0);
    EXPECT_EQ(lcd->Value(), 0);

    // Without the board no pass shows anything, and neither does this.
    f.host.ready = false;
    f.live.ShowDriveReading(10, 1500);
    EXPECT_EQ(g->Value(), 0);
}

TEST(LiveDisplay, SwitchesDriveTheirOutputs) {
    LiveDisplayFixture f;
    ControlInfo b2 = Item(ControlKind::PushButton, 0);
    b2.Signal = 1;  // output 2
    ControlInfo b1 = Item(ControlKind::Toggle, 0);
    b1.Signal = 0;  // output 1
    f.Build({b2, b1});
    f.items.Container(1)->setStateOfPicture(false);
    f.items.Container(2)->setStateOfPicture(false);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.host.switched, (QList<QPair<int, bool>>{{2, false}}));  // output 1 not enabled
    f.host.switched.clear();
    f.host.commanded = true;
    f.items.Container(1)->setStateOfPicture(true);
    f.live.UpdateCycleScreen();
    EXPECT_TRUE(f.host.switched.isEmpty());  // released during a test: left to the timed handling
    f.host.commanded = false;
    f.host.output1 = true;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.host.switched, (QList<QPair<int, bool>>{{1, false}, {2, true}}));
}

TEST(LiveDisplay, PilotLightsFlashInAnyContainer) {
    LiveDisplayFixture f;
    QList<ControlInfo> records;
    for (int i = 1; i < 150; ++i) records << Item(ControlKind::Label, (i % 20) + 1);
    ControlInfo light = Item(ControlKind::PilotLight, 0);
    light.Signal = 6;  // channel 0
    light.Behavior2 = 1;
    records << light;
    f.Build(records);
    f.state.ControlCount = 150;
    ContainerDragSize* box = f.items.Container(150);
    ASSERT_NE(box, nullptr);
    f.host.analog[0] = LiveDisplayFixture::CountFor(9000);
    f.live.UpdateCycleScreen();
    EXPECT_TRUE(box->PictureState1().toString().endsWith(QStringLiteral("Lt2.bmp")));  // flashing band waits for the tick
    f.live.FlashTick();
    EXPECT_TRUE(box->PictureState1().toString().endsWith(QStringLiteral("Lt14.bmp")));  // the band's off colour first
    EXPECT_TRUE(f.live.PilotLightFlashOff(150, 2));
    f.live.FlashTick();
    EXPECT_TRUE(box->PictureState1().toString().endsWith(QStringLiteral("Lt5.bmp")));
    EXPECT_EQ(f.live.PilotLightState(150), 2);
    // A new screen's container starts afresh.
    f.items.UnloadItem(150);
    f.items.SetupScreenAddControl(150);
    EXPECT_EQ(f.live.PilotLightState(150), 0);
    EXPECT_FALSE(f.live.PilotLightFlashOff(150, 2));
}

TEST(LiveDisplay, StripChartChannelsWithZeroSpan) {
    LiveDisplayFixture f;
    ControlInfo strip = Item(ControlKind::StripChart, 1);
    strip.NumSignals = 2;
    strip.DataSetSignal(1) = 0;  // channel 0, High = Low
    strip.DataSetSignal(2) = 8;  // actual RPM, High = Low
    f.Build({strip});
    f.host.commanded = true;
    f.host.rpm = 1000;
    f.host.analog[0] = 300;
    f.live.UpdateCycleScreen();
    auto* chart = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1)->Chart();
    // After the set-up's point at the last step, the pass's value.
    ASSERT_EQ(chart->Points(0).size(), 2);
    EXPECT_DOUBLE_EQ(chart->Points(0)[1].y(), 300);
    ASSERT_EQ(chart->Points(1).size(), 2);
    EXPECT_DOUBLE_EQ(chart->Points(1)[1].y(), 0);
}

// Commanded RPM shows the drive's reference only while a test commands a speed and no stop is
// asked, in a read-out and in a strip chart alike.
TEST(LiveDisplay, CommandedRPMShowsOnlyWhileATestCommandsASpeed) {
    const struct {
        bool commanded, stop;
        double shown;
    } cases[] = {{true, false, 1500}, {false, false, 0}, {true, true, 0}};
    for (const auto& c : cases) {
        LiveDisplayFixture f;
        ControlInfo led = Item(ControlKind::LED, 1);
        led.Signal = 15;
        ControlInfo strip = Item(ControlKind::StripChart, 1);
        strip.DataSetSignal(1) = 13;  // Commanded RPM, 0 to 10000
        strip.DataSetHigh(1) = 10000;
        f.Build({led, strip});
        auto* n = f.items.ElementAs<display::NumLED>(ControlKind::LED, 1);
        n->setValue(777);
        f.host.commanded = c.commanded;
        f.host.stop = c.stop;
        f.live.UpdateCycleScreen();
        EXPECT_EQ(n->Value(), c.shown) << c.commanded << c.stop;
        if (c.stop) continue;  // the pass ends at its first item while a stop is asked
        auto* chart = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1)->Chart();
        ASSERT_EQ(chart->Points(0).size(), 2);
        EXPECT_DOUBLE_EQ(chart->Points(0)[1].y(), c.shown / 2) << c.commanded << c.stop;
    }
}

TEST(LiveDisplay, ElapsedTimeAndStopRequests) {
    LiveDisplayFixture f;
    ControlInfo t = Item(ControlKind::Text, 1);
    t.Signal = 16;
    f.Build({t, Item(ControlKind::Toggle, 0)});
    f.items.Container(2)->setStateOfPicture(false);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(f.host.seconds, 3725);
    EXPECT_EQ(f.items.ElementAs<QLabel>(ControlKind::Text, 1)->text(), QStringLiteral("001:02:05"));
    f.host.switched.clear();
    f.host.stop = true;
    f.live.UpdateCycleScreen();
    EXPECT_TRUE(f.host.switched.isEmpty());
    f.host.ready = false;
    f.host.stop = false;
    f.live.UpdateCycleScreen();
    EXPECT_TRUE(f.host.switched.isEmpty());
}

// Paints of the screen's widgets, counted while installed. Flush waits until a pending repaint of the
// surface is done: it asks for one of a marker widget, which the window paints with every other part
// waiting for it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* surface) : marker_(surface) {
        marker_.setGeometry(surface->width() - 4, surface->height() - 4, 4, 4);
        marker_.show();
        for (QWidget* w : surface->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            if (o == &marker_) markerPainted_ = true;
            else painted << o->metaObject()->className();
        }
        return false;
    }
    void Flush() {
        markerPainted_ = false;
        marker_.update();
        EXPECT_TRUE(QTest::qWaitFor([this] { return markerPainted_; }, 5000));
    }
    QStringList painted;

private:
    QWidget marker_;
    bool markerPainted_ = false;
};

TEST(LiveDisplay, PassWithNothingNewRepaintsNothing) {
    LiveDisplayFixture f;
    QList<ControlInfo> records;
    for (ControlKind kind : {ControlKind::Car, ControlKind::LCD, ControlKind::LED, ControlKind::Prog1,
                             ControlKind::Prog3, ControlKind::Text}) {
        records << Item(kind, 1);
        records.back().Signal = 0;
    }
    ControlInfo light = Item(ControlKind::PilotLight, 0);
    light.Signal = 6;
    records << light;
    for (int i = 0; i < records.size(); ++i) records[i].Left = static_cast<float>(i * 2100);
    f.Build(records);
    f.design.resize(1100, 300);
    f.design.show();
    f.host.commanded = true;
    PaintCounter counter(&f.design);
    for (float value : {500.0f, 7000.0f}) {  // an empty bar, then a filled one in the low alarm band
        f.host.analog[0] = LiveDisplayFixture::CountFor(value);
        f.live.UpdateCycleScreen();
        counter.Flush();
        counter.painted.clear();
        f.live.UpdateCycleScreen();
        counter.Flush();
        EXPECT_TRUE(counter.painted.isEmpty()) << value << ": " << counter.painted.join(' ').toStdString();
        f.host.analog[0] = LiveDisplayFixture::CountFor(value + 1000);
        f.live.UpdateCycleScreen();
        counter.Flush();
        for (const char* kind : {"display::Car", "display::GTProgress", "display::NumLED", "QLabel"})
            EXPECT_TRUE(counter.painted.contains(kind)) << value << " " << kind;
    }
}

// The band pass of a collecting test judges every band and acts as the display pass does, but adds no
// point to the strip chart; the watch names where the bands' signals come from.
TEST(LiveDisplay, BandPassJudgesBandsWithoutChartPointsAndTellsWhatTheyWatch) {
    LiveDisplayFixture f;
    ControlInfo rpm = Item(ControlKind::LCD, 1);
    rpm.Signal = 10;  // Actual RPM
    rpm.LowAlarm = 1700;
    rpm.HighAlarm = 1800;
    rpm.HighAlarmAction = 1;  // STOP
    ControlInfo strip = Item(ControlKind::StripChart, 1);
    strip.DataSetSignal(1) = 8;  // Actual RPM
    f.Build({rpm, strip});
    EXPECT_EQ(f.live.AlarmBandWatch(), ports::TestScreens::HasAlarmActions | ports::TestScreens::WatchesDrive);
    f.host.commanded = true;
    f.host.rpm = 1805;
    f.host.rpmTick = f.host.TickCount();
    auto* chart = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1)->Chart();
    const auto before = chart->Points(0).size();
    f.live.UpdateCycleScreen(false);
    EXPECT_TRUE(f.host.last.AlarmStopRequest);
    EXPECT_EQ(chart->Points(0).size(), before);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(chart->Points(0).size(), before + 1);

    // Which signals the acting bands watch: none without an action, the board for channels and inputs.
    const struct {
        ControlKind kind;
        int signal;
        bool acts;
        int watch;
    } cases[] = {
        {ControlKind::LCD, 10, false, 0},
        {ControlKind::Car, 3, true, ports::TestScreens::HasAlarmActions | ports::TestScreens::WatchesBoard},
        {ControlKind::Text, 15, true, ports::TestScreens::HasAlarmActions},
        {ControlKind::PilotLight, 1, true, ports::TestScreens::HasAlarmActions | ports::TestScreens::WatchesBoard},
        {ControlKind::PilotLight, 4, true, ports::TestScreens::HasAlarmActions},
        {ControlKind::PilotLight, 8, false, 0},
    };
    for (const auto& c : cases) {
        LiveDisplayFixture g;
        ControlInfo r = Item(c.kind, 1);
        r.Signal = static_cast<int16_t>(c.signal);
        if (c.acts) (c.kind == ControlKind::PilotLight ? r.AlarmAction2 : r.LowAlarmAction) = 3;
        g.Build({r});
        EXPECT_EQ(g.live.AlarmBandWatch(), c.watch) << records::KindText(c.kind).toStdString() << " " << c.signal;
    }
}

// During a test every item on a drive reading shows it as stale once it is older than 1 s: the
// gauge, the numeric displays, the bar and the text under the same mark, the strip chart's trace as a
// stretch without points. A new reading shows again; between tests the items show 0, unmarked.
TEST(LiveDisplay, AnOldDriveReadingIsShownNotCurrentOnEveryItem) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    LiveDisplayFixture f;
    QList<ControlInfo> records;
    const ControlKind kinds[] = {ControlKind::Car, ControlKind::LCD, ControlKind::LED, ControlKind::Prog1, ControlKind::Text};
    for (ControlKind kind : kinds) {
        ControlInfo r = Item(kind, 1);
        r.Signal = 10;
        records << r;
    }
    ControlInfo strip = Item(ControlKind::StripChart, 1);
    strip.DataSetSignal(1) = 8;  // Actual RPM, 0 to 10000
    strip.DataSetHigh(1) = 10000;
    records << strip;
    f.Build(records);
    auto* chart = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1)->Chart();
    const auto marked = [&] {
        QList<bool> m;
        for (ControlKind kind : kinds) m << display::ShownStale(f.items.Element(kind, 1));
        return m;
    };
    const QList<bool> none(5, false), all(5, true);
    f.host.commanded = true;
    f.host.rpm = 3000;
    f.host.rpmTick = clock.NowMs();
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), none);
    EXPECT_DOUBLE_EQ(chart->Points(0).last().y(), 1500);
    // No reading for 1 s and a little.
    clock.Advance(1001);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), all);
    EXPECT_TRUE(std::isnan(chart->Points(0).last().y()));
    // Marked between passes too, once the reading grows old.
    f.host.rpmTick = clock.NowMs();
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), none);
    clock.Advance(1001);
    display::JudgeReadingAges();
    EXPECT_EQ(marked(), all);
    // A reading shown outside a pass (the stop's) carries its own age.
    f.host.rpmTick = clock.NowMs();
    f.live.ShowDriveReading(10, 2000);
    EXPECT_EQ(marked(), none);
    // No test: the motor as the drive told it, never an assumed 0; hatched while that is old, and
    // hatched when the drive never told it.
    f.host.commanded = false;
    clock.Advance(5000);
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), all);
    f.host.rpm = 1200;
    f.host.rpmTick = clock.NowMs();
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), none);
    EXPECT_EQ(f.items.ElementAs<display::NumLED>(ControlKind::LED, 1)->Value(), 1200);
    f.host.rpmTick = -1;
    f.live.UpdateCycleScreen();
    EXPECT_EQ(marked(), all);
}

// The actual speed shown outside a pass (a beat, the stop) is the motor's owner's reading as a pass
// shows it, whatever copy the caller gives: one just under a band's edge stays under it, so the items
// do not change colour between a pass and the next beat.
TEST(LiveDisplay, TheActualSpeedShownOutsideAPassIsTheOwnersAsAPassShowsIt) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    LiveDisplayFixture f;
    QList<ControlInfo> records;
    for (ControlKind kind : {ControlKind::Car, ControlKind::LCD, ControlKind::Prog1, ControlKind::Text}) {
        ControlInfo r = Item(kind, 1);
        r.Signal = 10;
        records << r;
    }
    f.Build(records);
    auto* gauge = f.items.ElementAs<display::Car>(ControlKind::Car, 1);
    auto* lcd = f.items.ElementAs<display::NumLED>(ControlKind::LCD, 1);
    auto* bar = f.items.ElementAs<display::GTProgress>(ControlKind::Prog1, 1);
    auto* text = f.items.ElementAs<QLabel>(ControlKind::Text, 1);
    const auto shown = [&] {
        return QStringList{QString::number(lcd->OnColor()), QString::number(bar->FloodColor()),
                           text->palette().color(QPalette::WindowText).name(), lcd->toolTip(), bar->toolTip(),
                           gauge->toolTip(), QString::number(lcd->Value()), text->text()};
    };
    f.host.commanded = true;
    // The drive's reading, and the whole RPM a caller rounds it to: across the low band's edge (6000),
    // the high band's (8000), and within a band.
    const struct {
        double owner;
        float given;
    } cases[] = {{5999.6, 6000}, {7999.7, 8000}, {6000.4, 6000}, {2999.9, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        f.host.motor = drive::MotorReading{clock.NowMs(), c.owner, true, false};
        f.live.UpdateCycleScreen();
        const QStringList byPass = shown();
        f.live.ShowDriveReading(10, c.given);
        EXPECT_EQ(shown(), byPass);
        clock.Advance(250);
    }
    // The owner knows nothing: the caller's value is what there is.
    f.host.motor = drive::MotorReading{};
    f.live.ShowDriveReading(10, 4000);
    EXPECT_EQ(lcd->Value(), 4000);
}

// A trace stands where its scale labels read it, whatever the scale's low value: a channel, the
// actual RPM and the commanded RPM each at the middle of their own scale.
TEST(LiveDisplay, AStripChartTraceStandsWhereItsScaleReadsIt) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    LiveDisplayFixture f;
    ControlInfo strip = Item(ControlKind::StripChart, 1);
    strip.NumSignals = 3;
    const struct {
        int signal;
        float low, high;
    } sets[] = {{0, 2000, 6000}, {8, 2000, 6000}, {13, 1000, 2000}};  // channel 0, actual RPM, commanded RPM
    for (int k = 1; k <= 3; ++k) {
        strip.DataSetSignal(k) = static_cast<int16_t>(sets[k - 1].signal);
        strip.DataSetLow(k) = sets[k - 1].low;
        strip.DataSetHigh(k) = sets[k - 1].high;
    }
    f.Build({strip});
    f.host.commanded = true;
    f.host.analog[0] = 2048;  // 4000 on 2000..6000
    f.host.rpm = 4000;
    f.host.rpmTick = clock.NowMs();  // the host's commanded reference reads 1500
    f.live.UpdateCycleScreen();
    auto* chart = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1)->Chart();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_DOUBLE_EQ(chart->Points(channel).last().y(), 2500) << "data set " << channel + 1;
}

// What the properties dialog refuses as a band with an action that holds no value is what the pass
// never acts on: every whole value from below the low value to the high value (on a channel) is shown, and the band's action is raised by one of them exactly when the
// item's bands are taken. A bar takes a value below a tenth of its maximum as its low value.
TEST(LiveDisplay, ABandTheDialogTakesIsOneAPassActsOnAndNoOther) {
    struct Case {
        ControlKind kind;
        int style;  // a gauge's
        int32_t lowValue, lowAlarm, highAlarm;
        bool acts;
    };
    const Case cases[] = {
        {ControlKind::LCD, 0, 0, 300, 300, false},    {ControlKind::LCD, 0, 0, 300, 301, true},
        {ControlKind::Text, 0, 0, 4096, 4096, false}, {ControlKind::LED, 0, 0, 0, 1, true},
        {ControlKind::Car, 0, 0, 300, 300, false},    {ControlKind::Car, 0, 0, 300, 301, true},
        {ControlKind::Car, 3, 0, 300, 300, false},    {ControlKind::Car, 3, 0, 4095, 4096, true},
        {ControlKind::Prog1, 0, 0, 300, 300, false},  {ControlKind::Prog1, 0, 0, 3000, 3001, true},
        // Below a tenth of 4096 (409.6): shown as the low value, below the band.
        {ControlKind::Prog1, 0, 0, 100, 409, false},  {ControlKind::Prog2, 0, 0, 100, 411, true},
        {ControlKind::Prog3, 0, -50, 300, 400, false},
        // The low value on the low alarm: the bar's low values fall in the band.
        {ControlKind::Prog3, 0, 100, 100, 300, true},
        {ControlKind::PilotLight, 0, 0, 0, 300, false},  // its normal band, on the light's low value
        {ControlKind::PilotLight, 0, 0, 1, 300, true},
        {ControlKind::PilotLight3D, 0, 0, 300, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(records::KindText(c.kind).toLatin1().constData()) + " style " + std::to_string(c.style) +
                     " " + std::to_string(c.lowValue) + "/" + std::to_string(c.lowAlarm) + "/" +
                     std::to_string(c.highAlarm));
        LiveDisplayFixture f;
        ControlInfo r = Item(c.kind, 1);
        const bool light = records::IsPilotLight(c.kind);
        r.Signal = light ? 6 : 0;  // channel 0
        r.GaugeType = static_cast<int16_t>(c.style);
        r.LowValue = c.lowValue;
        r.LowAlarm = c.lowAlarm;
        r.HighAlarm = c.highAlarm;
        r.HighValue = 4096;
        // The action of the band between the alarms asks for output 2, any other for output 3.
        r.LowAlarmAction = r.HighAlarmAction = r.AlarmAction0 = r.AlarmAction1 = r.AlarmAction2 = 3;
        if (light) (c.lowAlarm == c.lowValue ? r.AlarmAction0 : r.AlarmAction1) = 2;
        else (c.kind == ControlKind::Car && c.style != 0 ? r.HighAlarmAction : r.LowAlarmAction) = 2;
        if (light && c.lowAlarm == c.lowValue) r.AlarmAction1 = 0;
        f.Build({r});
        f.host.commanded = true;
        bool acted = false;
        for (int v = c.lowValue - 100; v <= 4096 && !acted; ++v) {
            f.host.analog[0] = static_cast<float>(v - c.lowValue) * 4096 / static_cast<float>(4096 - c.lowValue);
            f.live.UpdateCycleScreen();
            acted = f.host.last.Output2Request;
        }
        EXPECT_EQ(acted, c.acts);
        const auto dead = DeadActionBand(f.state.ActiveControls(1));
        EXPECT_EQ(!dead, c.acts) << (dead ? DeadBandText(*dead).toStdString() : std::string());
    }
}
