/*
 * Builds control records in memory, runs the set-up functions and the strip chart frame on them,
 * and reads the results back from the display elements. The picture paths lie under a folder that
 * does not exist, so the names are checked as text and no image has to load. The strip chart tests
 * follow one frame from set-up through the start of a test to the first value, and compare label
 * positions with the chart's own plot rectangle. QLabel and the other widgets need a QApplication
 * before the first test runs.
 */
#include "screens/itemsetup.h"
#include "screens/stripchartitem.h"

#include "platform/display/car.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace screens;
using records::ControlInfo;

namespace {
// Sets only the good flag and the kind. Every other field keeps ControlInfo's default, so each
// test must assign whatever its expectations depend on.
ControlInfo Record(const char* kind) {
    ControlInfo r;
    r.ContainerInfoGood = true;
    r.ChildType = QString::fromLatin1(kind);
    return r;
}
}  // namespace

TEST(ItemSetup, PictureNamesFollowThePaletteByKind) {
    const ScreenEnv env = DefaultPaletteEnv(QStringLiteral("/nonexistent/data"));
    struct Case {
        const char* kind;
        int32_t colour;  // NormalColor
        int state;
        bool up;
        const char* expected;  // file name, or the text returned as it is
    };
    // Colours are whole numbers with red in the lowest byte: 255 is red and gives entry 2, 32768
    // (0x008000) is green and gives entry 5. 12345 stands for a colour outside the palette: the
    // pilot light then returns its kind text, while the toggle still gets a picture.
    const Case cases[] = {
        {"PilotLight", 255, 0, false, "Lt2.bmp"},
        {"PilotLight", 12345, 0, false, "PilotLight"},
        {"PilotLightSql", 128, 0, true, "SqLt1.bmp"},
        {"PilotLight3D", 8421504, 0, true, "Pl14.bmp"},
        {"PushButton", 32768, 0, true, "pb5u.bmp"},
        {"PushButton", 32768, 0, false, "pb5d.bmp"},
        {"Toggle", 12345, 0, true, "Togglel.bmp"},
        {"PilotLight", 0, 7, false, "Lt13.bmp"},  // any other state is white, palette entry 13
        {"Car", 255, 0, true, "Car"},
    };
    for (const Case& c : cases) {
        ControlInfo r = Record(c.kind);
        r.NormalColor = c.colour;
        const QString name = GetPictureFileName(r, c.state, c.up, env);
        // The dot tells the two sorts of result apart: a file name is expected with its full
        // images path, a kind text exactly as it stands. A new row's text is therefore judged by
        // whether it contains a dot.
        if (QString::fromLatin1(c.expected).contains(QLatin1Char('.'))) {
            EXPECT_EQ(name, QStringLiteral("/nonexistent/data/images/") + QLatin1String(c.expected)) << c.kind;
        } else {
            EXPECT_EQ(name, QLatin1String(c.expected)) << c.kind;
        }
    }
}

TEST(ItemSetup, ToolTipsAndDigits) {
    ControlInfo r = Record("LCD");
    r.LowValue = 0;
    r.LowAlarm = 10;
    r.HighAlarm = 90;
    r.HighValue = 100;
    r.Signal = 3;
    EXPECT_EQ(ValueToolTip(r), QStringLiteral("Low Value: 0 Low Alarm: 10 High Alarm: 90 High Value: 100"));
    EXPECT_EQ(ConfigToolTip(r), QStringLiteral("Channel: 3 - Low Value: 0 - Low Alarm: 10 - High Alarm: 90 - High Value: 100"));
    // The values are unchanged from the check above, so only the signal's part of the text is
    // compared.
    r.Signal = 10;
    EXPECT_TRUE(ConfigToolTip(r).startsWith(QStringLiteral("Drive: Actual RPM - ")));
    r.ChildType = QStringLiteral("PilotLight");
    r.Signal = 2;
    EXPECT_EQ(ConfigToolTip(r), QStringLiteral("0"));
    // A pilot light counts its analog channels from signal 6, so signal 9 is channel 3. Signal 2
    // above is still a digital input and has no scale to tell.
    r.Signal = 9;
    EXPECT_TRUE(ConfigToolTip(r).startsWith(QStringLiteral("Channel: 3 - Low Value: 0 - ")));
    r.ChildType = QStringLiteral("Label");
    EXPECT_EQ(ConfigToolTip(r), QString());
    EXPECT_EQ(ReadoutDigits(10000), 5);
    EXPECT_EQ(ReadoutDigits(-500), 4);
}

// With alarms at 60 and 80, style 0 warns from 60 in the normal colour and has its danger limit at
// 80. Style 3 swaps the limits, and its warning zone takes the high alarm's colour.
TEST(ItemSetup, GaugeZonesFollowTheGaugeType) {
    ControlInfo r = Record("Car");
    r.LowValue = 0;
    r.LowAlarm = 60;
    r.HighAlarm = 80;
    r.HighValue = 100;
    r.NormalColor = 0x00FF00;
    r.HighAlarmColor = 0x0000FF;
    r.Description = QStringLiteral("Oil");
    r.Unit = QStringLiteral("bar");
    for (int type : {0, 3}) {
        r.GaugeType = static_cast<int16_t>(type);
        // A new gauge for each style keeps the first style's zones from passing for the second's.
        display::Car car;
        SetupCarProperties(car, r);
        EXPECT_EQ(car.WarningLimit(), type == 0 ? 60 : 80);
        EXPECT_EQ(car.WarningColor(), type == 0 ? 0x00FF00u : 0x0000FFu);
        EXPECT_EQ(car.DangerLimit(), type == 0 ? 80 : 60);
        EXPECT_EQ(car.CaptionAt(0), QStringLiteral("Oil"));
        EXPECT_EQ(car.CaptionAt(1), QStringLiteral("bar"));
        EXPECT_EQ(car.ScaleMax(), 100);
    }
}

TEST(ItemSetup, ReadoutsAndTextsStartAsTheirSignalSays) {
    ControlInfo r = Record("LED");
    r.HighValue = 10000;
    r.NormalColor = 0x00FFFF;
    display::NumLED led, lcd;
    SetupLCDProperties(led, r);
    // Only the kind changes between the two set-ups, so equal colours show that LED and LCD are
    // treated alike.
    r.ChildType = QStringLiteral("LCD");
    SetupLCDProperties(lcd, r);
    EXPECT_EQ(led.Digits(), 5);
    EXPECT_EQ(led.OnColor(), lcd.OnColor());
    EXPECT_EQ(led.Value(), 0);

    r.ChildType = QStringLiteral("Text");
    r.FontName = QStringLiteral("Courier New");
    r.FontSize = 12;
    QLabel text;
    r.Signal = 16;
    SetupTextProperties(text, r);
    EXPECT_EQ(text.text(), QStringLiteral("000:00:00"));
    // The same label is set up a second time, which also shows that the earlier clock text is
    // replaced.
    r.Signal = 2;
    SetupTextProperties(text, r);
    EXPECT_EQ(text.text(), QStringLiteral("0"));
    EXPECT_EQ(text.font().family(), QStringLiteral("Courier New"));

    r.ChildType = QStringLiteral("Label");
    r.Description = QStringLiteral("Head 1");
    QLabel label;
    SetupLabelProperties(label, r);
    EXPECT_EQ(label.text().size(), 100);  // the whole field, blanks included
}

TEST(StripChartItem, ScaleLabelsStepByAFifthOfTheSpan) {
    struct Case {
        float low, high;
        std::array<const char*, 6> texts;
    };
    // The step is a fifth of the span cut to a whole number: 1000 to 7000 gives 1200, 1 to 3.5
    // gives 0. The two end labels keep their fractions while the inner ones count from a whole
    // number, hence 2.5 followed by 2. In the last row the span of 6.8E+38 is larger than a float
    // can hold.
    const Case cases[] = {
        {0, 10000, {"0", "2000", "4000", "6000", "8000", "10000"}},
        {1000, 7000, {"1000", "2200", "3400", "4600", "5800", "7000"}},
        {1, 3.5f, {"1", "1", "1", "1", "1", "3.5"}},  // a span of 2.5 gives step 0
        {2.5f, 5, {"2.5", "2", "2", "2", "2", "5"}},
        // Beyond a 64-bit integer the steps read as numbers, not as a wrapped integer.
        {0, 1e20f, {"0", "2E+19", "4E+19", "6E+19", "8E+19", "1E+20"}},
        {-3.4e38f, 3.4e38f, {"-3.4E+38", "-2.04E+38", "-6.8E+37", "6.8E+37", "2.04E+38", "3.4E+38"}},
    };
    for (const Case& c : cases) {
        const auto texts = StripChartFrame::ScaleTexts(c.low, c.high);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(texts[i], QLatin1String(c.texts[i])) << c.low << " " << i;
    }
}

TEST(StripChartItem, SetsUpWithoutAPictureItCannotRead) {
    ControlInfo r = Record("StripChart");
    r.NumSignals = 3;
    r.TrackBackPicture = QStringLiteral("/nonexistent/MorvanelStripChart.bmp");
    r.TrackBackColor = 0x202020;
    // Data sets count from 1, and the first one supplies the chart's caption and the scale labels
    // checked below.
    r.DataSetLow(1) = 1000;
    r.DataSetHigh(1) = 7000;
    r.DataSetColor(1) = 0x0000FF;
    r.DataSetDescription(1) = QStringLiteral("Oil temp");
    ScreenEnv env;
    env.numberOfSteps = 12;
    StripChartFrame frame;
    frame.Setup(r, env);
    EXPECT_FALSE(frame.Chart()->HasBackgroundPicture());
    EXPECT_EQ(frame.Chart()->BackColor(), 0x202020u);
    EXPECT_EQ(frame.Chart()->NumChannels(), 3);
    EXPECT_EQ(frame.Chart()->XMax(), 12);
    EXPECT_EQ(frame.Chart()->Caption(), QStringLiteral("Oil temp"));
    // One fifth of the way from 1000 to 7000: 1000 + 1200.
    EXPECT_EQ(frame.Tic(1)->text(), QStringLiteral("2200"));  // the rest of the set-up ran
    EXPECT_EQ(frame.Tic(5)->text(), QStringLiteral("7000"));
}

TEST(StripChartItem, TracesStartAtTheLastStepAndATestFillsThemAcrossTheSteps) {
    ControlInfo r = Record("StripChart");
    r.NumSignals = 2;
    ScreenEnv env;
    env.numberOfSteps = 6;
    StripChartFrame frame;
    frame.resize(400, 300);
    display::Strip& chart = *frame.Chart();
    frame.Setup(r, env);
    // The set-up: one point per channel at (steps, 0); the chart keeps as many points as that made.
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(chart.Points(ch), (QList<QPointF>{QPointF(6, 0)})) << ch;
    EXPECT_EQ(chart.PointCapacity(), 7);
    EXPECT_EQ(chart.XMin(), 0);
    EXPECT_EQ(chart.XMax(), 6);
    // A test: the points (i, i) for i = 0 to steps on every channel, the chart keeping `steps` points;
    // the test's first value comes in from the right.
    frame.PrepareForTest(6);
    // Steps 0 to 6 make seven points, one more than the capacity of 6 that the chart has by then.
    QList<QPointF> fill;
    for (int i = 0; i <= 6; ++i) fill << QPointF(i, i);
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(chart.Points(ch), fill) << ch;
    EXPECT_EQ(chart.PointCapacity(), 6);
    EXPECT_EQ(chart.WindowLeft(), 0);
    EXPECT_EQ(chart.WindowRight(), 6);
    chart.AddValue(0, 2500);
    // A new value lands one step after the last point, at x = 7, and the window's right edge moves
    // along with it.
    EXPECT_EQ(chart.Points(0).constLast(), QPointF(7, 2500));
    EXPECT_EQ(chart.WindowRight(), 7);
}

TEST(StripChartItem, ScaleLabelsStandOnTheirGridLinesInsideTheFrame) {
    ControlInfo r = Record("StripChart");
    r.NumSignals = 1;
    ScreenEnv env;
    env.numberOfSteps = 6;
    for (const QSize size : {QSize(346, 264), QSize(200, 180), QSize(600, 500)}) {
        StripChartFrame frame;
        frame.resize(size);
        // Qt delivers the resize of a hidden widget only when it is shown, so the frame is shown
        // before any geometry is read.
        frame.show();
        frame.Setup(r, env);
        const display::Strip& chart = *frame.Chart();
        // The grid line formula below divides by 5, so with another number of divisions the
        // comparison would mean nothing.
        ASSERT_EQ(chart.YDivisions(), 5);
        // The plot rectangle is in the chart's coordinates and the labels are in the frame's;
        // adding the chart's position brings both together.
        const QRectF plot = chart.PlotRect().translated(chart.pos());
        for (int i = 0; i < 6; ++i) {
            const QRect label = frame.Tic(i)->geometry();
            const double line = plot.bottom() - plot.height() * i / 5;  // label 0 at the bottom
            // QRect::center() is rounded down to a whole pixel, so half a pixel is added, and the
            // tolerance takes up the rest of the rounding.
            EXPECT_NEAR(label.center().y() + 0.5, line, 1.5) << size.height() << " label " << i;
            EXPECT_GE(label.top(), 0) << size.height() << " label " << i;
            // QRect::bottom() is the last row inside the rectangle, so for a frame 264 high the
            // limit is 263.
            EXPECT_LE(label.bottom(), frame.height() - 1) << size.height() << " label " << i;
        }
    }
}
