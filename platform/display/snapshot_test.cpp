// Renders each instrument to PNG files under the build folder, so their look can be checked by eye,
// and probes the pixels that show whether each is drawn as set.
#include "common/olecolor.h"
#include "platform/display/car.h"
#include "platform/display/displaytest_util.h"
#include "platform/display/gtgrouplist.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QDir>
#include <QCoreApplication>
#include <QPainter>
#include <QSet>
#include <QToolButton>
#include <QWidget>
#include <cmath>
#include <array>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

using namespace display;

namespace {

QString SnapshotDir() {
    const QString dir = QStringLiteral(DISPLAY_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Lays the widgets out on a grey sheet in rows of `perRow` and saves the sheet.
void SaveSheet(const QString& name, const QList<QWidget*>& widgets, int perRow) {
    int cellW = 0, cellH = 0;
    for (QWidget* w : widgets) cellW = std::max(cellW, w->width()), cellH = std::max(cellH, w->height());
    const int rows = (int(widgets.size()) + perRow - 1) / perRow;
    QImage sheet(perRow * (cellW + 10) + 10, rows * (cellH + 10) + 10, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    for (int i = 0; i < widgets.size(); ++i)
        p.drawImage(10 + (i % perRow) * (cellW + 10), 10 + (i / perRow) * (cellH + 10), widgets[i]->grab().toImage());
    p.end();
    const QString path = SnapshotDir() + QLatin1Char('/') + name;
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}

// The pixels of the image near an OLE colour, and where they lie.
struct Found {
    int count = 0;
    double meanX = 0, meanY = 0;
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
};
Found FindNear(const QImage& img, uint32_t ole, int tolerance = 40, QRect area = QRect()) {
    const QColor want = common::OleToQColor(ole);
    const QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
    Found f;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!displaytest::Near(img.pixelColor(x, y), want, tolerance)) continue;
            ++f.count;
            f.meanX += x, f.meanY += y;
            f.minX = std::min(f.minX, x), f.maxX = std::max(f.maxX, x);
            f.minY = std::min(f.minY, y), f.maxY = std::max(f.maxY, y);
        }
    if (f.count) f.meanX /= f.count, f.meanY /= f.count;
    return f;
}

}  // namespace

TEST(Snapshot, CarGaugeFaces) {
    QList<QWidget*> gauges;
    const double values[] = {63, 87, 35, 12, 55, 96};
    for (int type = 0; type < Car::kGaugeTypes; ++type) {
        auto* car = new Car;
        car->resize(220, 190);
        car->setGaugeType(type);
        const bool falling = type >= 3;
        car->setWarningLimit(falling ? 40 : 70);
        car->setDangerLimit(falling ? 20 : 90);
        car->setWarningColor(0x00D7FF);
        car->setDangerColor(0x0000E0);
        car->setCaptionIndex(0);
        car->setCaption(type == 0 ? "RPM" : "Oil Pressure");
        car->setCaptionIndex(1);
        car->setCaption(type == 0 ? "x 100" : "psi");
        car->setValue(values[type]);
        if (type == 4) {
            car->setMarkStyle(1);
            car->setMarkWidth(2);
        }
        gauges << car;
    }
    SaveSheet(QStringLiteral("car.png"), gauges, 3);
    // Probes: both zones drawn, on the side of the dial their limits put them (rising faces on the
    // right, falling ones on the left), the danger zone beyond the warning zone; the selection mark
    // only round the marked gauge.
    for (int type = 0; type < Car::kGaugeTypes; ++type) {
        const QImage img = displaytest::Render(*gauges[type]);
        const Found warning = FindNear(img, 0x00D7FF, 50);
        const Found danger = FindNear(img, 0x0000E0, 50);
        ASSERT_GT(warning.count, 40) << type;
        ASSERT_GT(danger.count, 40) << type;
        const double middle = img.width() / 2.0;
        if (type < 3) {
            EXPECT_GT(warning.meanX, middle) << type;
        } else {
            EXPECT_LT(warning.meanX, middle) << type;
        }
        EXPECT_GT(danger.meanY, warning.meanY) << type;  // 90 lies below 70, 20 below 40
        const QColor background = img.pixelColor(2, img.height() / 2);
        EXPECT_EQ(!displaytest::Near(img.pixelColor(img.width() / 2, 1), background, 20), type == 4) << type;
    }
    qDeleteAll(gauges);
}

TEST(Snapshot, NumericReadouts) {
    QList<QWidget*> leds;
    const struct {
        double value;
        int digits;
        uint32_t on, back;
    } looks[] = {{1234, 5, 0x0000FF, 0x000000}, {-87.5, 5, 0x00FF00, 0x101010}, {42, 3, 0x00C0FF, 0x202020},
                 {10000, 4, 0x0000FF, 0x000000}, {731, 4, 0x202020, 0x90C8B0}};
    for (const auto& l : looks) {
        auto* led = new NumLED;
        led->resize(150, 54);
        led->setDigits(l.digits);
        led->setOnColor(l.on);
        led->setBackColor(l.back);
        led->setValue(l.value);
        leds << led;
    }
    SaveSheet(QStringLiteral("numled.png"), leds, 3);
    // Probes: the background fills the corners; lit segments in the digit colour, more of them for
    // "1234" than for the four dashes that a value too large shows.
    std::vector<int> lit;
    for (size_t i = 0; i < std::size(looks); ++i) {
        const QImage img = displaytest::Render(*leds[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(displaytest::Near(img.pixelColor(1, 1), common::OleToQColor(looks[i].back), 12)) << i;
        lit.push_back(FindNear(img, looks[i].on, 30).count);
        EXPECT_GT(lit.back(), 60) << i;
    }
    EXPECT_GT(lit[0], lit[3] * 2);  // "1234" against the four dashes of a value too large
    qDeleteAll(leds);
}

TEST(Snapshot, ProgressBars) {
    QList<QWidget*> bars;
    for (int orientation : {0, 1})
        for (int style : {0, 1, 2}) {
            auto* bar = new GTProgress;
            bar->resize(orientation ? QSize(36, 200) : QSize(200, 36));
            bar->setStyle(style);
            bar->setOrientation(orientation);
            bar->setFloodColor(style == 2 ? 0x00A000 : 0xC06000);
            bar->setValue(35.0f + 20 * style);
            if (orientation == 0) bar->setCaption(QString::number(35 + 20 * style) + "%");
            bars << bar;
        }
    SaveSheet(QStringLiteral("gtprogress.png"), bars, 3);
    // Probes: the flood runs from the left (horizontal) or the bottom (vertical) to the value's share
    // of the bar, and no further.
    for (qsizetype i = 0; i < bars.size(); ++i) {
        auto* bar = static_cast<GTProgress*>(bars[i]);
        const QImage img = displaytest::Render(*bar);
        const bool vertical = bar->Orientation() == 1;
        // A strip along the bar away from the caption: the lowest fifth of a horizontal bar, the
        // middle of a vertical one.
        const QRect strip = vertical ? QRect(img.width() / 2 - 2, 0, 5, img.height())
                                     : QRect(0, img.height() * 3 / 4, img.width(), 3);
        const Found flood = FindNear(img, bar->FloodColor(), 80, strip);
        ASSERT_GT(flood.count, 10) << i;
        const double share = bar->Value() / 100.0;
        if (vertical) {
            EXPECT_NEAR(1.0 - static_cast<double>(flood.minY) / img.height(), share, 0.06) << i;
            EXPECT_GT(flood.maxY, img.height() * 0.9) << i;
        } else {
            EXPECT_NEAR(static_cast<double>(flood.maxX) / img.width(), share, 0.06) << i;
            EXPECT_LT(flood.minX, img.width() * 0.1) << i;
        }
    }
    qDeleteAll(bars);
}

TEST(Snapshot, StripCharts) {
    QList<QWidget*> charts;
    for (int look = 0; look < 2; ++look) {
        auto* s = new Strip;
        s->resize(420, 240);
        s->setBackColor(look == 0 ? 0x000000 : 0x8000000B);
        s->setPlotColor(look == 0 ? 0x000000 : 0xF0F8F8);
        s->setGridColor(look == 0 ? 0x606060 : 0xA0A0A0);
        s->setXTicColor(s->GridColor());
        s->setYTicColor(s->GridColor());
        s->setXTicPlacement(look == 0 ? Strip::TicsNear : Strip::TicsBoth);
        s->setYTicPlacement(look == 0 ? Strip::TicsNear : Strip::TicsBoth);
        s->setFullScaleHigh(5000);
        s->setFullScaleLow(0);
        s->setPlotBottom(0.95);
        s->setPlotLeft(0.01);
        s->setPlotTop(look == 0 ? 0.06 : 0.09);
        s->setPlotRight(0.99);
        s->setNumChannels(look == 0 ? 6 : 3);
        const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFF8000};
        for (int ch = 0; ch < s->NumChannels(); ++ch) {
            s->setChannel(ch);
            s->setChannelColor(look == 0 ? colours[ch] : std::array<uint32_t, 3>{0x0000C0, 0x008000, 0xC00000}[ch]);
            s->setChannelLineWidth(ch == 0 ? 2 : 1);
            s->setChannelLineStyle(look == 1 && ch == 2 ? 1 : 0);
        }
        s->setXMax(120);
        s->setXMin(0);
        for (int i = 0; i < 300; ++i)
            for (int ch = 0; ch < s->NumChannels(); ++ch)
                s->AddValue(ch, 2500 + (600 + 250 * ch) * std::sin(i * (0.05 + 0.02 * ch) + ch) +
                                    (ch == 0 ? 700 * std::sin(i * 0.013) : 0));
        s->setCaption(look == 0 ? "Valve Lift" : "Oil Temperature");
        s->setCaptionColor(look == 0 ? 0x0000FF : 0x0000C0);
        if (look == 1) {
            s->SetCaptionLine(1, "Current Cycle: 3 Current Step: 7 Value: 24.41");
            s->SetCaptionLineColor(1, 0x0000C0);
            s->setCursorX(230);
            s->setCursorY(2500);
        }
        charts << s;
    }
    SaveSheet(QStringLiteral("strip.png"), charts, 1);
    // Probes: every trace drawn in its colour inside the plot, which keeps its own colour where no
    // trace runs (the top tenth of the scale), and the caption in its colour above the plot.
    for (qsizetype look = 0; look < charts.size(); ++look) {
        auto* s = static_cast<Strip*>(charts[look]);
        const QImage img = displaytest::Render(*s);
        const QRect plot = s->PlotRect().toRect();
        for (int ch = 0; ch < s->NumChannels(); ++ch) {
            s->setChannel(ch);
            const Found trace = FindNear(img, s->ChannelColor(), 50, plot);
            EXPECT_GT(trace.count, 60) << look << " channel " << ch;
            EXPECT_GT(trace.maxX - trace.minX, plot.width() * 9 / 10) << look << " channel " << ch;
        }
        const QPoint clear(plot.left() + plot.width() * 2 / 5, plot.top() + plot.height() / 25);
        EXPECT_TRUE(displaytest::Near(img.pixelColor(clear), common::OleToQColor(s->PlotColor()), 12)) << look;
        EXPECT_GT(FindNear(img, s->CaptionColor(), 50, QRect(0, 0, img.width(), plot.top())).count, 10) << look;
    }
    qDeleteAll(charts);
}

TEST(Snapshot, NavigationBar) {
    GTGroupList bar;
    for (const char* pic : {"cycle", "vt", "Start", "Pause", "Stop", "wrench"})
        bar.AddPicture(QStringLiteral(DISPLAY_IMAGES_DIR "/%1.bmp").arg(QLatin1String(pic)));
    bar.AddGroup("Test");
    const char* captions[] = {"Cycle", "Valve Train", "Start", "Pause", "Stop", "Configuration"};
    for (int i = 0; i < 6; ++i) bar.AddItem(captions[i], i + 1, i + 1);
    bar.SetTestLock(true);
    bar.resize(110, 420);
    bar.show();
    QCoreApplication::processEvents();
    QList<QToolButton*> buttons = bar.findChildren<QToolButton*>();
    buttons.at(3)->setAttribute(Qt::WA_UnderMouse, true);  // "Pause" hovered
    QList<QWidget*> sheet{&bar};
    SaveSheet(QStringLiteral("gtgrouplist.png"), sheet, 1);
    // Probes: every button shows its picture (many colours), and the hovered one looks unlike the
    // same button not hovered.
    const auto colours = [](const QImage& img) {
        QSet<QRgb> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
        return seen.size();
    };
    ASSERT_EQ(buttons.size(), 6);
    for (QToolButton* b : buttons) EXPECT_GT(colours(displaytest::Render(*b)), 8) << b->text().toStdString();
    const QImage hovered = displaytest::Render(*buttons.at(3));
    buttons.at(3)->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_NE(hovered, displaytest::Render(*buttons.at(3)));
}
