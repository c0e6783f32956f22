#include "screens/properties/gaugepage.h"
#include "screens/properties/labelpage.h"
#include "screens/properties/pagekit.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"
#include "screens/properties/stripchartpage.h"

#include "platform/display/car.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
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
    const QString text(120, QLatin1Char('x'));
    p->txtText->setText(text);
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
// The dialog on each of its tabs, side by side, saved under the snapshot folder.
void SaveTabs(frmProperties& d, const QString& name) {
    d.show();
    QList<QImage> shots;
    for (int tab : {0, 1, 2}) {
        d.tabsProperties->setCurrentIndex(tab);
        shots << d.grab().toImage();
    }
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
    }
}
