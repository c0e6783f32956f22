/*
 * Moves a valve-train test from step to step from a small tool window and keeps its buttons and
 * RPM read-outs in line with the current step. The step index lives in the shared run state, not
 * in the window; it counts from 1, and step 1 is the baseline. A move first asks steps_ whether it
 * may go ahead, then changes the index, rewrites the read-outs and button texts, and starts the
 * shell's ChangeRPM timer. Collecting, raw data and trace drawing are handed to the run subsystem.
 */
#include "testruns/valvetraintoolbox.h"

#include "core/basmorvanel.h"
#include "core/guardeddrivelink.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/display/numled.h"
#include "testruns/testrunsubsystem.h"
#include "testruns/toolwindow.h"

#include <QPointer>
#include <QToolButton>

namespace testruns {

using namespace basMorvanel;

namespace {
const QString kShowVelocity = QStringLiteral("Show Velocity Trace");
const QString kShowDisplacement = QStringLiteral("Show Displacement Trace");

// The box is as high as the rows of buttons it shows.
int BoxHeight() {
    const bool laser = EnableLaserVelocityFeatures;
    const bool extra = ShowValveTrainExtraInfo;
    // With neither option, 2265 ends just below the Collect Data row, which reaches 1500 + 735 =
    // 2235. One option makes room for one more row, both for two.
    return laser && extra ? 4140 : (laser || extra ? 3400 : 2265);
}
}  // namespace

// The lambdas read runs at each call, so a configuration loaded later is seen without rebuilding
// the window; runs must outlive them. The first one spells out its return type because it would
// otherwise return a copy of the vector.
frmValveTrainToolbox::frmValveTrainToolbox(TestRunSubsystem& runs, QWidget* parent)
    : StepToolBox(runs,
                  {QStringLiteral("frmValveTrainToolbox"), QStringLiteral("ValveTrain Tool Box"), BoxHeight(),
                   &ValveTrainToolBoxLeft, &ValveTrainToolBoxTop},
                  ToolBoxSteps([&runs]() -> const std::vector<int16_t>& { return runs.ValveTrain().stepRPM; },
                               [&runs] { return static_cast<int>(runs.ValveTrain().info.NumberOfSteps); },
                               [&runs] { return runs.StepMayBeAsked(); }),
                  parent) {
    const bool laser = EnableLaserVelocityFeatures;
    const bool extra = ShowValveTrainExtraInfo;
    RPM = MakeReadout(this, QStringLiteral("RPM"), QStringLiteral("Current RPM"), 30, 765);
    Baseline = MakeReadout(this, QStringLiteral("Base"), QStringLiteral("Baseline RPM"), 1080, 765);
    btnCollectData = MakeToolButton(this, QStringLiteral("Collect Data"), QStringLiteral("Collect Data Again"), 30, 1500, 1035, 735);
    btnStop = MakeToolButton(this, QStringLiteral("Stop"), QStringLiteral("Stop Current Test"), 1080, 1500, 1035, 735);
    btnPrintRawData = MakeToolButton(this, QStringLiteral("Show/Update Raw Data"), QString(), 30, 2265, 2080, 735);
    btnShowVelocity = MakeToolButton(this, kShowVelocity, QString(), 30, 3015, 2080, 735);
    // With only the velocity option on, the velocity button takes the upper row at 2265. The
    // raw-data button goes to 5000, below the 3400 of the box, which puts it out of view without
    // hiding it.
    if (laser && !extra) {
        PlaceTwips(btnShowVelocity, 30, 2265, 2080, 735);
        PlaceTwips(btnPrintRawData, 30, 5000, 2080, 735);
    }
    connect(btnCollectData, &QToolButton::clicked, this, [this] { CollectData(); });
    connect(btnShowVelocity, &QToolButton::clicked, this, [this] { ShowVelocity(); });
    connect(btnPrintRawData, &QToolButton::clicked, this, [this] { runs_.ShowRawData(); });
    // The load state.
    RPM->setValue(0);
    // This writes to the shared run state, so merely building the window puts the test back on
    // step 1.
    runs_.State().ValveTrainStepIndex = 1;
    Baseline->setValue(steps_.Rpm(1));
    btnNext->setText(steps_.Text(1));
    btnPrev->setText(QStringLiteral("0"));
    Built({btnPrev, btnNext, btnCollectData, btnStop, RPM, Baseline}, btnCollectData);
}

void frmValveTrainToolbox::InitializeToolBox() {
    // Unlike the constructor, this takes the step index as it finds it and fills the window from
    // it.
    const int i = runs_.State().ValveTrainStepIndex;
    const auto& info = runs_.ValveTrain().info;
    RPM->setValue(steps_.Rpm(i));
    Baseline->setValue(steps_.Rpm(1));
    if (info.ConfigType != records::NormalTest) {
        btnNext->setText(steps_.Text(steps_.Count()));
        btnPrev->setText(QStringLiteral("0"));
    } else {
        btnNext->setText(steps_.NextText(i));
        btnPrev->setText(steps_.Text(i));
    }
    // These two buttons follow the settings, not the step. ResetToolBox turns them off, and this
    // turns them on again.
    btnPrintRawData->setEnabled(ShowValveTrainExtraInfo);
    btnShowVelocity->setEnabled(EnableLaserVelocityFeatures);
    steps_.Opened();
    UpdateControls();
}

void frmValveTrainToolbox::NextRPM() {
    auto& st = runs_.State();
    // One step at a time, and none while paused.
    if (!steps_.Free() || st.ValveTrainStepIndex + 1 > steps_.Count()) return;
    ++st.ValveTrainStepIndex;
    // Outside a normal test the read-out goes straight to the last step's RPM, though the index
    // still rises by one.
    if (runs_.ValveTrain().info.ConfigType != records::NormalTest) {
        RPM->setValue(steps_.Rpm(steps_.Count()));
        btnNext->setText(steps_.Text(steps_.Count()));
    } else {
        RPM->setValue(steps_.Rpm(st.ValveTrainStepIndex));
        btnNext->setText(steps_.NextText(st.ValveTrainStepIndex));
        btnPrev->setText(steps_.Text(st.ValveTrainStepIndex - 1));
        EnableButton = true;
    }
    // Started after the index has changed, so that whatever runs on the timer finds the new step.
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
    UpdateControls();
}

void frmValveTrainToolbox::PrevRPM() {
    auto& st = runs_.State();
    if (!steps_.Free()) return;
    // From index 3, 2 > 1 holds: the index becomes 2 and the Previous button offers step 1. From
    // index 2 the test fails, so the move lands on the baseline, which has to be started as well.
    // Index 1 takes the same branch and stays at 1.
    if (st.ValveTrainStepIndex - 1 > 1) {
        --st.ValveTrainStepIndex;
        RPM->setValue(steps_.Rpm(st.ValveTrainStepIndex));
        btnNext->setText(steps_.NextText(st.ValveTrainStepIndex));
        btnPrev->setText(steps_.Text(st.ValveTrainStepIndex - 1));
        EnableButton = true;
    } else {
        st.ValveTrainStepIndex = 1;
        RPM->setValue(steps_.Rpm(1));
        btnNext->setText(steps_.NextText(1));
        btnPrev->setText(QStringLiteral("0"));
        EnableButton = false;
        st.Processor.StartBaseline();
    }
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
    UpdateControls();
}

void frmValveTrainToolbox::CollectData() {
    // No collection while a step is under way, asked, held or paused.
    if (!steps_.Free()) return;
    // The collection lets events run: a stop may end the test, a page switch unload the box.
    const QPointer<frmValveTrainToolbox> self(this);
    runs_.CollectDataAgain();
    if (self) UpdateControls();
}

void frmValveTrainToolbox::ResetToolBox() {
    RPM->setValue(0);
    Baseline->setValue(0);
    runs_.State().ValveTrainStepIndex = 1;
    btnNext->setText(steps_.Text(1));
    btnPrev->setText(QStringLiteral("0"));
    steps_.Reset();
    UpdateControls();
    // Done after UpdateControls so that its result cannot leave them enabled.
    for (QToolButton* b : {btnPrintRawData, btnShowVelocity}) b->setEnabled(false);
}

bool frmValveTrainToolbox::StopMayAct() const {
    // A running test is needed in either case; ValveTrainOnlyNoDrive only lifts the need for a
    // connected drive.
    return (runs_.Drive().DriveConnected() || ValveTrainOnlyNoDrive) && TestRunning();
}

void frmValveTrainToolbox::ShowVelocity() {
    const bool baseline = runs_.State().ValveTrainStepIndex == 1;
    // Flipped first, because the button text and the choice of drawing below both go by the new
    // state.
    velocityShown_ = !velocityShown_;
    btnShowVelocity->setText(velocityShown_ ? kShowDisplacement : kShowVelocity);
    if (velocityShown_) runs_.DrawValveTrainTraceVelocity(baseline);
    else runs_.DrawValveTrainTrace(baseline);
}

}  // namespace testruns
