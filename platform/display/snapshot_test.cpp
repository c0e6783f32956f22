// Renders each instrument to PNG files under the build folder, so their look can be checked by eye.
#include "platform/display/car.h"
#include "platform/display/gtgrouplist.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QDir>
#include <QCoreApplication>
#include <QPainter>
#include <QToolButton>
#include <QWidget>
#include <cmath>
#include <array>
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
}
