/*
 * Drives a strip chart through its public calls and checks the state, signals and pixels that
 * result. Each test builds its own chart, so no state passes between tests. State tests set
 * channels and extent first, add values, then read back points, window and next position. Drawing
 * tests fix the widget size, render to an image and sample it at spots worked out from PlotRect,
 * so they follow the plot fractions.
 */
#include "platform/display/strip.h"

#include "platform/display/displaytest_util.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using display::Strip;
using namespace displaytest;

namespace {
QList<double> Xs(const Strip& s, int ch) {
    QList<double> xs;
    for (const QPointF& pt : s.Points(ch)) xs << pt.x();
    return xs;
}
}  // namespace

// Channel numbers beyond the 20 channels, or beyond the count, are refused without harm.
TEST(Strip, ChannelCountAndIndexesStayInRange) {
    Strip s;
    struct Case {
        // Rows run in order on one chart, so the count also shrinks from 20 to 0 and grows again.
        // The last row leaves three channels, which the checks below rely on.
        int asked, count;
    } const counts[] = {{5, 5}, {20, 20}, {25, 20}, {-1, 0}, {0, 0}, {3, 3}};
    for (const Case& c : counts) {
        s.setNumChannels(c.asked);
        EXPECT_EQ(s.NumChannels(), c.count) << c.asked;
    }
    s.setChannel(25);
    EXPECT_EQ(s.Channel(), Strip::kMaxChannels - 1);
    s.setChannelColor(0x00FF00);  // channel 19 does not exist: ignored
    s.setChannel(-4);
    EXPECT_EQ(s.Channel(), 0);
    // With three channels, 3 is the first number past the count, 19 the last that could exist, and
    // 20 and 300 lie beyond the maximum.
    for (int bad : {-1, 3, 19, 20, 300}) {
        s.AddValue(bad, 1);
        s.AddPoint(bad, 1, 1);
        s.SetChannelLow(bad, -7);
        s.SetChannelHigh(bad, 7);
        EXPECT_TRUE(s.Points(bad).isEmpty()) << bad;
        // 0 and 100 are the defaults a refused read gives, so the -7 and 7 just written must not
        // show up here.
        EXPECT_EQ(s.ChannelLow(bad), 0) << bad;
        EXPECT_EQ(s.ChannelHigh(bad), 100) << bad;
    }
    // Channel 19 comes into being only now; a colour stored by the earlier refused call would
    // surface in it.
    s.setNumChannels(20);
    s.setChannel(19);
    EXPECT_NE(s.ChannelColor(), 0x00FF00u) << "the ignored colour was not kept";
}

// Settings address the selected channel only; the scale is set per channel number.
TEST(Strip, SelectedChannelTakesItsSettings) {
    Strip s;
    s.setNumChannels(3);
    s.setChannel(2);
    s.setChannelColor(0x123456);
    s.setChannelLineStyle(3);
    s.setChannelLineWidth(4);
    s.SetChannelLow(1, -5);
    s.SetChannelHigh(1, 25);
    s.setChannel(0);
    EXPECT_NE(s.ChannelColor(), 0x123456u);
    EXPECT_EQ(s.ChannelLineStyle(), 0);
    EXPECT_EQ(s.ChannelLineWidth(), 1);
    s.setChannel(2);
    EXPECT_EQ(s.ChannelColor(), 0x123456u);
    EXPECT_EQ(s.ChannelLineStyle(), 3);
    EXPECT_EQ(s.ChannelLineWidth(), 4);
    EXPECT_EQ(s.ChannelLow(1), -5);
    EXPECT_EQ(s.ChannelHigh(1), 25);
    s.setNumChannels(2);
    s.setNumChannels(3);
    EXPECT_NE(s.ChannelColor(), 0x123456u) << "a channel dropped and added again starts afresh";
    EXPECT_EQ(s.ChannelLow(1), -5) << "channels that stay keep their settings";
}

// Values go one x position after another; the window scrolls once they pass its right edge and keeps
// its width; old points beyond the capacity go first; explicit points never scroll.
TEST(Strip, AddedValuesScrollTheWindow) {
    Strip s;
    s.setNumChannels(2);
    s.setXMax(10);
    s.setXMin(0);
    // Eleven values land on x 0 to 10. The last sits exactly on the right edge, which does not
    // count as passing it, so the window stays.
    for (int i = 0; i <= 10; ++i) {
        s.AddValue(0, i);
        s.AddValue(1, -i);
    }
    EXPECT_EQ(s.WindowLeft(), 0);
    EXPECT_EQ(s.WindowRight(), 10);
    // The twelfth value goes to x 11, one past the edge, and moves the window to 1 to 11. Channel
    // 1 then reaches the same x and must not move it a second time.
    s.AddValue(0, 11);
    s.AddValue(1, -11);
    EXPECT_EQ(s.WindowLeft(), 1);
    EXPECT_EQ(s.WindowRight(), 11);
    EXPECT_EQ(s.PointPosition(), 12);

    s.setPointCapacity(15);
    // These take x 12 to 41. A capacity of 15 keeps x 27 to 41, and the window, still 10 wide,
    // ends at 41.
    for (int i = 0; i < 30; ++i) s.AddValue(0, i);
    EXPECT_EQ(s.Points(0).size(), 15);
    EXPECT_EQ(s.Points(0).last().x(), 41);
    EXPECT_EQ(s.WindowRight(), 41);
    s.setPointCapacity(2);  // below what the window needs: the window's points stay
    EXPECT_LT(s.Points(0).size(), 15);
    EXPECT_LE(s.Points(0).first().x(), s.WindowLeft());

    s.SetWindow(0, 10, 0, 1);  // paged back: new values do not pull the window along
    // This value lands at x 42, far to the right of the window being shown.
    s.AddValue(0, 1);
    EXPECT_EQ(s.WindowRight(), 10);

    s.Reset(0);
    EXPECT_TRUE(s.Points(0).isEmpty());
    EXPECT_EQ(s.PointPosition(), 0);
    s.AddPoint(0, 0, 0);
    s.AddPoint(0, 25, 3);
    EXPECT_EQ(s.WindowRight(), 10);
    // The next position is one past the largest x on any channel: 25 + 1, although channel 1 is
    // empty.
    EXPECT_EQ(s.PointPosition(), 26);
    s.setPointPosition(0);
    s.AddValue(1, 9);
    EXPECT_EQ(Xs(s, 1), QList<double>{0});
    EXPECT_EQ(Xs(s, 0), (QList<double>{0, 25}));
}

// The way the program prepares a live chart: reset, points 0..n, extent n; then live values.
TEST(Strip, PreparedChartScrollsFromTheFirstLiveValue) {
    Strip s;
    s.setNumChannels(2);
    s.setFullScaleHigh(5000);
    s.setFullScaleLow(0);
    s.Reset(0);
    s.setPointPosition(0);
    const int n = 8;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i <= n; ++i) s.AddPoint(ch, i, i);
    s.Refresh();
    // The capacity is 8 but nine points (x 0 to 8) are held. All of them lie in the window, so
    // none may be dropped.
    s.setPointCapacity(n);
    s.setXMax(n);
    s.setXMin(0);
    EXPECT_EQ(s.Points(0).size(), n + 1);
    // Explicit points moved the next position to 9, one past the extent, so the very first live
    // value scrolls the window to 1 to 9.
    s.AddValue(0, 2500);
    s.AddValue(1, 1000);
    EXPECT_EQ(s.WindowLeft(), 1);
    EXPECT_EQ(s.WindowRight(), n + 1);
    EXPECT_EQ(s.Points(1).last(), QPointF(n + 1, 1000));
}

// With a full scale every trace uses it; without one each uses its own low and high.
TEST(Strip, TracesAreDrawnAgainstTheirScale) {
    Strip s;
    s.resize(300, 200);
    s.setNumChannels(2);
    s.SetChannelLow(1, 100);
    s.SetChannelHigh(1, 300);
    const QRectF plot = s.PlotRect();
    // 200 is halfway from 100 to 300, while channel 0 still has its default scale, where 100 is
    // the top.
    EXPECT_NEAR(s.PixelOf(1, {0, 200}).y(), plot.center().y(), 1e-9);
    EXPECT_NEAR(s.PixelOf(0, {0, 100}).y(), plot.top(), 1e-9);
    // The low end is still 0, so this alone makes a full scale of 0 to 5000, and channel 1's own
    // 100 to 300 no longer counts.
    s.setFullScaleHigh(5000);
    EXPECT_EQ(s.WindowTop(), 5000);
    EXPECT_NEAR(s.PixelOf(1, {50, 2500}).y(), plot.center().y(), 1e-9);
    EXPECT_NEAR(s.PixelOf(1, {50, 2500}).x(), plot.center().x(), 1e-9);
    // The middle of this window is x 360, y 2500, which must map to the plot centre and back
    // again.
    s.SetWindow(180, 540, 1250, 3750);
    EXPECT_EQ(s.WindowLeft(), 180);
    EXPECT_EQ(s.WindowRight(), 540);
    EXPECT_EQ(s.WindowBottom(), 1250);
    EXPECT_EQ(s.WindowTop(), 3750);
    EXPECT_NEAR(s.PixelOf(0, {360, 2500}).y(), plot.center().y(), 1e-9);
    const QPointF back = s.ChartPoint(plot.center());
    EXPECT_NEAR(back.x(), 360, 1e-9);
    EXPECT_NEAR(back.y(), 2500, 1e-9);
}

// Samples are taken at 0.3 of the width and at 0.25 and 0.75 of the height, clear of the default
// grid lines at quarters across and fifths down.
TEST(Strip, DrawnTraceAndBackground) {
    Strip s;
    s.resize(300, 200);
    s.setNumChannels(1);
    s.setPlotColor(0x000000);
    s.setGridColor(0x404040);
    s.setChannel(0);
    s.setChannelColor(0x0000FF);  // red
    s.setChannelLineWidth(3);
    s.setXMax(10);
    // Without a full scale the channel's default 0 to 100 applies, so 75 draws a level line three
    // quarters of the way up.
    for (int i = 0; i <= 10; ++i) s.AddValue(0, 75);
    QImage img = Render(s);
    const QRectF plot = s.PlotRect();
    const double y75 = plot.bottom() - 0.75 * plot.height();
    EXPECT_TRUE(Near(At(img, QPointF(plot.left() + plot.width() * 0.3, y75)), QColor(255, 0, 0), 60));
    EXPECT_TRUE(Near(At(img, QPointF(plot.left() + plot.width() * 0.3, plot.bottom() - 0.25 * plot.height())),
                     QColor(0, 0, 0), 30));

    // A picture replaces the plot colour; a file that cannot be read leaves the picture in place.
    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    const QString bmp = dir.filePath("back.bmp");
    ASSERT_TRUE(picture.save(bmp));
    EXPECT_TRUE(s.LoadBackgroundPicture(bmp));
    EXPECT_FALSE(s.LoadBackgroundPicture(dir.filePath("missing.bmp")));
    EXPECT_TRUE(s.HasBackgroundPicture());
    img = Render(s);
    EXPECT_TRUE(Near(At(img, QPointF(plot.left() + plot.width() * 0.3, plot.bottom() - 0.25 * plot.height())),
                     QColor(0, 0, 255), 30));
    s.ClearBackgroundPicture();
    EXPECT_FALSE(s.HasBackgroundPicture());
}

TEST(Strip, DoubleClickCursorAndFocusEvents) {
    Strip s;
    s.resize(400, 200);
    s.SetWindow(0, 100, 0, 1);
    QSignalSpy dbl(&s, &Strip::DblClick);
    QSignalSpy moved(&s, &Strip::CursorMoved);
    QSignalSpy focus(&s, &Strip::GotFocus);
    const QRectF plot = s.PlotRect();
    // Rounding to a whole pixel shifts the spot by up to half a pixel, about 0.13 chart units
    // across here, hence the tolerances below.
    const QPoint quarter = QPointF(plot.left() + plot.width() / 4, plot.center().y()).toPoint();
    QTest::mouseClick(&s, Qt::LeftButton, {}, quarter);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_NEAR(moved.at(0).at(0).toDouble(), 25, 0.5);
    EXPECT_NEAR(s.CursorY(), 0.5, 0.02);
    QTest::mouseDClick(&s, Qt::LeftButton, {}, quarter);
    EXPECT_EQ(dbl.count(), 1);
    s.setCursorX(60);  // set by the program: no event
    // One move came from the click and one from the double click; setCursorX must add none.
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(s.CursorX(), 60);
    // The widget is not shown in this test, so the focus event is sent to it directly.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&s, &in);
    EXPECT_EQ(focus.count(), 1);
}

// A chart whose points are made on demand draws what the same points held would draw, and asks only
// for the window and its margins.
TEST(Strip, PointSourceDrawsAsHeldPointsFromTheWindowAlone) {
    constexpr int kLast = 20000;
    const auto y = [](int x) { return double(x % 7) * 10; };
    Strip held, made;
    QList<std::pair<double, double>> asked;
    for (Strip* s : {&held, &made}) {
        s->resize(300, 200);
        s->setNumChannels(1);
        s->setFullScaleLow(0);
        s->setFullScaleHigh(100);
        s->setXMin(0);
        s->setXMax(kLast);
        // The edges fall between whole x values, so the line must run in from a point outside on
        // each side: both charts draw x 15000 to 15011.
        s->SetWindow(15000.5, 15010.5, 0, 100);
    }
    held.setPointCapacity(kLast + 1);
    for (int x = 0; x <= kLast; ++x) held.AddPoint(0, x, y(x));
    made.SetPointSource([&](int ch, double from, double to) {
        asked << std::make_pair(from, to);
        QList<QPointF> out;
        // Starts at the first whole x not below the range: a request from 14990.5 begins at 14991.
        // Channels other than 0 get an empty list.
        for (int x = std::max(0, int(std::ceil(from))); ch == 0 && x <= std::min<double>(kLast, to); ++x) out << QPointF(x, y(x));
        return out;
    });
    EXPECT_EQ(made.grab().toImage(), held.grab().toImage());
    // Without this check the loop below would pass even if the source had not been asked.
    ASSERT_FALSE(asked.isEmpty());
    // The window is 10 wide and the margin equals its width, so drawing asks for 14990.5 to
    // 15020.5. This has to run before Points, which asks the same source for a far wider range and
    // adds to the list.
    for (const auto& [from, to] : asked) {
        EXPECT_GE(from, 14980);
        EXPECT_LE(to, 15030);
    }
    EXPECT_EQ(made.Points(0).size(), kLast + 1) << "every point can be had";
    EXPECT_TRUE(made.Points(1).isEmpty());
    made.Clear();
    EXPECT_FALSE(made.HasPointSource());
    EXPECT_TRUE(made.Points(0).isEmpty());
}

// The cursor shows on every background: a near-black or light plot colour, a dark picture.
TEST(Strip, CursorStandsOutOnAnyBackground) {
    QTemporaryDir dir;
    QImage dark(64, 64, QImage::Format_RGB32);
    dark.fill(QColor(20, 20, 24));
    const QString picture = dir.filePath("dark.png");
    ASSERT_TRUE(dark.save(picture));
    for (int look = 0; look < 3; ++look) {
        Strip s;
        s.resize(300, 200);
        s.setPlotColor(look == 1 ? 0xF0F0F0 : 0x101010);
        if (look == 2) ASSERT_TRUE(s.LoadBackgroundPicture(picture));
        s.setXMax(100);
        s.setXMin(0);
        s.setCursorX(50);
        // Far above the visible 0 to 1, so the mark at y is not drawn and only the vertical line
        // can be found.
        s.setCursorY(2500);
        const QImage img = Render(s);
        const QRect plot = s.PlotRect().toRect();
        // Ten pixels in is past the tick marks, at most 6 long, and mid-height lies between two
        // grid lines.
        const QColor behind = img.pixelColor(plot.left() + 10, plot.center().y());
        int x = -1;
        for (int px = plot.center().x() - 3; px <= plot.center().x() + 3 && x < 0; ++px)
            for (int y = plot.top() + 2; y < plot.bottom() - 2; ++y)
                if (std::abs(img.pixelColor(px, y).lightness() - behind.lightness()) > 128) {
                    x = px;
                    break;
                }
        ASSERT_GE(x, 0) << "look " << look << ": no cursor pixel stands out from " << behind.name().toStdString();
        int standOut = 0;
        for (int y = plot.top() + 2; y < plot.bottom() - 2; ++y)
            if (std::abs(img.pixelColor(x, y).lightness() - behind.lightness()) > 128) ++standOut;
        // Only the dashes contrast with the background, as the line under them has the opposite
        // shade; a third of the rows leaves room for the gaps.
        EXPECT_GT(standOut, (plot.height() - 4) / 3) << "look " << look << ": the cursor line is seen along the plot";
    }
}
