#include "screens/properties/controlpage.h"
#include "screens/properties/gaugepage.h"
#include "screens/properties/labelpage.h"
#include "screens/properties/pagekit.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"
#include "screens/properties/rpmgraphpage.h"
#include "screens/properties/stripchartpage.h"

#include "common/olecolor.h"
#include "controls/plotvane/graph.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QDir>
#include <climits>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTabBar>

using namespace screens::properties;
using DialogFixture = DialogFixtureOf<dialogs::ScopedScriptedDialogs>;
using records::ControlInfo;
using records::ControlKind;

TEST(LabelPage, LoadsEditsAndApplies) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Label"));
    ControlInfo& r = f.Record(i);
    r.FontName = QStringLiteral("Arial");
    r.FontSize = 20.25f;
    r.FontBold = r.FontItalic = true;
    auto d = f.Open(QStringLiteral("Label"), i);
    auto* p = d->PageAs<LabelPage>();
    EXPECT_EQ(p->lblFont->text(), QStringLiteral("Arial, 20.25, Bold, Italic"));
    // The label's own font chosen again changes nothing.
    QFont same(QStringLiteral("Arial"));
    same.setPointSizeF(20.25);
    same.setBold(true);
    same.setItalic(true);
    f.script.QueueText(same.toString());
    p->btnChangeFont->click();
    EXPECT_FALSE(d->btnApply->isEnabled());
    // Colours: a single click on the text colour, a double-click on the back colour.
    f.script.QueueText(QStringLiteral("255"));
    emit p->picLabelForeColor->clicked();
    f.script.QueueText(QStringLiteral("65280"));
    emit p->picLabelBackColor->doubleClicked();
    EXPECT_EQ(p->Label->property("ForeColor").toUInt(), 255u);
    EXPECT_EQ(p->Label->property("BackColor").toUInt(), 65280u);
    // The box takes the 100 characters the record stores, so the label shows what is kept.
    const QString text(100, QLatin1Char('x'));
    p->txtText->setText(QString(120, QLatin1Char('x')));
    EXPECT_EQ(p->txtText->text(), text);
    EXPECT_EQ(p->Label->text(), text);
    EXPECT_TRUE(d->btnApply->isEnabled());
    // After an edit, even a cancelled font dialog rewrites the summary.
    p->lblFont->clear();
    p->btnChangeFont->click();
    EXPECT_EQ(p->lblFont->text(), QStringLiteral("Arial, 20.25, Bold, Italic"));
    ASSERT_TRUE(d->ApplyChanges());
    EXPECT_EQ(r.Description.Trimmed(), QString(100, QLatin1Char('x')));
    EXPECT_EQ(r.ForeColor, 255);
    EXPECT_EQ(r.BackColor, 65280);
    EXPECT_TRUE(r.FontBold && r.FontItalic);
    EXPECT_EQ(f.Live<QLabel>(ControlKind::Label, i)->text(), text);
    // The next opening shows the stored 100 characters.
    auto again = f.Open(QStringLiteral("Label"), i);
    EXPECT_EQ(again->PageAs<LabelPage>()->txtText->text(), QString(100, QLatin1Char('x')));
}

namespace {
// The pixels of a widget as drawn.
QImage Drawn(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int Colours(const QImage& img) {
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

// Pixels near the colour; the columns they span (first, last).
struct Near {
    int count = 0, first = INT_MAX, last = -1;
};
Near Find(const QImage& img, const QColor& want, int tolerance, QRect area = QRect()) {
    const QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
    Near n;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) > tolerance || std::abs(c.green() - want.green()) > tolerance ||
                std::abs(c.blue() - want.blue()) > tolerance)
                continue;
            ++n.count;
            n.first = std::min(n.first, x);
            n.last = std::max(n.last, x);
        }
    return n;
}

// The dialog on each of its tabs, side by side, saved under the snapshot folder. Each tab shows its own
// panel: no two shots are alike.
void SaveTabs(frmProperties& d, const QString& name) {
    d.show();
    QList<QImage> shots;
    for (int tab : {0, 1, 2}) {
        d.tabsProperties->setCurrentIndex(tab);
        shots << d.grab().toImage();
    }
    EXPECT_NE(shots[0], shots[1]) << name.toStdString();
    EXPECT_NE(shots[1], shots[2]) << name.toStdString();
    EXPECT_NE(shots[0], shots[2]) << name.toStdString();
    QImage sheet(shots[0].width() * 3 + 40, shots[0].height() + 20, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    for (int k = 0; k < 3; ++k) painter.drawImage(10 + k * (shots[0].width() + 10), 10, shots[k]);
    painter.end();
    const QString dir = QStringLiteral(PROPERTIES_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
}
}  // namespace

TEST(PropertiesSnapshot, GaugePageWithItsPreview) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("Car"));
    auto d = f.Open(QStringLiteral("Car"), i);
    auto* p = d->PageAs<GaugePage>();
    p->txtDescription->setText(QStringLiteral("Oil Pressure"));
    p->txtUnit->setText(QStringLiteral("psi"));
    d->PreviewValueSlider()->setValue(85);
    EXPECT_EQ(p->Car1->Value(), 85);
    SaveTabs(*d, QStringLiteral("gauge_properties"));
    // The preview gauge is drawn with its dial and zones: without the zones it looks otherwise.
    const QImage gauge = Drawn(*p->Car1);
    EXPECT_GT(Colours(gauge), 60);
    p->Car1->setShowWarning(false);
    p->Car1->setShowDanger(false);
    EXPECT_NE(Drawn(*p->Car1), gauge);
    d->btnCancel->click();
}

TEST(PropertiesSnapshot, EveryOtherPage) {
    for (const char* kind : {"Label", "LCD", "Prog1", "Text", "PilotLight", "PushButton", "RPM Graph", "StripChart"}) {
        DialogFixture f;
        const int i = f.Add(QLatin1String(kind));
        auto d = f.Open(QLatin1String(kind), i);
        d->PreviewValueSlider()->setValue(d->PreviewValueSlider()->maximum() / 2);
        if (auto* strip = d->PageAs<StripChartPage>())
            for (int t = 0; t < 200; ++t) strip->StripTick();
        SaveTabs(*d, QString::fromLatin1(kind).remove(QLatin1Char(' ')).toLower() + QStringLiteral("_properties"));
        // The preview shows the value of the slider, half its range, as the kind draws it.
        SCOPED_TRACE(kind);
        if (auto* g = d->PageAs<GaugePage>()) {
            if (g->LCD->isVisible()) {
                EXPECT_GT(Find(Drawn(*g->LCD), common::OleToQColor(g->LCD->OnColor()), 40).count, 50);  // lit segments
            } else if (g->Prog->isVisible()) {
                // The flood runs along the bar to half its length.
                const QImage bar = Drawn(*g->Prog);
                const Near flood = Find(bar, common::OleToQColor(g->Prog->FloodColor()), 80,
                                        QRect(0, bar.height() * 3 / 4, bar.width(), 3));
                ASSERT_GT(flood.count, 0);
                EXPECT_LT(flood.first, bar.width() / 10);
                EXPECT_NEAR(static_cast<double>(flood.last) / bar.width(), 0.5, 0.08);
            } else {
                ASSERT_TRUE(g->lblText->isVisible());
                EXPECT_EQ(g->lblText->text(), QString::number(d->PreviewValueSlider()->value()));
                EXPECT_GT(Colours(Drawn(*g->lblText)), 2);  // the digits drawn
            }
        } else if (auto* l = d->PageAs<LabelPage>()) {
            EXPECT_GT(Find(Drawn(*l->Label), common::OleToQColor(l->Label->property("ForeColor").toUInt()), 60).count, 10);
        } else if (auto* c = d->PageAs<ControlPage>()) {
            EXPECT_GT(Colours(Drawn(*c->imgControl)), 4);  // the light's or button's picture
        } else if (auto* r = d->PageAs<RPMGraphPage>()) {
            // The plot of the steps in the data colour, then in the colour of the steps not yet reached.
            const QImage graph = Drawn(*r->graph);
            EXPECT_GT(Find(graph, QColor(255, 0, 0), 60).count, 20);
            EXPECT_GT(Find(graph, QColor(0, 0, 0), 20).count, graph.width() * graph.height() / 2);  // the black back
        } else if (auto* strip = d->PageAs<StripChartPage>()) {
            // The track's picture behind the plot, and the caption in the colour of its data set.
            display::Strip& chart = *strip->StripChart();
            const QImage img = Drawn(chart);
            const QRect plot = chart.PlotRect().toRect();
            EXPECT_GT(Colours(img.copy(plot)), 30);
            EXPECT_GT(Find(img, common::OleToQColor(chart.CaptionColor()), 60, QRect(0, 0, img.width(), plot.top())).count, 10);
        }
    }
}
