#include "testruns/optionspages_testing.h"

#include "common/olecolor.h"
#include "common/testing.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/defaults.h"
#include "core/registryinfo.h"
#include "core/ports/printing.h"
#include "core/ports/testscreens.h"
#include "core/registrysettings.h"
#include "platform/dialogs/scripteddialogs.h"
#include "testruns/cycleconfigfile.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/valvetrainoptionspage.h"
#include "widgets/listvieweditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <random>
#include <gtest/gtest.h>

using namespace testruns;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using testruns::testing::CountedScreens;
using testruns::testing::Pages;
using testruns::testing::Start;

TEST(CycleOptionsPage, NewOptionsThenSaveStoresFiveSteps)
{
    Pages fx;
    fx.ShowCycle();
    EXPECT_EQ(fx.cp().StepParts().List()->model()->rowCount(), 31);
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);
    fx.cfg->mnuOptionFile_Click(0);
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);
    const records::CycleConfiguration& c = fx.cfg->Cycle();
    EXPECT_EQ(c.info.Description, vb::FixedText("Morvanel Cycle Options", 50));
    EXPECT_EQ(c.info.NumberOfSteps, 5);
    EXPECT_EQ(c.info.NumberOfCycles, 1);
    EXPECT_EQ(c.info.CycleType, records::ManualStep);
    EXPECT_EQ(c.info.DelayBeforeRead, 1.f);
    EXPECT_EQ(c.info.NumberToAverage, 1);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(c.steps.RPM[i], 1000 * i);
        EXPECT_EQ(c.steps.DwellTime[i], 1);
        EXPECT_FALSE(c.steps.CollectData[i]);
    }
    EXPECT_FLOAT_EQ(c.steps.RampNoFeedback[2], 7.99f);  // ramps worked out before the save
    EXPECT_FLOAT_EQ(c.steps.Ramp[1], -0.89f);
    // The file holds them: read it back into a fresh configuration.
    records::CycleConfiguration back;
    ASSERT_EQ(ReadCycleInfo(basMorvanel::CycleConfigurationsFile, back, fx.cfg->FileContext()), CycleRead::Read);
    EXPECT_EQ(back.info.NumberOfSteps, 5);
    EXPECT_EQ(back.steps.RPM[5], 5000);
}

TEST(CycleOptionsPage, StepCellsAreEditedInPlaceAndKeysMoveTheEditor)
{
    Pages fx;
    fx.ShowCycle();
    auto& p = fx.cp();
    StepListView* lv = p.StepParts().List();
    lv->SetCurrentStep(2);
    QTest::keyClick(lv, Qt::Key_Return);  // Enter edits the RPM column
    ASSERT_NE(lv->OpenEditor(), nullptr);
    // A number out of range, text, a negative number and 0 are refused with a message; the step keeps
    // its value and the editor stays on it, to be typed again, whichever key ended the entry.
    const int16_t second = p.Steps().Rpm()[2];
    const QString secondCell = fx.CycleCell(2, 1);
    for (const auto& [typed, key] : {std::pair{"12000", Qt::Key_Down}, std::pair{"-5", Qt::Key_Up},
                                     std::pair{"abc", Qt::Key_Return}, std::pair{"0", Qt::Key_Down}}) {
        SCOPED_TRACE(typed);
        ASSERT_NE(lv->OpenEditor(), nullptr);
        lv->OpenEditor()->setText(QString::fromLatin1(typed));
        QTest::keyClick(lv->OpenEditor(), key);
        EXPECT_EQ(fx.CycleCell(2, 1), secondCell);
        EXPECT_EQ(p.Steps().Rpm()[2], second);
        EXPECT_EQ(lv->CurrentStep(), 2);
    }
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList(4, QStringLiteral("The RPM of a step must be a number from 1 to 10000.")));
    ASSERT_NE(lv->OpenEditor(), nullptr);
    lv->OpenEditor()->setText("1500.5");
    Pages::LeaveEditor(lv);
    EXPECT_EQ(lv->OpenEditor(), nullptr);
    EXPECT_EQ(p.Steps().Rpm()[2], 1500);
    EXPECT_EQ(fx.CycleCell(2, 1), "1500");  // the cell shows the speed the step takes
    EXPECT_TRUE(p.CycleOptionsChanged);
    // Down takes the editor on to the next step, Up back.
    QTest::keyClick(lv, Qt::Key_Return);
    lv->OpenEditor()->setText("1600");
    QTest::keyClick(lv->OpenEditor(), Qt::Key_Down);
    EXPECT_EQ(p.Steps().Rpm()[2], 1600);
    EXPECT_EQ(lv->CurrentStep(), 3);
    ASSERT_NE(lv->OpenEditor(), nullptr);
    QTest::keyClick(lv->OpenEditor(), Qt::Key_Up);
    EXPECT_EQ(lv->CurrentStep(), 2);
    QTest::keyClick(lv->OpenEditor(), Qt::Key_Escape);
    EXPECT_EQ(lv->OpenEditor(), nullptr);
    // The seconds column: above 200000 is held to it; 0 is refused with a message.
    lv->SetCurrentStep(1);
    ASSERT_TRUE(lv->EditStep(StepListModel::SecondsColumn));
    lv->OpenEditor()->setText("300000");
    Pages::LeaveEditor(lv);
    EXPECT_EQ(p.Steps().Steps().DwellTime[1], 200000);
    ASSERT_TRUE(lv->EditStep(StepListModel::SecondsColumn));
    lv->OpenEditor()->setText("0");
    Pages::LeaveEditor(lv);
    EXPECT_EQ(p.Steps().Steps().DwellTime[1], 200000);
    EXPECT_EQ(fx.scripted.MessageTexts().size(), 5);
    EXPECT_EQ(fx.scripted.MessageTexts().last(), "The number of seconds must be 1 or more.");
    // The step column opens nothing.
    EXPECT_FALSE(lv->EditStep(StepListModel::StepColumn));
    EXPECT_EQ(lv->OpenEditor(), nullptr);
    // The configuration in force is untouched until a save.
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM[2], 8300);
}

TEST(CycleOptionsPage, InsertDeleteCountsAndCheckMarks)
{
    Pages fx;
    fx.ShowCycle();
    auto& p = fx.cp();
    fx.cfg->mnuOptionFile_Click(0);  // five steps of 1000..5000
    QAbstractItemModel* steps = p.StepParts().List()->model();
    steps->setData(steps->index(4, StepListModel::StepColumn), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(p.Steps().Steps().CollectData[5]);
    // 5 -> 8 copies step 5, flag included.
    p.cmbCycleNumberSteps->setCurrentIndex(7);
    ASSERT_EQ(p.StepParts().List()->model()->rowCount(), 8);
    EXPECT_EQ(p.Steps().Rpm()[8], 5000);
    EXPECT_TRUE(p.Steps().Steps().CollectData[7]);
    // Insert after step 3: 6.. move down, row 3 stays selected.
    p.StepParts().List()->SetCurrentStep(3);
    p.StepParts().InsertButton()->click();
    EXPECT_EQ(p.Steps().Count(), 9);
    EXPECT_EQ(p.Steps().Rpm()[4], 3000);
    EXPECT_EQ(p.StepParts().List()->CurrentStep(), 3);
    // Delete the last step.
    p.StepParts().List()->SetCurrentStep(9);
    p.StepParts().DeleteButton()->click();
    EXPECT_EQ(p.Steps().Count(), 8);
    EXPECT_EQ(p.StepParts().List()->CurrentStep(), 8);
    // Invert twice restores; unselect clears every flag.
    EXPECT_FALSE(p.Steps().Steps().CollectData[5]);  // old step 4, moved down by the insert
    EXPECT_TRUE(p.Steps().Steps().CollectData[6]);
    fx.cfg->mnuOptionFile_Click(11);
    EXPECT_TRUE(p.Steps().Steps().CollectData[5]);
    EXPECT_FALSE(p.Steps().Steps().CollectData[6]);
    fx.cfg->mnuOptionFile_Click(11);
    EXPECT_FALSE(p.Steps().Steps().CollectData[5]);
    EXPECT_TRUE(p.Steps().Steps().CollectData[6]);
    fx.cfg->mnuOptionFile_Click(10);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(p.Steps().Steps().CollectData[i]);
    // Change all: 0 is refused and checks no button; a change shows its button checked.
    p.StepParts().ChangeAllBox()->setText("0");
    p.StepParts().ChangeButtons()[0]->click();
    EXPECT_FALSE(p.StepParts().ChangeButtons()[0]->isChecked());
    EXPECT_EQ(p.Steps().Rpm()[1], 1000);
    fx.scripted.Clear();
    p.StepParts().ChangeAllBox()->setText("2");
    p.StepParts().ChangeButtons()[0]->click();
    EXPECT_TRUE(p.StepParts().ChangeButtons()[0]->isChecked());
    EXPECT_EQ(p.Steps().Rpm()[1], 2000);
    EXPECT_EQ(fx.CycleCell(8, 1), "10000");
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());  // every step took its result
    // A step held to MaxRPM is told.
    p.StepParts().ChangeButtons()[0]->click();
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 1);
    EXPECT_TRUE(fx.scripted.MessageTexts()[0].endsWith("would pass the working maximum and are set to 10000 RPM."));
    EXPECT_TRUE(p.StepParts().ChangeButtons()[0]->isChecked());
}

TEST(ValveTrainOptionsPage, NewOptionsThenSaveGivesTheListedValues)
{
    Pages fx;
    fx.ShowValveTrain();
    fx.cfg->mnuOptionFile_Click(0);
    EXPECT_TRUE(fx.vp().ValveTrainOptionsChanged);
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_FALSE(fx.vp().ValveTrainOptionsChanged);
    const records::ValveTrainConfiguration& v = fx.cfg->ValveTrain();
    EXPECT_EQ(v.info.Description, vb::FixedText("Morvanel ValveTrain Options", 50));
    EXPECT_EQ(v.info.NumberOfSteps, 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(v.stepRPM[i], 1000 * i);
    EXPECT_EQ(v.info.RevsToCollect, 20);
    EXPECT_EQ(v.info.DelayBeforeRead, 1.f);
    EXPECT_EQ(v.info.BaselineWidth, 1);
    EXPECT_EQ(v.info.DeltaLineWidth, 1);
    EXPECT_EQ(v.info.DataLineWidth, 1);
    EXPECT_EQ(v.info.SmoothingNumber, 0);
    EXPECT_EQ(v.info.BaselineColor, 16711680);
    EXPECT_EQ(v.info.DataLineColor, 255);
    EXPECT_EQ(v.info.DeltaLineColor, 65535);
    EXPECT_EQ(v.info.GraphBackColor, 0);
    EXPECT_EQ(v.info.GridLineColor, -2147483637);
    EXPECT_EQ(v.info.TotalTravel, 0.65f);
    EXPECT_EQ(v.info.Signal, 1);
    EXPECT_EQ(v.info.Type, records::Unipolar);
    EXPECT_EQ(v.info.Voltage, 0);
    EXPECT_FALSE(v.info.InvertSignal);
    EXPECT_EQ(v.info.NumberOfSamplesToCollect, 17280);
    const QByteArray file = ReadBytes(basMorvanel::ValveTrainConfigurationsFile);
    EXPECT_TRUE(file.contains("Step 5 RPM=5000\r\n"));
    EXPECT_FALSE(file.contains("Step 6 RPM"));
    EXPECT_TRUE(file.contains("[Check Info]"));
}

TEST(ValveTrainOptionsPage, SignalSwitchKeepsBothSetsAndMarksNothing)
{
    Pages fx;
    fx.ShowValveTrain();
    auto& p = fx.vp();
    EXPECT_TRUE(p.lstVTSignal->isEnabled());  // DoVelocity is true by default
    p.txtVTTotalTravel->setText("1.5");
    p.ValveTrainOptionsChanged = false;
    p.lstVTSignal->setCurrentRow(1);
    EXPECT_EQ(p.Edit.TotalTravel, 1.5f);
    EXPECT_FALSE(p.ValveTrainOptionsChanged);
    EXPECT_TRUE(p.txtVTLowLimit->isVisibleTo(fx.vtHost));
    p.txtVTDataLineWidth->setText("0");  // not above 0: kept
    p.cmbVTType->setCurrentIndex(1);
    EXPECT_EQ(p.cmbVTVoltage->itemText(0), "-10 - 10 Volts");
    p.lstVTSignal->setCurrentRow(0);
    EXPECT_EQ(p.Edit.VelType, records::Bipolar);
    EXPECT_EQ(p.Edit.VelDataLineWidth, 1);
    EXPECT_EQ(p.txtVTTotalTravel->text(), "1.5");
    // Displacement only: the list goes to Displacement and is disabled; saving stores DoVelocity false.
    p.chkVTLaserOnly->click();
    EXPECT_FALSE(p.lstVTSignal->isEnabled());
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_FALSE(fx.cfg->ValveTrain().info.DoVelocity);
    // Smoothing box: 150 becomes 100.
    p.txtVTSmooth->setText("150");
    EXPECT_EQ(p.txtVTSmooth->text(), "100");
    EXPECT_EQ(p.Edit.SmoothingNumber, 100);
}

TEST(ValveTrainOptionsPage, LineWidthBoxesTakeOnlyWidthsAGraphDraws)
{
    Pages fx;
    fx.ShowValveTrain();
    auto& p = fx.vp();
    const QString message = "Line Width takes a whole number of pixels from 1 to 10.";
    struct Box {
        QLineEdit* box;
        int16_t* field;
    };
    const Box boxes[] = {{p.txtVTBaselineLineWidth, &p.Edit.BaselineWidth},
                         {p.txtVTDeltaLineWidth, &p.Edit.DeltaLineWidth},
                         {p.txtVTDataLineWidth, &p.Edit.DataLineWidth}};
    const struct {
        const char* text;
        int stored;  // 0: refused, the field keeps 3
    } cases[] = {{"abc", 0}, {"-3", 0}, {"9999", 0}, {"0", 0},  {"11", 0}, {"", 0},
                 {"2.5", 0}, {"4x", 0}, {"1", 1},    {"10", 10}, {" 7 ", 7}};
    for (const Box& b : boxes) {
        for (const auto& c : cases) {
            b.box->setText("3");
            QTest::keyClick(b.box, Qt::Key_Return);
            ASSERT_EQ(*b.field, 3);
            fx.scripted.Clear();
            b.box->setText(QString::fromLatin1(c.text));
            QTest::keyClick(b.box, Qt::Key_Return);
            const int expected = c.stored ? c.stored : 3;
            EXPECT_EQ(*b.field, expected) << b.box->objectName().toStdString() << " <- " << c.text;
            if (c.stored) {
                EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty()) << c.text;
            } else {
                EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{message}) << c.text;
                EXPECT_EQ(b.box->text(), "3") << c.text;  // the stored width, not the refused text
            }
        }
    }
    // The velocity signal's width is its own field.
    p.lstVTSignal->setCurrentRow(1);
    p.txtVTDataLineWidth->setText("5");
    QTest::keyClick(p.txtVTDataLineWidth, Qt::Key_Return);
    EXPECT_EQ(p.Edit.VelDataLineWidth, 5);
    EXPECT_EQ(p.Edit.DataLineWidth, 7);  // the last width entered for the displacement
    // A width typed and saved without ending the entry is saved; a refused text is not.
    p.txtVTBaselineLineWidth->setText("6");
    p.txtVTDeltaLineWidth->setText("9999");
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_EQ(fx.cfg->ValveTrain().info.BaselineWidth, 6);
    EXPECT_EQ(fx.cfg->ValveTrain().info.DeltaLineWidth, 7);
}

// A signal value the configuration file would not keep is refused at Save with its range, and the
// box shows again what is saved; a value in range is saved without a word.
TEST(ValveTrainOptionsPage, SignalValuesOutsideTheirRangeAreToldAtSave)
{
    const struct {
        int signal;  // 0 displacement, 1 velocity
        const char* box;
        const char* text;
        float saved;
        const char* told;  // empty: taken
    } cases[] = {
        {0, "txtVTTotalTravel", "-1", 0.65f, "Total Travel takes a number from 0.45 to 2; it stays 0.65."},
        {0, "txtVTTotalTravel", "3", 0.65f, "Total Travel takes a number from 0.45 to 2; it stays 0.65."},
        {0, "txtVTTotalTravel", "abc", 0.65f, "Total Travel takes a number from 0.45 to 2; it stays 0.65."},
        {0, "txtVTTotalTravel", "0.45", 0.45f, ""},
        {0, "txtVTTotalTravel", "2", 2.f, ""},
        {1, "txtVTTotalTravel", "0.2", 0.65f, "Total Travel takes a number from 0.45 to 2; it stays 0.65."},
        {1, "txtVTLowLimit", "-4", 0.f, "Limit Low takes a number from 0 to 50000; it stays 0."},
        {1, "txtVTLowLimit", "12.5", 12.5f, ""},
        {1, "txtVTHighLimit", "5", 10.f, "High takes a number from 10 to 50000; it stays 10."},
        {1, "txtVTHighLimit", "x", 10.f, "High takes a number from 10 to 50000; it stays 10."},
        {1, "txtVTHighLimit", "60000", 10.f, "High takes a number from 10 to 50000; it stays 10."},
    };
    for (const auto& c : cases) {
        Pages fx;
        fx.ShowValveTrain();
        auto& p = fx.vp();
        p.lstVTSignal->setCurrentRow(c.signal);
        auto* box = fx.vtHost->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        box->setText(QString::fromLatin1(c.text));
        fx.scripted.Clear();
        fx.cfg->mnuOptionFile_Click(3);
        const records::ValveTrainInfo& saved = fx.cfg->ValveTrain().info;
        const QString what = QStringLiteral("%1 <- %2").arg(c.box, c.text);
        const float field = QString(c.box) == "txtVTLowLimit"    ? saved.VelLowLimit
                            : QString(c.box) == "txtVTHighLimit" ? saved.VelHighLimit
                            : c.signal == 1                       ? saved.VelTotalTravel
                                                                  : saved.TotalTravel;
        EXPECT_FLOAT_EQ(field, c.saved) << what.toStdString();
        const QStringList told = *c.told ? QStringList{QString::fromLatin1(c.told)} : QStringList{};
        EXPECT_EQ(fx.scripted.MessageTexts(), told) << what.toStdString();
        if (*c.told)
            EXPECT_EQ(box->text(), vb::SingleText(c.saved)) << what.toStdString();
    }
}

TEST(ValveTrainOptionsPage, NewOptionsFromVelocityStoresItsDefaultsAndShowsDisplacement)
{
    Pages fx;
    fx.ShowValveTrain();
    auto& p = fx.vp();
    p.txtVTTotalTravel->setText("1.5");
    p.lstVTSignal->setCurrentRow(1);
    p.txtVTLowLimit->setText("-4");
    fx.cfg->mnuOptionFile_Click(0);
    EXPECT_EQ(p.lstVTSignal->currentRow(), 0);
    EXPECT_EQ(p.VTSignalShown, 0);
    EXPECT_TRUE(p.txtVTTotalTravel->isVisibleTo(fx.vtHost));
    EXPECT_FALSE(p.txtVTLowLimit->isVisibleTo(fx.vtHost));
    // The velocity fields took the defaults the controls held; displacement shows its own values.
    EXPECT_EQ(p.Edit.VelTotalTravel, 0.65f);
    EXPECT_EQ(p.Edit.VelSignal, 1);
    EXPECT_EQ(p.Edit.VelLowLimit, 0.f);
    EXPECT_EQ(p.Edit.VelHighLimit, 10.f);
    EXPECT_EQ(p.txtVTTotalTravel->text(), "1.5");
}

// Change All tells the steps it held to MaxRPM or left as they were, and shows the button of the
// change it made checked.
TEST(ValveTrainOptionsPage, ChangeAllTellsWhatItCouldNotDoAndShowsItsButton)
{
    Pages fx;
    fx.ShowValveTrain();
    auto& p = fx.vp();
    fx.cfg->mnuOptionFile_Click(0);
    const int n = p.Steps().Count();
    ASSERT_GT(n, 1);
    const std::vector<int16_t> before = p.Steps().Rpm();
    fx.scripted.Clear();
    p.StepParts().ChangeAllBox()->setText("20000");
    p.StepParts().ChangeButtons()[3]->click();  // subtract
    EXPECT_EQ(p.Steps().Rpm(), before);
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList{QStringLiteral("%1 of %1 steps are left as they were: the result is no speed from 1 to 10000 RPM.").arg(n)});
    for (auto* o : p.StepParts().ChangeButtons())
        EXPECT_FALSE(o->isChecked());

    fx.scripted.Clear();
    p.StepParts().ChangeAllBox()->setText("100");
    p.StepParts().ChangeButtons()[0]->click();  // multiply
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(p.Steps().Rpm()[i], 10000) << i;
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList{QStringLiteral("%1 of %1 steps would pass the working maximum and are set to 10000 RPM.").arg(n)});
    EXPECT_TRUE(p.StepParts().ChangeButtons()[0]->isChecked());
    EXPECT_FALSE(p.StepParts().ChangeButtons()[3]->isChecked());
}

TEST(ValveTrainOptionsPage, StepListEditAndCount)
{
    Pages fx;
    fx.ShowValveTrain();
    auto& p = fx.vp();
    fx.cfg->mnuOptionFile_Click(0);
    p.cmbVTNumberSteps->setCurrentIndex(7);  // 8 steps: 6..8 copy step 5
    EXPECT_EQ(p.Steps().Rpm()[8], 5000);
    StepListView* lv = p.StepParts().List();
    lv->SetCurrentStep(7);
    QTest::keyClick(lv, Qt::Key_Return);
    lv->OpenEditor()->setText("1501.5");
    QTest::keyClick(lv->OpenEditor(), Qt::Key_Down);
    EXPECT_EQ(p.Steps().Rpm()[7], 1502);
    EXPECT_EQ(Pages::Cell(lv, 7, 1), "1502");
    // 0, a negative speed and one past MaxRPM are refused with a message, as text is; the cell
    // keeps its value and the editor stays on the step.
    for (const char* typed : {"-5", "20000", "abc", "0"}) {
        ASSERT_NE(lv->OpenEditor(), nullptr) << typed;
        lv->OpenEditor()->setText(QString::fromLatin1(typed));
        QTest::keyClick(lv->OpenEditor(), Qt::Key_Return);
        EXPECT_EQ(p.Steps().Rpm()[8], 5000) << typed;
        EXPECT_EQ(Pages::Cell(lv, 8, 1), "5000") << typed;
        EXPECT_EQ(lv->CurrentStep(), 8) << typed;
    }
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList(4, QStringLiteral("The RPM of a step must be a number from 1 to 10000.")));
    ASSERT_NE(lv->OpenEditor(), nullptr);
    lv->OpenEditor()->setText("4");
    QTest::keyClick(lv->OpenEditor(), Qt::Key_Return);  // the last row: the editor closes
    EXPECT_EQ(p.Steps().Rpm()[8], 4);
    EXPECT_EQ(lv->OpenEditor(), nullptr);
    lv->SetCurrentStep(2);
    p.StepParts().InsertButton()->click();
    EXPECT_EQ(p.Steps().Count(), 9);
    EXPECT_EQ(p.Steps().Rpm()[3], 2000);
    EXPECT_EQ(p.StepParts().StepGraph()->NumDataPoints(), 9);
    // The count list ends at what the sample arrays hold.
    EXPECT_EQ(p.cmbVTNumberSteps->count(), records::kValveTrainMaxSteps);
}

TEST(ValveTrainOptionsPage, RevolutionsThatLeaveNothingToAverageAreRefused)
{
    Pages fx;
    WriteBytes(basMorvanel::ValveTrainConfigurationsFile,
               "[ValveTrain Configurations]\r\nRevsToCollect=20\r\nNumberPointsDrop=3\r\nEncoderResolution=720\r\n");
    ASSERT_TRUE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    fx.ShowValveTrain();
    auto& p = fx.vp();
    ASSERT_EQ(p.Edit.NumberPointsDrop, 3);
    ASSERT_EQ(p.cmbVTRevsCollect->currentText(), "20");
    const QStringList refusal{"Revs To Collect 1 with NumberPointsDrop 3\r\nleaves no revolution to average.\r\n"
                              "Choose more revolutions to collect."};

    // One revolution keeps 5 samples a degree, fewer than the 6 dropped: the choice goes back.
    p.cmbVTRevsCollect->setCurrentIndex(0);
    EXPECT_EQ(fx.scripted.MessageTexts(), refusal);
    EXPECT_EQ(p.cmbVTRevsCollect->currentText(), "20");
    EXPECT_EQ(p.Edit.RevsToCollect, 20);
    fx.scripted.Clear();

    // Two revolutions leave 2 to average: stored and in force alike, and read back so.
    p.cmbVTRevsCollect->setCurrentIndex(1);
    EXPECT_EQ(p.Edit.RevsToCollect, 2);
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberCyclesToAverage, 2.f);
    EXPECT_TRUE(ReadBytes(basMorvanel::ValveTrainConfigurationsFile).contains("\r\nNumberCyclesToAverage=2\r\n"));
    ASSERT_TRUE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberCyclesToAverage, 2.f);

    // Options that came from elsewhere with one revolution (a file opened by hand) are not saved:
    // neither the file nor the options in force change, and the edit stays marked.
    const QByteArray stored = ReadBytes(basMorvanel::ValveTrainConfigurationsFile);
    p.Edit.RevsToCollect = 1;
    p.ValveTrainOptionsChanged = true;
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_EQ(fx.scripted.MessageTexts(), refusal);
    EXPECT_EQ(ReadBytes(basMorvanel::ValveTrainConfigurationsFile), stored);
    EXPECT_EQ(fx.cfg->ValveTrain().info.RevsToCollect, 2);
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberCyclesToAverage, 2.f);
    EXPECT_TRUE(p.ValveTrainOptionsChanged);
    // Nor saved under another name: no file is asked for.
    fx.scripted.Clear();
    fx.cfg->mnuOptionFile_Click(4);
    EXPECT_EQ(fx.scripted.MessageTexts(), refusal);
    EXPECT_EQ(fx.scripted.Records().size(), 1);
    // Leaving the page with them and Yes: the save is refused, so the page stays with the edit marked.
    fx.scripted.Clear();
    fx.scripted.QueueAnswer(dialogs::vbYes);
    EXPECT_FALSE(fx.cfg->CheckChangesValveTrainOptions());
    EXPECT_EQ(fx.scripted.MessageTexts().value(1), refusal.first());
    EXPECT_EQ(ReadBytes(basMorvanel::ValveTrainConfigurationsFile), stored);
    EXPECT_EQ(p.Edit.RevsToCollect, 1);
    EXPECT_TRUE(p.ValveTrainOptionsChanged);
    // No takes back the file's options.
    fx.scripted.Clear();
    fx.scripted.QueueAnswer(dialogs::vbNo);
    EXPECT_TRUE(fx.cfg->CheckChangesValveTrainOptions());
    EXPECT_EQ(p.Edit.RevsToCollect, 2);
}

// A file may hold more steps than its count list offers. The page keeps them: the listing prints them
// with their count, though the count box shows no entry for it, and no step is inserted beyond the list:
// Insert says why.
TEST(OptionsPages, StepsBeyondTheCountListAreListedAndNotAddedTo)
{
    Pages fx(Start{nullptr,
                   QByteArray("<CycleConfigData>\r\n  <CycleConfigurations>\r\n    <MaxNumberSteps>10</MaxNumberSteps>\r\n"
                              "  </CycleConfigurations>\r\n  <CycleOptions>\r\n    <NumberOfSteps>12</NumberOfSteps>\r\n"
                              "  </CycleOptions>\r\n</CycleConfigData>\r\n"),
                   QByteArray("[ValveTrain Configurations]\r\nMaxNumberSteps=10\r\n[ValveTrain Options]\r\nNumberOfSteps=12\r\n"),
                   false});
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        valveTrain ? fx.ShowValveTrain() : fx.ShowCycle();
        StepListPart& parts = valveTrain ? fx.vp().StepParts() : fx.cp().StepParts();
        const auto listed = [&] {
            const auto l = valveTrain ? std::pair(fx.vp().Listing().numberOfSteps, fx.vp().Listing().steps.size())
                                      : std::pair(fx.cp().Listing().numberOfSteps, fx.cp().Listing().steps.size());
            return std::pair(l.first.toStdString(), l.second);
        };
        QComboBox* countBox = valveTrain ? fx.vp().cmbVTNumberSteps : fx.cp().cmbCycleNumberSteps;
        ASSERT_EQ(countBox->count(), 10);
        EXPECT_EQ(listed(), std::pair(std::string("12"), qsizetype(12)));
        // Enter on the count box, which shows no entry for 12, sets no count.
        ASSERT_EQ(countBox->currentIndex(), -1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(countBox, &enter);
        EXPECT_EQ(listed(), std::pair(std::string("12"), qsizetype(12)));
        parts.List()->SetCurrentStep(12);
        fx.scripted.Clear();
        parts.InsertButton()->click();
        EXPECT_EQ(parts.Model().Count(), 12);
        // Said why.
        EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{QStringLiteral("No step can be inserted: the number of steps is at most 10.")});
        // A delete still takes one away.
        parts.DeleteButton()->click();
        EXPECT_EQ(listed(), std::pair(std::string("11"), qsizetype(11)));
    }
}

// New Options puts five steps on the page; the save tells the test screen whether that changed the
// count, whether or not the count list offers five.
TEST(CycleOptionsPage, NewOptionsTellsTheTestScreenWhenTheStepCountChanged)
{
    struct Screens : ports::TestScreens {
        std::optional<bool> stepsChanged;
        void UpdateControls(bool changed, int, int) override { stepsChanged = changed; }
    };
    const struct {
        int maxSteps, steps;
        bool changed;
    } cases[] = {{50, 31, true}, {3, 3, true}, {50, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxSteps << " offered, " << c.steps << " steps");
        Screens screens;
        Pages fx(Start{&screens,
                       QStringLiteral("<CycleConfigData>\r\n  <CycleConfigurations>\r\n    <MaxNumberSteps>%1</MaxNumberSteps>\r\n"
                                      "  </CycleConfigurations>\r\n  <CycleOptions>\r\n    <NumberOfSteps>%2</NumberOfSteps>\r\n"
                                      "  </CycleOptions>\r\n</CycleConfigData>\r\n")
                           .arg(c.maxSteps)
                           .arg(c.steps)
                           .toLatin1(),
                       std::nullopt, false});
        fx.ShowNewOptions(false);
        EXPECT_EQ(fx.cp().Steps().Count(), 5);
        fx.cfg->mnuOptionFile_Click(3);
        EXPECT_EQ(fx.cfg->Cycle().info.NumberOfSteps, 5);
        EXPECT_EQ(screens.stepsChanged, std::optional<bool>(c.changed));
    }
}

TEST(OptionsPages, StepMarkerFollowsTheSelectedRowAndPassesTheEnds)
{
    Pages fx;
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        fx.ShowNewOptions(valveTrain);
        StepListView* lv = valveTrain ? fx.vp().StepParts().List() : fx.cp().StepParts().List();
        const Graph* graph = valveTrain ? fx.vp().StepParts().StepGraph() : fx.cp().StepParts().StepGraph();
        const int n = lv->model()->rowCount();
        ASSERT_GE(n, 3);
        lv->setFocus();
        lv->SetCurrentStep(3);
        EXPECT_EQ(graph->DataPointsToDisplay(), 3);
        lv->SetCurrentStep(1);
        EXPECT_EQ(graph->DataPointsToDisplay(), 1);
        QTest::keyClick(lv, Qt::Key_Up);  // no row above the first: the whole trace past the marker
        EXPECT_EQ(graph->DataPointsToDisplay(), 0);
        EXPECT_EQ(lv->CurrentStep(), 1);
        QTest::keyClick(lv, Qt::Key_Down);
        EXPECT_EQ(graph->DataPointsToDisplay(), 2);
        EXPECT_EQ(lv->CurrentStep(), 2);
        lv->SetCurrentStep(n - 1 + 1);
        EXPECT_EQ(graph->DataPointsToDisplay(), n);
        QTest::keyClick(lv, Qt::Key_Down);  // no row below the last: every point before the marker
        EXPECT_EQ(graph->DataPointsToDisplay(), n + 1);
        EXPECT_EQ(lv->CurrentStep(), n - 1 + 1);
        QTest::keyClick(lv, Qt::Key_Up);
        EXPECT_EQ(graph->DataPointsToDisplay(), n - 1);
        EXPECT_EQ(lv->CurrentStep(), n - 2 + 1);
    }
}

TEST(OptionsMenu, OpenChecksAndSaveAs)
{
    Pages fx;
    fx.ShowCycle();
    // A valve-train file on the cycle page is refused.
    fx.scripted.QueueText(basMorvanel::ValveTrainConfigurationsFile);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList{"Not a Cycle Options File!\r\n" + QDir::toNativeSeparators(basMorvanel::ValveTrainConfigurationsFile)});
    // Save As leaves the flag and the options in force alone.
    fx.cp().txtCycleTestDescription->setText("As file");
    const QString mof = fx.dir.filePath("a.MOF");
    fx.scripted.QueueText(mof);
    fx.cfg->mnuOptionFile_Click(4);
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    EXPECT_EQ(fx.cfg->Cycle().info.Description, vb::FixedText("Obrenta", 50));
    // Open it: the edits' question first (No drops them), then in force and marked changed; leaving
    // with No reads the configuration file back.
    fx.scripted.Clear();
    fx.scripted.QueueText(mof);
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the options?"});
    EXPECT_EQ(fx.cfg->Cycle().info.Description, vb::FixedText("As file", 50));
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->CheckChangesCycleOptions();
    EXPECT_EQ(fx.cfg->Cycle().info.Description, vb::FixedText("Obrenta", 50));
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);
    // Nothing changed: no question.
    fx.scripted.Clear();
    fx.cfg->CheckChangesCycleOptions();
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());
}

// The description entries take no more than the file stores: what is typed is what is saved.
TEST(OptionsPages, DescriptionTakesNoMoreThanIsStored)
{
    Pages fx;
    for (const bool cycle : {true, false}) {
        cycle ? fx.ShowCycle() : fx.ShowValveTrain();
        QLineEdit* box = cycle ? fx.cp().txtCycleTestDescription : fx.vp().txtVTDescription;
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, QString(60, QLatin1Char('d')) + QStringLiteral("END"));
        EXPECT_EQ(box->text(), QString(50, QLatin1Char('d'))) << cycle;
        fx.cfg->mnuOptionFile_Click(3);
        const QString saved = cycle ? fx.cfg->Cycle().info.Description : fx.cfg->ValveTrain().info.Description;
        EXPECT_EQ(saved, box->text()) << cycle;
    }
}

TEST(OptionsMenu, AnOlderCycleFileIsConvertedInPlace)
{
    Pages fx;
    fx.ShowCycle();
    const QString old = fx.dir.filePath("old.MOF");
    const QByteArray oldBytes = "[Cycle Configurations]\r\nCycleInitialRamp=3\r\n[Cycle Options]\r\nDescription=Old\r\nNumberOfSteps=2\r\n"
                                "[RPM Step Info Set 1]\r\nStep 1 RPM=1000\r\nStep 2 RPM=2000\r\n";
    WriteBytes(old, oldBytes);
    fx.cp().txtCycleTestDescription->setText("Edited");
    const records::CycleConfiguration inForce = fx.cfg->Cycle();
    const records::CycleConfiguration edit = fx.cp().Shown();
    fx.scripted.QueueText(old);
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->mnuOptionFile_Click(1);
    // Declined: the file unchanged and not read, the page as it was, and nothing more said.
    EXPECT_EQ(ReadBytes(old), oldBytes);
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 1);
    EXPECT_TRUE(fx.scripted.MessageTexts().first().contains("Is an old config file."));
    EXPECT_TRUE(fx.cfg->Cycle() == inForce);
    EXPECT_TRUE(fx.cp().Shown() == edit);
    EXPECT_EQ(fx.cp().txtCycleTestDescription->text(), "Edited");
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    // Converted, it replaces the edits once their question is answered.
    fx.scripted.Clear();
    fx.scripted.QueueText(old);
    fx.scripted.QueueAnswer(dialogs::vbYes);
    fx.scripted.QueueAnswer(dialogs::vbNo);
    fx.cfg->mnuOptionFile_Click(1);
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 2);
    EXPECT_EQ(fx.scripted.MessageTexts().last(), "Do you want to save the changes you\r\nmade to the options?");
    EXPECT_TRUE(ReadBytes(old).startsWith("<CycleConfigData>"));
    EXPECT_EQ(fx.cfg->Cycle().info.NumberOfSteps, 2);
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM[2], 2000);
    EXPECT_EQ(fx.cfg->Cycle().CycleInitialRamp, 3.f);
    EXPECT_EQ(fx.cp().StepParts().List()->model()->rowCount(), 2);
}

// Under a working maximum of 6000 an older file with a 9000 RPM step is converted as set; opened, the
// step is held to 6000 and told, and a save of the options writes 9000 again.
TEST(OptionsMenu, AConvertedOrOpenedFileKeepsItsStepsAsSetAndTheHoldIsTold)
{
    Pages fx;
    fx.ShowCycle();
    basMorvanel::MaxRPM = 6000;
    const QString old = fx.dir.filePath("old.MOF");
    WriteBytes(old, "[Cycle Configurations]\r\nCycleInitialRamp=3\r\n[Cycle Options]\r\nNumberOfSteps=2\r\n"
                    "[RPM Step Info Set 1]\r\nStep 1 RPM=1000\r\nStep 2 RPM=9000\r\n");
    fx.scripted.QueueText(old);
    fx.scripted.QueueAnswer(dialogs::vbYes);
    fx.cfg->mnuOptionFile_Click(1);
    EXPECT_TRUE(ReadBytes(old).contains("9000"));
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM[2], 6000);
    EXPECT_EQ(fx.cp().Steps().Rpm()[2], 6000);
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 2) << fx.scripted.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(fx.scripted.MessageTexts()[1].endsWith("RPMStepInfoSet1/Step_2_RPM=9000: used as 6000"))
        << fx.scripted.MessageTexts()[1].toStdString();
    ASSERT_EQ(fx.cp().SaveCycleOptions(), core::WriteResult::Written);
    EXPECT_TRUE(ReadBytes(basMorvanel::CycleConfigurationsFile).contains("9000"));
    basMorvanel::MaxRPM = 10000;
}

TEST(Configurations, MissingConfigurationFilesStartWithTheirDefaults)
{
    Pages fx;
    QFile::remove(basMorvanel::CycleConfigurationsFile);
    QFile::remove(basMorvanel::ValveTrainConfigurationsFile);
    fx.cfg->Cycle() = records::CycleConfiguration();
    fx.cfg->ValveTrain() = records::ValveTrainConfiguration();
    EXPECT_TRUE(fx.cfg->ReadCycleInfo(basMorvanel::CycleConfigurationsFile));
    EXPECT_TRUE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    EXPECT_EQ(fx.cfg->Cycle().info.NumberOfSteps, 31);
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM[1], 8200);
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberOfSteps, 27);
    EXPECT_TRUE(ReadBytes(basMorvanel::ValveTrainConfigurationsFile).startsWith("[ValveTrain Configurations]\r\n"));
    // A file that is there but empty is not recognised and stays as it is.
    WriteBytes(basMorvanel::ValveTrainConfigurationsFile, "");
    fx.scripted.Clear();
    EXPECT_FALSE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    EXPECT_EQ(ReadBytes(basMorvanel::ValveTrainConfigurationsFile), QByteArray());
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberOfSteps, 27);
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 1);
    EXPECT_TRUE(fx.scripted.MessageTexts().first().contains(basMorvanel::ValveTrainConfigurationsFile));
}

// A typed delay that is not taken is told with its range when the entry ends or the options are
// saved, and the box shows the delay that is saved.
TEST(CycleOptionsPage, ATypedDelayThatIsNotTakenIsTold)
{
    const QString told = "Delay Before Read takes a number from 0.01 to 50; it stays 1.";
    const struct {
        const char* typed;
        bool enter;  // the entry ends with Enter, else the options are saved as typed
        float saved;
        bool refused;
    } cases[] = {
        {"0.005", false, 1.f, true}, {"500", false, 1.f, true}, {"abc", false, 1.f, true}, {"-2", true, 1.f, true},
        {"2.5", false, 2.5f, false}, {"50", true, 50.f, false},
    };
    for (const auto& c : cases) {
        Pages fx;
        fx.ShowCycle();
        auto& p = fx.cp();
        ASSERT_EQ(p.Edit.DelayBeforeRead, 1.f);
        QLineEdit* box = p.cmbCycleDelayRead->lineEdit();
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        fx.scripted.Clear();
        if (c.enter)
            QTest::keyClick(box, Qt::Key_Return);
        fx.cfg->mnuOptionFile_Click(3);
        EXPECT_EQ(fx.cfg->Cycle().info.DelayBeforeRead, c.saved) << c.typed;
        EXPECT_EQ(fx.scripted.MessageTexts(), c.refused ? QStringList{told} : QStringList{}) << c.typed;
        EXPECT_EQ(box->text(), c.refused ? QStringLiteral("1") : QString::fromLatin1(c.typed)) << c.typed;
    }
}

TEST(CycleOptionsPage, BoxesAndModesReachTheWorkingCopy)
{
    Pages fx;
    fx.ShowCycle();
    auto& p = fx.cp();
    // Typed delays: below 0.01 kept (but marked), 2.5 stored; the next fill shows entry "2".
    p.cmbCycleDelayRead->lineEdit()->setText("0.005");
    p.CycleDelayReadChanged(false);
    EXPECT_EQ(p.Edit.DelayBeforeRead, 1.f);
    EXPECT_TRUE(p.CycleOptionsChanged);
    p.cmbCycleDelayRead->lineEdit()->setText("2.5");
    p.CycleDelayReadChanged(false);
    EXPECT_EQ(p.Edit.DelayBeforeRead, 2.5f);
    p.cmbCycleDelayRead->setCurrentIndex(0);
    EXPECT_EQ(p.Edit.DelayBeforeRead, 0.f);
    // Real Time enables the cycles box; back to Automatic Step shows "1" and stores 1 cycle.
    p.optCycleCycleOption[2]->setChecked(true);
    EXPECT_TRUE(p.cmbCycleNumberCycles->isEnabled());
    EXPECT_FALSE(p.cmbCycleDelayRead->isEnabled());
    p.cmbCycleNumberCycles->setCurrentIndex(3);
    EXPECT_EQ(p.Edit.NumberOfCycles, 4);
    EXPECT_TRUE(p.CycleStepsChanged);
    p.optCycleCycleOption[1]->setChecked(true);
    EXPECT_EQ(p.Edit.CycleType, records::AutomaticStep);
    EXPECT_EQ(p.cmbCycleNumberCycles->currentText(), "1");
    EXPECT_EQ(p.Edit.NumberOfCycles, 1);
    EXPECT_FALSE(p.cmbCycleNumberCycles->isEnabled());
    // Choosing the step count already shown marks nothing.
    p.CycleOptionsChanged = false;
    p.cmbCycleNumberSteps->activated(p.cmbCycleNumberSteps->currentIndex());
    EXPECT_FALSE(p.CycleOptionsChanged);
    // A fill of a manual configuration with 5 cycles shows "1" but keeps 5.
    fx.cfg->Cycle().info.NumberOfCycles = 5;
    fx.cfg->Cycle().info.CycleType = records::ManualStep;
    fx.cfg->SetupCycleConfigurations(true);
    EXPECT_EQ(p.cmbCycleNumberCycles->currentText(), "1");
    EXPECT_EQ(p.Edit.NumberOfCycles, 5);
    EXPECT_FALSE(p.CycleOptionsChanged);
}

// A save that fails changes nothing but what the page shows: the options in force stay as saved, the
// test screens are not refreshed from the unsaved steps, and the edits stay marked.
TEST(OptionsPages, AFailedSaveLeavesTheOptionsInForceAndTheTestScreen)
{
    CountedScreens screens;
    Pages fx(&screens);
    fx.ShowCycle();
    const records::CycleConfiguration cycleBefore = fx.cfg->Cycle();
    fx.cfg->mnuOptionFile_Click(0);  // new options: five steps
    ASSERT_TRUE(QFile::setPermissions(basMorvanel::CycleConfigurationsFile, QFileDevice::ReadOwner));
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    EXPECT_EQ(screens.refreshes, 0);
    EXPECT_EQ(fx.cfg->Cycle().info.NumberOfSteps, cycleBefore.info.NumberOfSteps);
    EXPECT_EQ(fx.cfg->Cycle().info.Description, cycleBefore.info.Description);
    QFile::setPermissions(basMorvanel::CycleConfigurationsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fx.cfg->mnuOptionFile_Click(3);
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);
    EXPECT_EQ(screens.refreshes, 1);
    EXPECT_EQ(fx.cfg->Cycle().info.NumberOfSteps, 5);

    fx.ShowValveTrain();
    const records::ValveTrainConfiguration vtBefore = fx.cfg->ValveTrain();
    fx.cfg->mnuOptionFile_Click(0);
    ASSERT_TRUE(QFile::setPermissions(basMorvanel::ValveTrainConfigurationsFile, QFileDevice::ReadOwner));
    fx.cfg->mnuOptionFile_Click(3);
    QFile::setPermissions(basMorvanel::ValveTrainConfigurationsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(fx.vp().ValveTrainOptionsChanged);
    EXPECT_EQ(fx.cfg->ValveTrain().info.Description, vtBefore.info.Description);
    EXPECT_EQ(fx.cfg->ValveTrain().info.NumberOfSteps, vtBefore.info.NumberOfSteps);
}

TEST(ValveTrainOptionsPage, StepGraphFillsThePageDownToItsFoot)
{
    Pages fx;
    fx.ShowValveTrain();
    QWidget* graph = fx.vp().StepParts().StepGraph();
    for (const QSize size : {QSize(1000, 700), QSize(1000, 900), QSize(800, 640)}) {
        fx.vtHost->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(graph->geometry().bottom() + 1, size.height() - common::TwipsToPixels(100)) << size.height();
        EXPECT_EQ(graph->y(), common::TwipsToPixels(6570)) << "only its height follows the page";
    }
}

TEST(CycleOptionsPage, RightClickOnTheStepListOpensTheMenuOfTheStepGraph)
{
    Pages fx;
    fx.ShowCycle();
    CycleOptionsPage& p = fx.cp();
    fx.cfg->mnuOptionFile_Click(0);  // five steps
    StepListView* list = p.StepParts().List();
    ASSERT_GT(list->model()->rowCount(), 0);
    const QRect row = list->visualRect(list->model()->index(1, 0));
    const QWidget* graph = p.StepParts().StepGraph();
    struct Place {
        const char* name;
        QWidget* widget;
        QPoint at;
    };
    const Place places[] = {
        {"the step graph", p.StepParts().StepGraph(), QPoint(graph->width() / 2, graph->height() / 2)},
        {"a step's speed", list->viewport(), QPoint(row.left() + list->columnWidth(0) + 5, row.center().y())},
        {"a step's number", list->viewport(), QPoint(row.left() + 20, row.center().y())},
        {"below the steps", list->viewport(), QPoint(20, list->viewport()->height() - 5)},
        {"the column headers", list->header(), QPoint(list->columnWidth(0) + 10, list->header()->height() / 2)},
    };
    for (const Place& at : places) {
        SCOPED_TRACE(at.name);
        fx.cfg->mnuOption->hide();
        QTest::mousePress(at.widget, Qt::RightButton, {}, at.at);
        QTest::mouseRelease(at.widget, Qt::RightButton, {}, at.at);
        EXPECT_TRUE(fx.cfg->mnuOption->isVisible());
        fx.cfg->mnuOption->hide();
    }
    // The release as the window system hands it to the headers, which take it for their own.
    QWidget* headers = list->header()->viewport();
    const QPointF at(list->columnWidth(0) + 10, headers->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, headers->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, headers->mapToGlobal(at), Qt::RightButton, {}, {});
    QCoreApplication::sendEvent(headers, &press);
    QCoreApplication::sendEvent(headers, &release);
    EXPECT_TRUE(fx.cfg->mnuOption->isVisible()) << "a release on the column headers";
    fx.cfg->mnuOption->hide();
}

// Open reads the chosen file into a copy before anything is asked: a damaged options file (cut
// short, or lacking a value) is told once, with its name and what is wrong; the page keeps its
// edits, nothing is asked, the options in force stay and the file keeps its bytes. A whole file
// opened is only read.
TEST(OptionsMenu, ADamagedOptionsFileIsToldAndOpensNothing)
{
    for (const bool cycle : {true, false}) {
        SCOPED_TRACE(cycle ? "cycle" : "valve train");
        Pages fx;
        cycle ? fx.ShowCycle() : fx.ShowValveTrain();
        QLineEdit* description = cycle ? fx.cp().txtCycleTestDescription : fx.vp().txtVTDescription;
        bool& changed = cycle ? fx.cp().CycleOptionsChanged : fx.vp().ValveTrainOptionsChanged;
        const QString whole = fx.dir.filePath("whole.MOF");
        fx.scripted.QueueText(whole);
        fx.cfg->mnuOptionFile_Click(4);
        const QByteArray bytes = ReadBytes(whole);
        ASSERT_GT(bytes.size(), 200);
        QByteArray lacking = bytes;
        if (cycle) {
            const qsizetype from = lacking.indexOf("<NumberOfCycles>");
            lacking.remove(from, lacking.indexOf("</NumberOfCycles>") + 17 - from);
        } else {
            const qsizetype from = lacking.indexOf("Revs To Collect=");
            ASSERT_GT(from, 0);
            lacking.remove(from, lacking.indexOf("\r\n", from) + 2 - from);
        }
        const struct {
            const char* what;
            QByteArray bytes;
            const char* said;
        } damaged[] = {
            {"cut short", bytes.left(bytes.size() / 3), cycle ? "The file is damaged: " : "values are missing"},
            {"a value missing", lacking, cycle ? "NumberOfCycles" : "Revs To Collect"},
        };
        description->setText("Edited");
        changed = true;
        const auto inForceCycle = fx.cfg->Cycle();
        const auto inForceVt = fx.cfg->ValveTrain();
        const QString file = fx.dir.filePath("damaged.MOF");
        for (const auto& d : damaged) {
            SCOPED_TRACE(d.what);
            WriteBytes(file, d.bytes);
            fx.scripted.Clear();
            fx.scripted.QueueText(file);
            fx.cfg->mnuOptionFile_Click(1);
            const auto boxes = fx.scripted.MessageBoxes();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].icon, "critical");
            EXPECT_TRUE(boxes[0].text.startsWith("Cannot read the options of " + QDir::toNativeSeparators(file) + "\r\n"))
                << boxes[0].text.toStdString();
            EXPECT_TRUE(boxes[0].text.contains(d.said)) << boxes[0].text.toStdString();
            EXPECT_EQ(description->text(), "Edited");
            EXPECT_TRUE(changed);
            EXPECT_TRUE(fx.cfg->Cycle() == inForceCycle);
            EXPECT_TRUE(fx.cfg->ValveTrain().info == inForceVt.info);
            EXPECT_EQ(ReadBytes(file), d.bytes);
        }
        // The whole file: its question (No), then in force; the file only read.
        fx.scripted.Clear();
        fx.scripted.QueueText(whole);
        fx.scripted.QueueAnswer(dialogs::vbNo);
        fx.cfg->mnuOptionFile_Click(1);
        EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the options?"});
        EXPECT_NE(description->text(), "Edited");
        EXPECT_EQ(ReadBytes(whole), bytes);
    }
}

// Steps at MaxRPM draw their trace below the step graph's top edge, where it can be seen.
TEST(OptionsPages, StepsAtMaxRPMStandInsideTheStepGraph)
{
    Pages fx;
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        fx.ShowNewOptions(valveTrain);
        QLineEdit* by = valveTrain ? fx.vp().StepParts().ChangeAllBox() : fx.cp().StepParts().ChangeAllBox();
        QAbstractButton* multiply = valveTrain ? fx.vp().StepParts().ChangeButtons()[0] : fx.cp().StepParts().ChangeButtons()[0];
        by->setText("100");
        multiply->click();  // every step held to MaxRPM
        Graph* graph = valveTrain ? fx.vp().StepParts().StepGraph() : fx.cp().StepParts().StepGraph();
        const QImage image = graph->grab().toImage();
        ASSERT_GT(image.height(), 40);
        int topRed = -1;
        for (int y = 0; y < image.height() && topRed < 0; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    topRed = y;
                    break;
                }
            }
        ASSERT_GE(topRed, 0) << "no trace drawn";
        EXPECT_GE(topRed, image.height() / 20);
    }
}

namespace {

// A list box chosen as the operator chooses: another item, then its activation.
void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}
int Other(const QComboBox* box) { return box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : 0; }

struct Way {
    const char* name;
    std::function<void(Pages&)> make;
    bool changes = true;  // false: the way gives back what was there (a dialog cancelled)
};

// Each way makes its change on a page just filled from the options in force; leaving then asks, and
// only then.
void EveryWayIsAskedAbout(bool valveTrain, const std::vector<Way>& ways)
{
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Pages fx;
        valveTrain ? fx.ShowValveTrain() : fx.ShowCycle();
        ASSERT_FALSE(valveTrain ? fx.vp().ValveTrainOptionsChanged : fx.cp().CycleOptionsChanged);
        way.make(fx);
        fx.scripted.Clear();
        fx.scripted.QueueAnswer(dialogs::vbCancel);
        EXPECT_EQ(valveTrain ? fx.cfg->CheckChangesValveTrainOptions() : fx.cfg->CheckChangesCycleOptions(), !way.changes)
            << (way.changes ? "left without a question" : "asked about nothing");
        EXPECT_EQ(fx.scripted.MessageTexts().filter(QStringLiteral("Do you want to save")).size(), way.changes ? 1 : 0);
    }
}

}  // namespace

// Every way the cycle options page changes a value is a change that leaving asks about.
TEST(CycleOptionsPage, EveryWayOfChangingIsAskedAboutOnLeaving)
{
    EveryWayIsAskedAbout(false, {
        {"description typed", [](Pages& fx) { fx.cp().txtCycleTestDescription->setText("Another test"); }},
        {"number of steps", [](Pages& fx) { Choose(fx.cp().cmbCycleNumberSteps, Other(fx.cp().cmbCycleNumberSteps)); }},
        {"mode", [](Pages& fx) {
             auto& o = fx.cp().optCycleCycleOption;
             (o[2]->isChecked() ? o[0] : o[2])->click();
         }},
        {"number of cycles", [](Pages& fx) {
             fx.cp().optCycleCycleOption[2]->click();
             fx.cp().CycleOptionsChanged = false;
             Choose(fx.cp().cmbCycleNumberCycles, Other(fx.cp().cmbCycleNumberCycles));
         }},
        {"delay before read", [](Pages& fx) {
             fx.cp().optCycleCycleOption[0]->click();
             fx.cp().CycleOptionsChanged = false;
             Choose(fx.cp().cmbCycleDelayRead, Other(fx.cp().cmbCycleDelayRead));
         }},
        {"number to average", [](Pages& fx) { Choose(fx.cp().cmbCycleNumberAverage, Other(fx.cp().cmbCycleNumberAverage)); }},
        {"stop test every", [](Pages& fx) {
             auto& o = fx.cp().optStopTest;
             (o[1]->isChecked() ? o[0] : o[1])->click();
         }},
        {"a step's RPM", [](Pages& fx) {
             Pages::TypeStep(fx.cp().StepParts().List(), 2, "1234");
         }},
        {"change all", [](Pages& fx) {
             fx.cp().StepParts().ChangeAllBox()->setText("10");
             fx.cp().StepParts().ChangeButtons()[2]->click();
         }},
        {"insert", [](Pages& fx) {
             fx.cp().StepParts().List()->SetCurrentStep(1);
             fx.cp().StepParts().InsertButton()->click();
         }},
        {"delete", [](Pages& fx) {
             fx.cp().StepParts().List()->SetCurrentStep(1);
             fx.cp().StepParts().DeleteButton()->click();
         }},
    });
}

// Every way the valve-train options page changes a value is a change that leaving asks about.
TEST(ValveTrainOptionsPage, EveryWayOfChangingIsAskedAboutOnLeaving)
{
    const auto pick = [](Pages& fx, QFrame* box) {
        fx.scripted.QueueText(QString::number(0x123456));
        QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
    };
    const auto width = [](QLineEdit* box) {
        box->setText(box->text() == "3" ? "4" : "3");
        emit box->editingFinished();
    };
    EveryWayIsAskedAbout(true, {
        {"description typed", [](Pages& fx) { fx.vp().txtVTDescription->setText("Another test"); }},
        {"number of steps", [](Pages& fx) { Choose(fx.vp().cmbVTNumberSteps, Other(fx.vp().cmbVTNumberSteps)); }},
        {"revs to collect", [](Pages& fx) { Choose(fx.vp().cmbVTRevsCollect, 0); }},
        {"dwell", [](Pages& fx) { Choose(fx.vp().cmbVTDwellAtRPM, Other(fx.vp().cmbVTDwellAtRPM)); }},
        {"total travel", [](Pages& fx) { fx.vp().txtVTTotalTravel->setText("0.5"); }},
        {"channel", [](Pages& fx) { Choose(fx.vp().cmbVTChannel, Other(fx.vp().cmbVTChannel)); }},
        {"type", [](Pages& fx) { Choose(fx.vp().cmbVTType, Other(fx.vp().cmbVTType)); }},
        {"voltage", [](Pages& fx) { Choose(fx.vp().cmbVTVoltage, Other(fx.vp().cmbVTVoltage)); }},
        {"invert", [](Pages& fx) { Choose(fx.vp().cmbVTInvertSignal, Other(fx.vp().cmbVTInvertSignal)); }},
        {"data line width", [&](Pages& fx) { width(fx.vp().txtVTDataLineWidth); }},
        {"data colour", [&](Pages& fx) { pick(fx, fx.vp().picVTDataColor); }},
        {"displacement only", [](Pages& fx) { fx.vp().chkVTLaserOnly->click(); }},
        {"baseline colour", [&](Pages& fx) { pick(fx, fx.vp().picVTBaselineColor); }},
        {"baseline width", [&](Pages& fx) { width(fx.vp().txtVTBaselineLineWidth); }},
        {"delta colour", [&](Pages& fx) { pick(fx, fx.vp().picVTDeltaColor); }},
        {"delta width", [&](Pages& fx) { width(fx.vp().txtVTDeltaLineWidth); }},
        {"graph colour", [&](Pages& fx) { pick(fx, fx.vp().picVTGraphColor); }},
        {"grid colour", [&](Pages& fx) { pick(fx, fx.vp().picVTGridColor); }},
        {"a colour dialog cancelled", [](Pages& fx) {
             QTest::mouseDClick(fx.vp().picVTGridColor, Qt::LeftButton, {}, fx.vp().picVTGridColor->rect().center());
         }, false},
        {"a colour given back as it was", [](Pages& fx) {
             fx.scripted.QueueText(QString::number(fx.vp().picVTGraphColor->property("ole").toUInt()));
             QTest::mouseDClick(fx.vp().picVTGraphColor, Qt::LeftButton, {}, fx.vp().picVTGraphColor->rect().center());
         }, false},
        {"smoothing", [](Pages& fx) { fx.vp().txtVTSmooth->setText(fx.vp().txtVTSmooth->text() == "7" ? "8" : "7"); }},
        {"a step's RPM", [](Pages& fx) { Pages::TypeStep(fx.vp().StepParts().List(), 2, "1234"); }},
        {"change all", [](Pages& fx) {
             fx.vp().StepParts().ChangeAllBox()->setText("10");
             fx.vp().StepParts().ChangeButtons()[2]->click();
         }},
        {"insert", [](Pages& fx) {
             fx.vp().StepParts().List()->SetCurrentStep(1);
             fx.vp().StepParts().InsertButton()->click();
         }},
        {"delete", [](Pages& fx) {
             fx.vp().StepParts().List()->SetCurrentStep(1);
             fx.vp().StepParts().DeleteButton()->click();
         }},
    });
}
// Every box of an options write that failed leads with what failed, then the writer's reason.
TEST(OptionsPages, AFailedOptionsWriteLeadsWithWhatFailed)
{
    Pages fx;
    const QString locked = fx.dir.filePath("locked.MOF");
    WriteBytes(locked, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
    const QString bare = fx.dir.filePath("bare.MOF");
    const QString oldFile = fx.dir.filePath("old.MOF");
    WriteBytes(oldFile, "[Cycle Configurations]\r\nCycleInitialRamp=3\r\n[Cycle Options]\r\nNumberOfSteps=1\r\n"
                        "[RPM Step Info Set 1]\r\nStep 1 RPM=1000\r\n");
    const auto readOnly = [](const QString& path, bool on) {
        QFile::setPermissions(path, on ? QFileDevice::ReadOwner : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    struct Way {
        const char* what;
        std::function<void()> run;
        QString headline;
    };
    const Way ways[] = {
        {"cycle Save", [&] { fx.ShowCycle(); fx.cp().CycleOptionsChanged = true; fx.cfg->mnuOptionFile_Click(3); },
         "The cycle options were not saved."},
        {"valve-train Save", [&] { fx.ShowValveTrain(); fx.cfg->mnuOptionFile_Click(3); }, "The valve-train options were not saved."},
        {"cycle Save As",
         [&] {
             fx.ShowCycle();
             fx.scripted.QueueText(locked);
             fx.scripted.QueueAnswer(dialogs::vbYes);
             fx.cfg->mnuOptionFile_Click(4);
         },
         "The cycle options were not saved."},
        {"valve-train Save As",
         [&] {
             fx.ShowValveTrain();
             fx.scripted.QueueText(locked);
             fx.scripted.QueueAnswer(dialogs::vbYes);
             fx.cfg->mnuOptionFile_Click(4);
         },
         "The valve-train options were not saved."},
        {"cycle defaults",
         [&] {
             // A file without values takes the defaults, which cannot be written into it.
             QFile::setPermissions(bare, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             WriteBytes(bare, "<CycleConfigData>\r\n</CycleConfigData>\r\n");
             QFile::setPermissions(bare, QFileDevice::ReadOwner);
             fx.cfg->ReadCycleInfo(bare);
         },
         "The default cycle options were not saved."},
        {"valve-train defaults",
         [&] {
             QFile::setPermissions(bare, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             WriteBytes(bare, "[ValveTrain Configurations]\r\n");
             QFile::setPermissions(bare, QFileDevice::ReadOwner);
             fx.cfg->ReadValveTrainInformation(bare);
         },
         "The default valve-train options were not saved."},
        {"conversion of an old file",
         [&] {
             fx.ShowCycle();
             fx.scripted.QueueText(oldFile);
             fx.scripted.QueueAnswer(dialogs::vbYes);
             fx.cfg->mnuOptionFile_Click(1);
         },
         "The old configuration file was not converted."},
    };
    for (const Way& way : ways) {
        fx.scripted.Clear();
        for (const QString& path : {bare, locked, oldFile, basMorvanel::CycleConfigurationsFile,
                                    basMorvanel::ValveTrainConfigurationsFile})
            readOnly(path, true);
        way.run();
        for (const QString& path : {bare, locked, oldFile, basMorvanel::CycleConfigurationsFile,
                                    basMorvanel::ValveTrainConfigurationsFile})
            readOnly(path, false);
        const QStringList told = fx.scripted.MessageTexts().filter(way.headline);
        ASSERT_EQ(told.size(), 1) << way.what << ": " << fx.scripted.MessageTexts().join(" | ").toStdString();
        EXPECT_TRUE(told.first().startsWith(way.headline + "\r\n")) << way.what << ": " << told.first().toStdString();
        EXPECT_GT(told.first().size(), way.headline.size() + 4) << way.what << ": the reason follows";
    }
}

// Seeded runs of the operator's step edits at random on both pages (the count box, Insert and Delete
// anywhere, Change All, New Options, a typed step, Save and the page shown again): the list's rows,
// the count box and the listing follow the page's steps, never beyond the count list once within it,
// never none, each speed within 0 and the working maximum.
TEST(OptionsPages, RandomStepEditsKeepTheListTheCountBoxAndTheListingTogether)
{
    for (const bool vt : {false, true}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(::testing::Message() << (vt ? "valve train, seed " : "cycle, seed ") << seed);
            Pages fx(Start{nullptr,
                           QByteArray("<CycleConfigData>\r\n  <CycleConfigurations>\r\n    <MaxNumberSteps>8</MaxNumberSteps>\r\n"
                                      "  </CycleConfigurations>\r\n  <CycleOptions>\r\n    <NumberOfSteps>3</NumberOfSteps>\r\n"
                                      "  </CycleOptions>\r\n</CycleConfigData>\r\n"),
                           QByteArray("[ValveTrain Configurations]\r\nMaxNumberSteps=8\r\n[ValveTrain Options]\r\nNumberOfSteps=3\r\n"),
                           false});
            vt ? fx.ShowValveTrain() : fx.ShowCycle();
            StepListPart& parts = vt ? fx.vp().StepParts() : fx.cp().StepParts();
            QComboBox* box = vt ? fx.vp().cmbVTNumberSteps : fx.cp().cmbCycleNumberSteps;
            std::mt19937 rng(seed);
            const auto anyStep = [&rng](int n) { return 1 + static_cast<int>(rng() % static_cast<unsigned>(n)); };
            for (int i = 0; i < 60; ++i) {
                const int op = static_cast<int>(rng() % 7);
                const int n = parts.Model().Count();
                fx.scripted.Clear();
                switch (op) {
                case 0: box->setCurrentIndex(static_cast<int>(rng() % static_cast<unsigned>(box->count()))); break;
                case 1: parts.List()->SetCurrentStep(anyStep(n)); parts.InsertButton()->click(); break;
                case 2: parts.List()->SetCurrentStep(anyStep(n)); parts.DeleteButton()->click(); break;
                case 3:
                    parts.ChangeAllBox()->setText(QString::number(static_cast<int>(rng() % 5000) - 100));
                    parts.ChangeButtons()[rng() % 4]->click();
                    break;
                case 4: fx.cfg->mnuOptionFile_Click(0); break;
                case 5: Pages::TypeStep(parts.List(), anyStep(n), QString::number(static_cast<int>(rng() % 12000) - 500)); break;
                default:
                    fx.cfg->mnuOptionFile_Click(3);
                    vt ? fx.ShowValveTrain() : fx.ShowCycle();
                    break;
                }
                SCOPED_TRACE(::testing::Message() << "edit " << i << " (" << op << ")");
                const int count = parts.Model().Count();
                ASSERT_EQ(parts.List()->model()->rowCount(), count);
                ASSERT_TRUE(count >= 1 && count <= box->count());
                ASSERT_EQ(box->currentText(), QString::number(count));
                ASSERT_EQ(vt ? fx.vp().Listing().numberOfSteps : fx.cp().Listing().numberOfSteps, QString::number(count));
                for (int k = 1; k <= count; ++k)
                    ASSERT_TRUE(parts.Model().Rpm()[k] >= 0 && parts.Model().Rpm()[k] <= basMorvanel::MaxRPM) << "step " << k;
            }
        }
    }
}

// A step's editor holds the main window's edit lock exactly while it is open, however it goes: the
// step deleted or a step inserted under it, a smaller count, New Options, Change All.
TEST(OptionsPages, TheEditLockIsHeldExactlyWhileAStepIsEdited)
{
    struct Way {
        const char* what;
        std::function<void(Pages&, StepListPart&, QComboBox*)> act;
    };
    const Way ways[] = {
        {"delete", [](Pages&, StepListPart& parts, QComboBox*) { parts.DeleteButton()->click(); }},
        {"insert", [](Pages&, StepListPart& parts, QComboBox*) { parts.InsertButton()->click(); }},
        {"count 1", [](Pages&, StepListPart&, QComboBox* box) { box->setCurrentIndex(0); }},
        {"new options", [](Pages& fx, StepListPart&, QComboBox*) { fx.cfg->mnuOptionFile_Click(0); }},
        {"change all",
         [](Pages&, StepListPart& parts, QComboBox*) {
             parts.ChangeAllBox()->setText("2");
             parts.ChangeButtons()[0]->click();
         }},
    };
    for (const bool vt : {false, true})
        for (const Way& w : ways) {
            SCOPED_TRACE(::testing::Message() << (vt ? "valve train, " : "cycle, ") << w.what);
            testruns::testing::FakeShell shell;
            Start start;
            start.shell = &shell;
            Pages fx(start);
            fx.ShowNewOptions(vt);
            StepListPart& parts = vt ? fx.vp().StepParts() : fx.cp().StepParts();
            parts.List()->SetCurrentStep(5);
            QTest::keyClick(parts.List(), Qt::Key_Return);
            ASSERT_NE(parts.List()->OpenEditor(), nullptr);
            EXPECT_TRUE(shell.editLock);
            w.act(fx, parts, vt ? fx.vp().cmbVTNumberSteps : fx.cp().cmbCycleNumberSteps);
            EXPECT_EQ(shell.editLock, parts.List()->OpenEditor() != nullptr);
            if (!parts.List()->OpenEditor()) {
                // The next edit holds the lock, whatever is left of the one before.
                parts.List()->SetCurrentStep(1);
                QTest::keyClick(parts.List(), Qt::Key_Return);
                ASSERT_NE(parts.List()->OpenEditor(), nullptr);
                QApplication::processEvents();
                EXPECT_TRUE(shell.editLock);
                ASSERT_NE(parts.List()->OpenEditor(), nullptr);
            }
            parts.List()->OpenEditor()->setText("1500");
            Pages::LeaveEditor(parts.List());
            EXPECT_FALSE(shell.editLock);
            EXPECT_EQ(parts.Model().Rpm()[static_cast<size_t>(parts.List()->CurrentStep())], 1500);
        }
}
