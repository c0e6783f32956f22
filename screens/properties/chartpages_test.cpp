/*
 * Drives the RPM graph and strip chart pages of the properties dialog through their own widgets.
 * Each test adds an item to a fixture, opens the dialog on it and takes the page; edits show in
 * the page's preview first, and ApplyChanges then carries them to the item's record and its live
 * control. Refusals are read from the messages that the fixture's script collects, so that list is
 * cleared wherever a later message is to be counted alone. The tests therefore compare up to four
 * places: box, preview, record and live control.
 */
#include "screens/properties/pagekit.h"
#include "screens/properties/propertiestest_util.h"
#include "platform/dialogs/scripteddialogs.h"
#include "screens/properties/rpmgraphpage.h"
#include "screens/properties/stripchartpage.h"

#include "screens/stripchartitem.h"
#include "common/vbtext.h"
#include "widgets/linewidth.h"

#include "controls/plotvane/graph.h"
#include "platform/display/strip.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

using namespace screens::properties;
using DialogFixture = DialogFixtureOf<dialogs::ScopedScriptedDialogs>;
using screens::StripChartFrame;
using records::ControlInfo;
using records::ControlKind;

TEST(RPMGraphPage, LoadsPreviewsAndApplies) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("RPM Graph"));
    // The two grids start out different, so a page that mixed them up would show it in the boxes
    // below.
    f.Record(i).DrawXGrid = true;
    f.Record(i).DrawYGrid = false;
    auto d = f.Open(QStringLiteral("RPM Graph"), i);
    auto* p = d->PageAs<RPMGraphPage>();
    EXPECT_EQ(p->cmbRPMShowXGrid->currentText(), QStringLiteral("Yes"));
    EXPECT_EQ(p->cmbRPMShowYGrid->currentText(), QStringLiteral("No"));
    // 12 points at X = 1 to 12 with the cycle's step RPMs; the slider from 0 to 12 at 0.
    ASSERT_EQ(p->graph->NumDataPoints(), 12);
    // The point number picks the point that XValue and YValue then read.
    p->graph->setDataPointNumber(7);
    EXPECT_EQ(p->graph->XValue(), 7.0f);
    EXPECT_EQ(p->graph->YValue(), 3500.0f);
    EXPECT_EQ(d->PreviewValueSlider()->minimum(), 0);
    EXPECT_EQ(d->PreviewValueSlider()->maximum(), 12);
    EXPECT_EQ(d->PreviewValueSlider()->value(), 0);
    d->PreviewValueSlider()->setValue(5);
    // The slider sets how many of the 12 points are drawn, so 5 shows the first part of the cycle.
    EXPECT_EQ(p->graph->DataPointsToDisplay(), 5);
    // A width below 1 neither previews nor marks a change; 3 does both.
    p->txtDataLineWidth->setText(QStringLiteral("0"));
    EXPECT_FALSE(d->btnApply->isEnabled());
    p->txtDataLineWidth->setText(QStringLiteral("3"));
    EXPECT_TRUE(d->btnApply->isEnabled());
    EXPECT_EQ(p->graph->DataSetLineWidth(), 3);
    p->picRPMBackColor->SetColor(0x102030);
    // Index 0 is Yes, which turns on the grid that the record had off.
    p->cmbRPMShowYGrid->setCurrentIndex(0);
    // The record keeps 100 characters of a description, so the last 20 of these 120 are cut off.
    p->txtRPMDescription->setText(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(d->ApplyChanges());
    const ControlInfo& r = f.Record(i);
    EXPECT_EQ(r.DataSetLineWidth(1), 3);
    EXPECT_EQ(r.BackColor, 0x102030);
    EXPECT_TRUE(r.DrawXGrid && r.DrawYGrid);
    // The page has no box set here for this number; it comes out equal to the 12 data points, as
    // the live graph's does below.
    EXPECT_EQ(r.NumXGridLines, 12);
    EXPECT_EQ(r.Description.Trimmed(), QString(100, QLatin1Char('d')));
    Graph* live = f.Live<Graph>(ControlKind::RPMGraph, i);
    EXPECT_EQ(live->BackColor(), 0x102030u);
    EXPECT_TRUE(live->DrawYGrid());
    EXPECT_EQ(live->NumXGridLines(), live->NumDataPoints());
    // A width beyond an Integer is refused.
    p->txtDataLineWidth->setText(QStringLiteral("70000"));
    // The earlier Apply stored 3, so finding 3 again with a single message shows that the refused
    // one changed nothing.
    EXPECT_FALSE(d->ApplyChanges());
    EXPECT_EQ(f.Record(i).DataSetLineWidth(1), 3);
    EXPECT_EQ(f.script.MessageTexts().size(), 1);
}

// Both chart pages take the widths every Line Width box takes: whole pixels from 1 to 10. Any other
// width is neither previewed nor stored, and Apply refuses it with the one line-width message; typed,
// it is refused at once and the box shows the width in force again.
TEST(ChartPages, LineWidthsHaveTheBoundsOfEveryLineWidthBox) {
    // Each case is put to both pages twice: first set as a whole text, which is judged at Apply,
    // then typed key by key, which is judged at once.
    struct Case {
        const char* text;
        int taken;  // 0: refused
    };
    const Case cases[] = {{"1", 1}, {"10", 10}, {"0", 0}, {"11", 0}, {"999", 0}, {"2.5", 0}, {"abc", 0}, {"", 0}};
    for (const bool strip : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(strip ? "strip chart " : "RPM graph ") + c.text);
            DialogFixture f;
            const QString kind = strip ? QStringLiteral("StripChart") : QStringLiteral("RPM Graph");
            const int i = f.Add(kind);
            // The width in force is 3, which is none of the cases, so a refused width can be told
            // from a taken one.
            f.Record(i).DataSetLineWidth(1) = 3;
            auto d = f.Open(kind, i);
            QLineEdit* box = nullptr;
            // The two pages keep their previewed width in different places, so each branch
            // supplies its own way to read it.
            std::function<int()> previewed;
            if (strip) {
                auto* p = d->PageAs<StripChartPage>();
                d->tabsProperties->setCurrentIndex(1);  // its panel takes keys
                // Row 0 is data set 1, the one whose width is read back below.
                p->lstSCspcSigNum->setCurrentRow(0);
                box = p->txtSCspcLineWidth;
                previewed = [p] { return static_cast<int>(p->SCspc.DataSetLineWidth(1)); };
            } else {
                auto* p = d->PageAs<RPMGraphPage>();
                box = p->txtDataLineWidth;
                previewed = [p] { return static_cast<int>(p->graph->DataSetLineWidth()); };
            }
            box->setText(QLatin1String(c.text));
            // A refused text leaves the 3 in the preview, even though the box itself still shows
            // the text.
            EXPECT_EQ(previewed(), c.taken ? c.taken : 3);
            EXPECT_EQ(d->ApplyChanges(), c.taken != 0);
            EXPECT_EQ(f.Record(i).DataSetLineWidth(1), c.taken ? c.taken : 3);
            // The whole list is compared, so a second message for the same width would fail too.
            EXPECT_EQ(f.script.MessageTexts(), c.taken ? QStringList{} : QStringList{widgets::LineWidthRefusal()});
            // An empty text has no keys to type, so that case ends here.
            if (!*c.text) continue;
            // Typed into the box: refused at once, the width in force back in the box.
            f.script.Clear();
            box->setText(QStringLiteral("3"));
            // With the 3 selected, the first key replaces it instead of being added to it.
            box->selectAll();
            QTest::keyClicks(box, QLatin1String(c.text));
            // Only some valid width is asked for, not 3: in 11 the first key gives 1, which is a
            // valid width by itself, and only the second key makes the text one to refuse.
            EXPECT_TRUE(widgets::LineWidthOf(box->text())) << box->text().toStdString();
            EXPECT_EQ(box->text() == QLatin1String(c.text), c.taken != 0);
            EXPECT_EQ(f.script.MessageTexts().isEmpty(), c.taken != 0);
        }
    }
}

TEST(StripChartPage, NewItemLoadsWithItsPictureAndFirstDataSet) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("StripChart"));
    auto d = f.Open(QStringLiteral("StripChart"), i);
    auto* p = d->PageAs<StripChartPage>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Strip Chart Properties"));
    // Option 1 is the background picture and option 0 the plain colour, so a new item starts with
    // its picture.
    EXPECT_TRUE(p->optTrack[1]->isChecked());
    EXPECT_TRUE(p->lblTrackBackPicture->text().endsWith(QStringLiteral("MorvanelStripChart.bmp"), Qt::CaseInsensitive));
    EXPECT_EQ(p->cmbNumSignals->currentText(), QStringLiteral("1"));
    EXPECT_EQ(p->cmbSCspcVoltage->currentText(), QStringLiteral("0-10 Volts"));
    ASSERT_EQ(p->lstSCspcSigNum->count(), 1);
    EXPECT_EQ(p->lstSCspcSigNum->item(0)->text(), QStringLiteral("Signal Number 1"));
    // The strip chart's preview moves by a timer, so the dialog shows no value slider for it.
    EXPECT_FALSE(d->PreviewValueSlider()->isVisibleTo(d->picProperties[2]));
    EXPECT_TRUE(d->tmrStripChart->isActive());
    // Filling the boxes while loading must not count as a change by the user.
    EXPECT_FALSE(d->btnApply->isEnabled());
    // The preview's labels read as the live chart's do for the same scale.
    const auto texts = StripChartFrame::ScaleTexts(0, 10);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p->picStripChart->Tic(k)->text(), texts[static_cast<size_t>(k)]) << k;
    // Six labels divide the scale into five equal steps: from 0 to 10 each step is 2.
    EXPECT_EQ(texts, (std::array<QString, 6>{"0", "2", "4", "6", "8", "10"}));
    p->txtSCspcLow->setText(QStringLiteral("100"));
    p->txtSCspcHigh->setText(QStringLiteral("200"));
    p->txtSCspcDescription->setText(QStringLiteral("Lift"));  // relabels
    EXPECT_EQ(p->picStripChart->Tic(1)->text(), StripChartFrame::ScaleTexts(100, 200)[1]);
    // From 100 to 200 a step is 20, so the label after the lowest reads 120.
    EXPECT_EQ(p->picStripChart->Tic(1)->text(), QStringLiteral("120"));
    EXPECT_EQ(p->StripChart()->Caption(), QStringLiteral("Lift"));
}

TEST(StripChartPage, ScaleLabelsReadAsNumbersForEveryValueTheFieldsHold) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("StripChart"));
    auto d = f.Open(QStringLiteral("StripChart"), i);
    auto* p = d->PageAs<StripChartPage>();
    // Each label a plain number of a Single's range: digits, a point, an exponent.
    const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?(E[+-]\\d+)?$"));
    // Gives back the first label that fails, so that a failed expectation prints its text.
    const auto readable = [&] {
        for (int k = 0; k < 6; ++k) {
            const QString t = p->picStripChart->Tic(k)->text();
            const double v = vb::Val(t);
            // The limit lies a little above the largest Single, about 3.4028E+38, to leave room
            // for rounding in the text.
            if (!number.match(t).hasMatch() || !std::isfinite(v) || std::abs(v) > 3.5e38) return t;
        }
        return QString();
    };
    p->txtSCspcLow->setText(QStringLiteral("-3.4E+38"));
    p->txtSCspcHigh->setText(QStringLiteral("3.4E+38"));
    p->txtSCspcDescription->setText(QStringLiteral("Wide"));  // relabels
    EXPECT_EQ(readable(), QString());
    // The span from low to high is 6.8E+38, more than a Single holds, and still the labels must
    // come out: four fifths of it above -3.4E+38 is 2.04E+38.
    EXPECT_EQ(p->picStripChart->Tic(4)->text(), QStringLiteral("2.04E+38"));
    // A value beyond a Single is not taken into the chart, and Apply names the field.
    p->txtSCspcHigh->setText(QStringLiteral("1E+39"));
    p->txtSCspcDescription->setText(QStringLiteral("Wider"));
    EXPECT_EQ(readable(), QString());
    // The top label stays at the last value that was taken, not at the one now in the box.
    EXPECT_EQ(p->picStripChart->Tic(5)->text(), QStringLiteral("3.4E+38"));
    EXPECT_FALSE(d->ApplyChanges());
    ASSERT_EQ(f.script.MessageTexts().size(), 1);
    EXPECT_TRUE(f.script.MessageTexts()[0].contains(QStringLiteral("High Value:")));
}

TEST(StripChartPage, DataSetsComeAndGoWithTheNumberOfSignals) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("StripChart"));
    auto d = f.Open(QStringLiteral("StripChart"), i);
    auto* p = d->PageAs<StripChartPage>();
    // The chart ticks once before the number of signals changes, so the empty trace below is not
    // just that of a chart that never ran.
    p->StripTick();
    p->cmbNumSignals->setCurrentIndex(2);  // 3 signals
    EXPECT_TRUE(p->StripChart()->Points(0).isEmpty());  // traces cleared
    EXPECT_EQ(p->lstSCspcSigNum->count(), 3);
    // Refilling the list leaves no row current, which is the state that the next edit is made in.
    EXPECT_EQ(p->lstSCspcSigNum->currentRow(), -1);
    EXPECT_EQ(p->SCspc.DataSetDescription(3).Trimmed(), QStringLiteral("Signal 3"));
    EXPECT_EQ(p->SCspc.DataSetHigh(3), 10.0f);
    // Before a row is chosen, edits go to the last data set.
    p->txtSCspcLow->setText(QStringLiteral("2.5e1"));
    EXPECT_EQ(p->SCspc.DataSetLow(3), 25.0f);
    // Rows count from 0 and data sets from 1, so row 1 is data set 2.
    p->lstSCspcSigNum->setCurrentRow(1);
    p->txtSCspcLineWidth->setText(QStringLiteral("2"));
    EXPECT_EQ(p->SCspc.DataSetLineWidth(2), 2);
    p->cmbSCspcType->setCurrentIndex(1);
    // The choices for voltage depend on the type, so the list is refilled here and the voltage has
    // to be chosen after the type.
    EXPECT_EQ(p->cmbSCspcVoltage->count(), 2);
    EXPECT_EQ(p->SCspc.DataSetType(2), 1);
    p->cmbSCspcVoltage->setCurrentIndex(1);
    // Showing another data set stores nothing.
    p->lstSCspcSigNum->setCurrentRow(0);
    EXPECT_EQ(p->cmbSCspcType->currentIndex(), 0);
    // Showing data set 1 puts other values into the same boxes; if those changes were stored as
    // edits, the 1 chosen for data set 2 would be lost.
    EXPECT_EQ(p->SCspc.DataSetVoltage(2), 1);
    p->lstSCspcSigNum->setCurrentRow(1);
    EXPECT_EQ(p->cmbSCspcVoltage->currentText(), QStringLiteral("-5 - 5 Volts"));
    // Three double-clicks step the labels through 2, 3, 1.
    QStringList titles;
    for (int k = 0; k < 3; ++k) {
        // The labels began on data set 1, so the third step has to wrap round from 3.
        emit p->picStripChart->DblClick();
        titles << p->StripChart()->Caption();
    }
    EXPECT_EQ(titles, (QStringList{"Signal 2", "Signal 3", "Signal 1"}));
    // Apply: three data sets and channels; data sets beyond keep their values in the record.
    f.Record(i).DataSetDescription(5) = QStringLiteral("Fifth");
    // Choosing the plain colour is what empties the stored picture name, checked after Apply.
    p->optTrack[0]->click();
    p->picTrackBackColor->SetColor(0x00AA00);
    p->picGridColor->SetColor(0x0000AA);
    ASSERT_TRUE(d->ApplyChanges());
    const ControlInfo& r = f.Record(i);
    EXPECT_EQ(r.NumSignals, 3);
    EXPECT_EQ(r.DataSetLow(3), 25.0f);
    EXPECT_EQ(r.DataSetVoltage(2), 1);
    EXPECT_EQ(r.DataSetDescription(5).Trimmed(), QStringLiteral("Fifth"));
    EXPECT_TRUE(r.TrackBackPicture.Trimmed().isEmpty());
    EXPECT_EQ(r.TrackBackColor, 0x00AA00);
    // The page's one grid colour goes to three fields of the record: the X grid and both sets of
    // tics.
    EXPECT_EQ(std::vector<int32_t>({r.XGridColor, r.TrackXTicColor, r.TrackYTicColor}), std::vector<int32_t>(3, 0x0000AA));
    auto* live = f.Live<StripChartFrame>(ControlKind::StripChart, i);
    EXPECT_EQ(live->Chart()->NumChannels(), 3);
    EXPECT_EQ(live->Chart()->BackColor(), 0x00AA00u);
    EXPECT_FALSE(live->Chart()->HasBackgroundPicture());
    EXPECT_EQ(live->Chart()->Caption(), QStringLiteral("Signal 1"));
    // Channels count from 0, so 2 is the third signal, which holds a single point at this stage.
    EXPECT_EQ(live->Chart()->Points(2), (QList<QPointF>{QPointF(12, 0)}));
}

TEST(StripChartPage, PictureChoiceAndAnInvalidWidth) {
    DialogFixture f;
    const int i = f.Add(QStringLiteral("StripChart"));
    // Kept from before the dialog opens, to show later that choosing a picture leaves the stored
    // colour alone.
    const int32_t colour = f.Record(i).TrackBackColor;
    auto d = f.Open(QStringLiteral("StripChart"), i);
    auto* p = d->PageAs<StripChartPage>();
    // The answer to the file dialog has to be queued before the click that opens it.
    f.script.QueueText(QStringLiteral(MORVANEL_SOURCE_DIR "/data/images/Check.bmp"));
    p->btnTrackPicture->click();
    EXPECT_TRUE(p->lblTrackBackPicture->text().endsWith(QStringLiteral("Check.bmp")));
    ASSERT_TRUE(d->ApplyChanges());
    EXPECT_TRUE(f.Record(i).TrackBackPicture.Trimmed().endsWith(QStringLiteral("Check.bmp")));
    EXPECT_EQ(f.Record(i).TrackBackColor, colour);
    auto* live = f.Live<StripChartFrame>(ControlKind::StripChart, i);
    EXPECT_TRUE(live->Chart()->HasBackgroundPicture());
    EXPECT_EQ(live->Chart()->BackColor(), 0x8000000Bu);
    p->txtSCspcLineWidth->setText(QStringLiteral("99999"));
    // A copy and not a reference, so that the whole record can be compared after the refused
    // Apply.
    const ControlInfo before = f.Record(i);
    EXPECT_FALSE(d->ApplyChanges());
    EXPECT_EQ(f.script.MessageTexts(), QStringList{widgets::LineWidthRefusal()});
    EXPECT_TRUE(f.Record(i) == before);
}

// The data set's Low and High Value take numbers only: letters (alone, after digits, or a word VB reads
// as a number) store nothing and are refused at Apply naming the field, and leaving the data set with
// one tells so; the preview's scale follows each number as it is typed.
TEST(StripChartPage, LowAndHighTakeNumbersOnlyAndTheScaleFollowsThem) {
    {
        DialogFixture f;
        const int i = f.Add(QStringLiteral("StripChart"));
        auto d = f.Open(QStringLiteral("StripChart"), i);
        auto* p = d->PageAs<StripChartPage>();
        p->txtSCspcLow->setText(QStringLiteral("2000"));
        p->txtSCspcHigh->setText(QStringLiteral("6000"));
        // From 2000 to 6000 a step is 800. No other field is edited in between, so the labels must
        // follow the two boxes by themselves.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(p->picStripChart->Tic(k)->text(), StripChartFrame::ScaleTexts(2000, 6000)[static_cast<size_t>(k)]) << k;
        p->txtSCspcHigh->setText(QStringLiteral("1e4"));
        EXPECT_EQ(p->picStripChart->Tic(5)->text(), QStringLiteral("10000"));
        EXPECT_TRUE(f.script.MessageTexts().isEmpty());
    }
    const struct {
        const char* field;
        // Pointers to members let one loop body put the bad text into either box of whichever page
        // is open.
        QLineEdit* StripChartPage::*box;
    } boxes[] = {{"Low Value:", &StripChartPage::txtSCspcLow}, {"High Value:", &StripChartPage::txtSCspcHigh}};
    for (const auto& b : boxes) {
        for (const char* typed : {"abc", "12x", "True", "&H10", " "}) {
            SCOPED_TRACE(std::string(b.field) + " \"" + typed + "\"");
            DialogFixture f;
            const int i = f.Add(QStringLiteral("StripChart"));
            auto d = f.Open(QStringLiteral("StripChart"), i);
            auto* p = d->PageAs<StripChartPage>();
            // A second data set is needed so that there is a row to leave the first one for.
            p->cmbNumSignals->setCurrentIndex(1);  // two data sets
            p->lstSCspcSigNum->setCurrentRow(0);
            p->txtSCspcLow->setText(QStringLiteral("100"));
            p->txtSCspcHigh->setText(QStringLiteral("200"));
            // Taken after the valid 100 and 200 were entered but before any Apply, so the record
            // does not hold them yet. A refused Apply must not store even these.
            const records::ControlInfo before = f.Record(i);
            const auto scale = [&] {
                QStringList out;
                for (int k = 0; k < 6; ++k) out << p->picStripChart->Tic(k)->text();
                return out;
            };
            // The labels for 100 to 200, which the bad text must leave as they are.
            const QStringList shown = scale();
            (p->*b.box)->setText(QLatin1String(typed));
            EXPECT_EQ(p->SCspc.DataSetLow(1), 100.0f);
            EXPECT_EQ(p->SCspc.DataSetHigh(1), 200.0f);
            EXPECT_EQ(scale(), shown);
            f.script.Clear();
            EXPECT_FALSE(d->ApplyChanges());
            // The message is built from the field's label and the very text typed, so both have to
            // be right.
            EXPECT_EQ(f.script.MessageTexts(), QStringList{InvalidValueMessage(QLatin1String(b.field), QLatin1String(typed))});
            EXPECT_TRUE(f.Record(i) == before);
            // Leaving the data set: told once, the value kept.
            f.script.Clear();
            // Moving to the other row is what leaves the data set, and it gives the same message
            // as Apply did.
            p->lstSCspcSigNum->setCurrentRow(1);
            EXPECT_EQ(f.script.MessageTexts(), QStringList{InvalidValueMessage(QLatin1String(b.field), QLatin1String(typed))});
            p->lstSCspcSigNum->setCurrentRow(0);
            // Coming back fills both boxes from the kept values, so the bad text is gone from the
            // box as well.
            EXPECT_EQ(p->txtSCspcLow->text(), QStringLiteral("100"));
            EXPECT_EQ(p->txtSCspcHigh->text(), QStringLiteral("200"));
            f.script.Clear();
            // With no bad text left Apply succeeds, and only now do 100 and 200 reach the record.
            EXPECT_TRUE(d->ApplyChanges());
            EXPECT_EQ(f.Record(i).DataSetLow(1), 100.0f);
            EXPECT_EQ(f.Record(i).DataSetHigh(1), 200.0f);
        }
    }
}
