#include "testruns/testrunsubsystem.h"

#include <QPointer>

#include "common/olecolor.h"
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/toolplacement.h"
#include "platform/display/strip.h"
#include "records/valvetraininfo.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/toolwindow.h"
#include "testruns/valvetraintoolbox.h"
#include "testruns/vttrace.h"

#include <QWidget>

namespace testruns {

using namespace basMorvanel;

namespace {
const QString kCyclePage = QStringLiteral("Cycle");
const QString kValveTrainPage = QStringLiteral("Valve Train");
}  // namespace

TestRunSubsystem::TestRunSubsystem(core::Shell& shell, drive::DriveLink& drive, RunPorts neighbours,
                                   RunConfigs configs, ports::TestRuns* configSide, QObject* parent)
    : QObject(parent),
      shell_(shell),
      drive_(drive),
      driveOperation_(neighbours.driveOperation ? *neighbours.driveOperation : noDriveOperation_),
      screens_(neighbours.screens ? *neighbours.screens : noScreens_),
      checks_(neighbours.checks ? *neighbours.checks : noChecks_),
      database_(neighbours.database ? *neighbours.database : noDatabase_),
      live_(neighbours.live ? *neighbours.live : noLive_),
      configs_(configs),
      configSide_(configSide) {
    if (!configs_.cycle) configs_.cycle = &ownCycle_;
    if (!configs_.valveTrain) configs_.valveTrain = &ownValveTrain_;
    shell_.SetTimerHandler(core::ShellTimer::ChangeRPM, [this] { StepTimerTick(); });
    shell_.SetTimerHandler(core::ShellTimer::PausedTest, [this] { PausedTestTick(); });
    drive_.OnStopRead([self = QPointer<TestRunSubsystem>(this)](bool answered) {
        if (self) self->stop_.ReadReplied(answered);
    });
    // Whether a stop holds the line is the stop sequence's answer, whoever asks the link.
    drive_.AskStopHoldsLine([self = QPointer<TestRunSubsystem>(this)] { return self && self->stop_.HoldsLine(); });
    trace_ = std::make_unique<VTTrace>(shell_.PageHost(kValveTrainPage));
    // Judges no more than the caption: it waits on nothing and opens no box.
    silenceWatch_ = new QTimer(this);
    silenceWatch_->setInterval(kSilenceWatchMs);
    connect(silenceWatch_, &QTimer::timeout, this, [this] { JudgeDriveSilence(); });
    MakeRunWatch();
    driveOperation_.OnMotorBeat([this] { MotorBeat(); }, [this] { return MotorReadAtRest(); });
    driveOperation_.OnMotorReading([this](const drive::MotorReading& m) { ShowMotorAsTold(m); });
    // No output's timing or toggle switches the pump off while a stop of the motor is not confirmed,
    // a test's or none's.
    basAnalogDriver::HoldOilPumpWhile([this] { return stop_.MotorMayTurn(); });
    connect(&run_, &core::RunKeeper::Changed, this, &TestRunSubsystem::OnRunChanged);
}

// The window may be gone already: the tool windows it owned went with it.
TestRunSubsystem::~TestRunSubsystem() {
    driveOperation_.OnMotorBeat({});
    driveOperation_.OnMotorReading({});
    basAnalogDriver::HoldOilPumpWhile({});
    UnloadToolWindows();
}

// The program unloads (the pump's run-on ended early for it): the test goes with the window, as when
// the window is left while the drive stops, and nothing more runs against the page.
bool WindowGoes() { return FormUnloading; }

void TestRunSubsystem::StopPass() { stop_.Pass(); }
void TestRunSubsystem::StopForLeaving() { stop_.ForLeaving(); }
bool TestRunSubsystem::LastStop(bool commanded) { return stop_.Last(commanded); }
QString TestRunSubsystem::LeaveQuestion() const { return stop_.LeaveQuestion(); }
void TestRunSubsystem::ShowNoSpeedCommanded() { screens_.ShowDriveReading(15, 0); }
void TestRunSubsystem::StopElapsedTime() { st_.ElapsedTimeRunning = false; }

bool TestRunSubsystem::CyclePageShown() const { return shell_.CurrentPage() == kCyclePage; }
bool TestRunSubsystem::ValveTrainPageShown() const { return shell_.CurrentPage() == kValveTrainPage; }

// ---- Configuration members: the configuration side's, when there is one ----

bool TestRunSubsystem::ReadCycleInfo(const QString& path) { return configSide_ && configSide_->ReadCycleInfo(path); }

bool TestRunSubsystem::ReadValveTrainInformation(const QString& path) {
    if (configSide_) return configSide_->ReadValveTrainInformation(path);
    std::vector<int16_t> defaults;
    return records::ReadValveTrainInformation(path, ValveTrain(), defaults, WorkingMaxRPM()) == records::ConfigRead::Read;
}

int TestRunSubsystem::CycleType() const { return configs_.cycle->info.CycleType; }
int TestRunSubsystem::NumberToAverage() const { return configs_.cycle->info.NumberToAverage; }
float TestRunSubsystem::TotalTravel() const { return configs_.valveTrain->info.TotalTravel; }

void TestRunSubsystem::SetupCycleConfigurations(bool clearList) {
    if (configSide_) configSide_->SetupCycleConfigurations(clearList);
}
void TestRunSubsystem::SetupValveTrainConfigurations(bool clearList) {
    if (configSide_) configSide_->SetupValveTrainConfigurations(clearList);
}
bool TestRunSubsystem::CheckChangesCycleOptions() {
    return !configSide_ || configSide_->CheckChangesCycleOptions();
}
bool TestRunSubsystem::CheckChangesValveTrainOptions() {
    return !configSide_ || configSide_->CheckChangesValveTrainOptions();
}
QWidget* TestRunSubsystem::DynamicDuration() { return configSide_ ? configSide_->DynamicDuration() : nullptr; }
QWidget* TestRunSubsystem::DebugWindow() {
    if (rawData_) return rawData_;
    return configSide_ ? configSide_->DebugWindow() : nullptr;
}

// ---- Tool windows ----

QWidget* TestRunSubsystem::CycleToolbox() { return cycleToolbox_; }
QWidget* TestRunSubsystem::ValveTrainToolbox() { return vtToolbox_; }
QWidget* TestRunSubsystem::PauseTest() { return pause_; }

bool TestRunSubsystem::IsToolBoxStop(const QWidget* w) const {
    return w && ((cycleToolbox_ && cycleToolbox_->StopWouldAct(w)) || (vtToolbox_ && vtToolbox_->StopWouldAct(w)));
}

void TestRunSubsystem::LoadCycleToolbox() {
    if (!cycleToolbox_) cycleToolbox_ = new frmCycleToolbox(*this, shell_.Window());
    // Nothing remembered: beside the screen's items.
    core::PlaceToolWindow(cycleToolbox_, shell_.Window(), CycleToolBoxLeft, CycleToolBoxTop,
                          core::PageRoom(shell_.PageHost(QStringLiteral("Cycle"))));
    cycleToolbox_->show();
    SetTopMost(cycleToolbox_, true);
}

void TestRunSubsystem::LoadValveTrainToolbox() {
    if (!vtToolbox_) {
        vtToolbox_ = new frmValveTrainToolbox(*this, shell_.Window());
        // A main window made larger or moved takes the box along; where it cannot follow, it is
        // placed anew by the opening rule.
        FollowMainWindow(vtToolbox_, shell_.Window(), [this] { PlaceValveTrainToolbox(0, 0); });
    }
    PlaceValveTrainToolbox(ValveTrainToolBoxLeft, ValveTrainToolBoxTop);
    vtToolbox_->show();
    SetTopMost(vtToolbox_, true);
}

void TestRunSubsystem::PlaceValveTrainToolbox(double leftTwips, double topTwips) {
    core::PlaceToolWindow(vtToolbox_, shell_.Window(), leftTwips, topTwips, ValveTrainRoom());
}

core::ToolWindowRoom TestRunSubsystem::ValveTrainRoom() const {
    // The live chart fills the page, so beside the main window where the screen has room; else over a
    // corner of the chart's plot, clear of its scale labels.
    display::Strip* chart = trace_->Chart();
    core::ToolWindowRoom room = core::PageRoom(shell_.PageHost(QStringLiteral("Valve Train")), chart, {chart});
    room.besideMainWindow = true;
    return room;
}

bool TestRunSubsystem::ShowsPaused() const { return Run().ShowsPaused(); }

void TestRunSubsystem::ShowPauseWords() {
    const bool paused = ShowsPaused();
    shell_.SetCaptionPart(core::CaptionPart::Paused, paused ? kPausedCaption : QString());
    for (StepToolBox* box : {static_cast<StepToolBox*>(cycleToolbox_.data()), static_cast<StepToolBox*>(vtToolbox_.data())})
        if (box) box->ShowPaused();
}

void TestRunSubsystem::ShowPaused() {
    ShowPauseWords();
    UpdateToolBoxControls();
}

bool TestRunSubsystem::StepMayBeAsked() const {
    return TestRunning() && !StopAsked() && !stepInProgress_ && !stepHeld_ && !Run().StepsHeld() &&
           !shell_.TimerActive(core::ShellTimer::ChangeRPM) && !stepRun_.Queued();
}

void TestRunSubsystem::UpdateToolBoxControls() {
    if (cycleToolbox_) cycleToolbox_->UpdateControls();
    if (vtToolbox_) vtToolbox_->UpdateControls();
}

void TestRunSubsystem::UnloadToolWindows() {
    delete cycleToolbox_;
    delete vtToolbox_;
    delete pause_;
    delete rawData_;
}

void TestRunSubsystem::ShowRawData() {
    // The options in force, one column per configured step headed by its RPM as the test stores it.
    const auto data = [this] {
        ports::RunningValveTrainData d;
        const records::ValveTrainConfiguration& c = ValveTrain();
        d.info = c.info;
        for (int col = 0; col < c.info.NumberOfSteps; ++col) d.columnRpm.push_back(StoredStepRPM(c.stepRPM, col + 1));
        d.raw = [this](int column, int degree) { return st_.ValveTrainData.At(column, degree); };
        return d;
    };
    rawData_ = database_.ShowRunningValveTrainData(data, ShowValveTrainExtraInfo, ValveTrainRoom());
}

// ---- Valve-train traces ----

void TestRunSubsystem::LoadValveTrainProperties() { trace_->LoadValveTrainProperties(ValveTrain().info); }

void TestRunSubsystem::UpdateVTStripChartsLabels(bool delta, bool database, float yMax, float /*xMax*/) {
    // The database page's labels are the database page's own.
    if (!database) trace_->UpdateLiftLabels(delta, yMax);
}

void TestRunSubsystem::DrawValveTrainTrace(bool baselineTrace) {
    const auto& p = st_.Processor;
    trace_->DrawValveTrainTrace(baselineTrace, ValveTrain().info, p.BaselineDisplayTrace(), p.AveragedTrace(),
                                p.BaselineSpan(), NumberDegreesAverageLowest, TravelScaleThreshold);
}

void TestRunSubsystem::DrawValveTrainTraceVelocity(bool baselineTrace) {
    trace_->DrawValveTrainTraceVelocity(baselineTrace, ValveTrain().info, st_.ValveTrainVelocityData,
                                        st_.ValveTrainStepIndex);
}

}  // namespace testruns
