/*
 * Joins the screen items, file commands, live display, charts and designer behind the port that
 * the main window calls. The parts share one ScreenState and one ScreenItems, which are built
 * first and handed to the others by reference. Entry points mostly refresh the environment where
 * the work depends on it and pass the call on. Live readings come in through Host, and the alarm
 * and output requests found by the display go back through it to the signal scan. CheckSignals
 * hands the scan a plain copy of the items and lets its answer start or stop the flash timer.
 */
#include "screens/testscreen.h"

#include "screens/itemsetup.h"
#include "screens/toolbox.h"

#include "common/clock.h"
#include "common/olecolor.h"
#include "controls/tessaro/containerdragsize.h"
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/cerrhandler.h"
#include "core/ports/cycletest.h"
#include "core/ports/drivelink.h"
#include "core/ports/printing.h"
#include "core/defaults.h"
#include "core/frmsplashmessage.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "core/toolplacement.h"

#include <QLabel>
#include <QtDebug>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

// The live display's view of the program: the board module, the settings, the signal scan, the drive
// and the cycle test.
class TestScreen::Host : public LiveHost {
public:
    Host(SignalScan& scan, const drive::DriveLink& drive, const ports::CycleTest& cycleTest)
        : scan_(scan), drive_(drive), cycleTest_(cycleTest) {}
    bool AnalogDriversReady() override { return basMorvanel::AnalogDriversReady; }
    float AnalogValue(int channel) override {
        const auto& v = basAnalogDriver::AnalogValues;
        // A channel outside the board's values reads 0 instead of indexing past the array.
        return channel >= 0 && channel < static_cast<int>(v.size()) ? v[static_cast<size_t>(channel)] : 0.0f;
    }
    bool DigitalInput(int n) override { return n >= 0 && n <= 3 && basAnalogDriver::DigitalInput[static_cast<size_t>(n)]; }
    bool DigitalOutputOff(int n) override {
        // Whatever differs from kOutputOn counts as off, but a number outside 0 to 3 answers
        // false, as an output that is on does.
        return n >= 0 && n <= 3 && basAnalogDriver::DigitalOutputState[static_cast<size_t>(n)] != basAnalogDriver::kOutputOn;
    }
    float DriveSignal(int signal) override { return basMorvanel::DriveSignalValue(signal); }
    int64_t DriveSignalTick(int signal) override { return basMorvanel::DriveSignalTick(signal); }
    // Until UseMotor has set a function, a default reading goes back; calling an empty
    // std::function would throw.
    drive::MotorReading Motor() override { return motor ? motor() : drive::MotorReading{}; }
    std::function<drive::MotorReading()> motor;
    bool DriveCommanded() override { return basMorvanel::DriveCommanded(); }
    bool EnableOutputsWithDriveNotRunning() override { return basMorvanel::EnableOutputsWithDriveNotRunning; }
    bool EnableOutput1() override { return basMorvanel::EnableOutput1; }
    int CurrentCycle() override { return cycleTest_.CurrentCycle(); }
    int CurrentStep() override { return cycleTest_.CurrentStep(); }
    int CycleType() override { return cycleTest_.CycleType(); }
    bool StopHoldsLine() override { return drive_.StopHoldsLine(); }
    bool DriveConnected() override { return drive_.DriveConnected(); }
    QString DriveRPM() override { return drive_.ReferenceRPM(); }
    int64_t TestStartTick() override { return cycleTest_.TestStartTick(); }
    int64_t TickCount() override { return common::TickCount(); }
    bool ElapsedTimeRunning() override { return cycleTest_.ElapsedTimeRunning(); }
    void SetSecondsElapsed(int32_t) override {}  // the seconds stay with the display
    void UpdateOutputStates(const PassFlags& f) override {
        // The scan's call takes no arguments, so the requests must already stand in its fields
        // when it runs.
        CopyFlags(f);
        scan_.UpdateOutputStates();
    }
    void SetDigitalOutput(int n, bool off) override {
        // The flag says off, not on: SetDigitalOutput(2, true) sends kOutputOff to output 2.
        basAnalogDriver::SetDigitalOutput(static_cast<int16_t>(n), off ? basAnalogDriver::kOutputOff : basAnalogDriver::kOutputOn);
    }
    // Overwrites the scan's five requests as a set, so one the display has dropped is dropped in
    // the scan too. UpdateCycleScreen and UpdateAlarmBands also call it directly, without the
    // output update.
    void CopyFlags(const PassFlags& f) {
        scan_.AlarmStopRequest = f.AlarmStopRequest;
        scan_.AlarmStopReadingTick = f.AlarmStopReadingTick;
        scan_.Output1Request = f.Output1Request;
        scan_.Output2Request = f.Output2Request;
        scan_.Output3Request = f.Output3Request;
    }

private:
    SignalScan& scan_;
    const drive::DriveLink& drive_;
    const ports::CycleTest& cycleTest_;
};

// The progress window of the screen-file reader and writer.
class TestScreen::Progress : public ScreenFileProgress {
public:
    void Show(const QString& message, int max, bool centred) override {
        // A window still open from an earlier Show is replaced here, so there is one at a time.
        window_ = std::make_unique<frmSplashMessage>();
        window_->setMessage(message);
        window_->setProgressMax(max);
        window_->setProgressMin(0);
        window_->setProgressVisible(true);
        window_->CenterSplashForm = centred;
        // A fixed place given in twips (1440 to the inch): at 96 dots per inch, 15 twips to a
        // pixel, it is 100 by 35 pixels.
        if (!centred) window_->move(common::TwipsToPixels(1500), common::TwipsToPixels(525));
        window_->ShowSplashMessage();
    }
    void Step(int done) override {
        // A step before Show or after Close has no window and does nothing.
        if (window_) window_->setProgressDone(done);
    }
    void Close() override {
        if (window_) window_->UnloadSplashMessage();
        window_.reset();
    }
    void Trace(const QString& point) override { basMorvanel::DebugMessage(point, 1); }

private:
    std::unique_ptr<frmSplashMessage> window_;
};

TestScreen::TestScreen(core::Shell& shell, QWidget* designSurface, QWidget* cycleSurface, SignalScan& scan,
                       const drive::DriveLink& drive, const ports::CycleTest& cycleTest, ports::Printing& printing,
                       QObject* parent)
    : QObject(parent), shell_(shell), scan_(scan), drive_(drive), cycleTest_(cycleTest), printing_(printing) {
    // The order follows the references: items_ needs state_, live_ needs host_, and designer_
    // needs commands_ and adder_. The header declares the members in the same order, so on
    // destruction designer_ goes before the commands and items it refers to. Keep both orders
    // together when adding a part.
    items_ = std::make_unique<ScreenItems>(state_, designSurface, cycleSurface);
    commands_ = std::make_unique<ScreenCommands>(state_, *items_);
    host_ = std::make_unique<Host>(scan_, drive_, cycleTest_);
    live_ = std::make_unique<LiveDisplay>(state_, *items_, *host_);
    charts_ = std::make_unique<ScreenCharts>(state_, *items_);
    progress_ = std::make_unique<Progress>();
    // The commands get a bare pointer; progress_ stays the owner.
    commands_->SetProgress(progress_.get());
    // Problems of a screen file or of its items: one line on the program's error output, and a trace.
    const auto log = [](const QString& text) {
        // Without noquote, QDebug would put the text in quotation marks and escape it.
        qWarning().noquote() << text;
        basMorvanel::DebugMessage(text, 1);
    };
    items_->SetLog(log);
    commands_->SetLog(log);
    // A message while the program starts shows once the splash is gone.
    commands_->SetBeforeMessage([this] { shell_.UnloadSplash(); });
    // Only the handler is set here; CheckSignals decides when the timer runs.
    shell_.SetTimerHandler(core::ShellTimer::Flash, [this] { live_->FlashTick(); });
    adder_ = std::make_unique<ItemAdder>(state_, *items_, paste_);
    designer_ = std::make_unique<Designer>(state_, *items_, *commands_, *adder_, paste_);
    // The two pages are tested differently: the design page by its surface being visible, the
    // cycle page by the shell's current page name.
    designer_->SetPageTests([this] { return items_->DesignSurface() && items_->DesignSurface()->isVisible(); },
                            [this] { return shell_.CurrentPage() == QLatin1String("Cycle"); });
    designer_->SetFormKeyHandler([this](int keyCode, int shift) { shell_.FormKeyHandler(keyCode, shift); });
    // The tool box exists only between SetupConfiguration and its closing, so the callback looks
    // at toolBox_ on each call instead of capturing it.
    designer_->SetReadOut([this](const ContainerDragSize& box) {
        if (toolBox_) toolBox_->UpdateControlInfo(box);
    });
    designer_->SetToolBoxShown([this](bool shown) { ShowToolBox(shown); });
    // The distance from the window's left edge to the design surface, found by mapping the
    // surface's origin into its window. At 96 dots per inch, a surface 200 pixels in gives 3000
    // twips.
    designer_->SetMenuOffset([this] {
        QWidget* surface = items_->DesignSurface();
        return surface ? static_cast<int>(common::PixelsToTwips(surface->mapTo(surface->window(), QPoint()).x())) : 0;
    });
    designer_->SetScaleStepper([this](int index, int child) {
        charts_->ChangeStripChartLabels(index, child, shell_.CurrentPage() == QLatin1String("Cycle"));
    });
    connect(designer_.get(), &Designer::fileCommand, this, &TestScreen::FileCommand);
    connect(designer_.get(), &Designer::toolBoxAsked, this, [this] {
        // A hidden tool box is left alone, as the keys would go to a window the user cannot see.
        if (toolBox_ && toolBox_->isVisible()) toolBox_->FocusPictures();
    });
    commands_->SetToolBoxShown([this](bool shown) { ShowToolBox(shown); });
    // Needs items_, which owns the environment; done here so that it is filled before the first
    // call from outside.
    RefreshEnv();
}

// Defined here because unique_ptr needs the complete Host and Progress to delete them, and the
// header only declares those two.
TestScreen::~TestScreen() = default;

void TestScreen::RefreshEnv() {
    ScreenEnv& env = items_->Env();
    env.appPath = basMorvanel::AppPath;
    // Colours count from 1, so a palette of 17 entries offers 16: a NumberColors of 20 is cut to
    // 16. An empty palette gives -1 and the loop below does not run.
    env.numberColors = std::min<int>(basMorvanel::NumberColors, static_cast<int>(basMorvanel::ColorPalette.size()) - 1);
    for (int i = 1; i <= env.numberColors; ++i)
        env.colorPalette[static_cast<size_t>(i)] = basMorvanel::ColorPalette[static_cast<size_t>(i)];
    env.maxRPM = basMorvanel::WorkingMaxRPM();
    // Without options, the step and cycle figures of the last refresh stay in place.
    if (const std::optional<ports::CycleOptions> options = cycleTest_.Options()) {
        env.numberOfSteps = options->numberOfSteps;
        env.numberOfCycles = options->numberOfCycles;
        env.cycleStepRPM = options->stepRPM;
    }
}

void TestScreen::ReadControlsINI(const QString& path) {
    RefreshEnv();
    commands_->ReadControlsINI(path);
}

void TestScreen::SetupDesignScreen() {
    RefreshEnv();
    items_->SetupDesignScreen();
}

void TestScreen::SetupConfiguration() {
    RefreshEnv();
    // An open tool box is used again. Closing deletes it through WA_DeleteOnClose, the QPointer
    // then turns null, and the next call builds a new one.
    if (!toolBox_) {
        toolBox_ = new frmToolBox(items_->Env(), shell_.Window());
        toolBox_->setAttribute(Qt::WA_DeleteOnClose);
        // The position is kept in the program's globals because the window itself is deleted;
        // PlaceToolWindow below reads it at the next opening.
        connect(toolBox_, &frmToolBox::unloaded, this, [](float left, float top) {
            basMorvanel::ToolBoxLeft = left;
            basMorvanel::ToolBoxTop = top;
        });
        connect(toolBox_, &frmToolBox::kindChosen, designer_.get(), &Designer::AddFromToolBox);
        connect(toolBox_, &frmToolBox::designAsked, this, [this] { designer_->FocusDesign(); });
    }
    // Has to come before the placing, which measures the room beside the items that this puts on
    // the design surface.
    commands_->SetupConfiguration();
    // Nothing remembered: beside the screen's items, now on the design surface.
    core::PlaceToolWindow(toolBox_, shell_.Window(), basMorvanel::ToolBoxLeft, basMorvanel::ToolBoxTop,
                          core::PageRoom(items_->DesignSurface()));
    toolBox_->show();
    // For a box that was already open, show changes nothing; raise brings it to the front.
    toolBox_->raise();
}

void TestScreen::ShowToolBox(bool shown) {
    // Hiding keeps the window and its place, while UnloadToolBox closes and thereby deletes it.
    if (toolBox_) toolBox_->setVisible(shown);
}

void TestScreen::TransferControls(bool passToCycle) {
    items_->TransferControls(passToCycle);
}

void TestScreen::SetupStripChart() {
    RefreshEnv();
    charts_->SetupStripChart();
}

void TestScreen::UpdateRPMGraphs(int steps, const std::vector<int16_t>& stepRPM, bool loop) {
    charts_->UpdateRPMGraphs(steps, stepRPM, loop, basMorvanel::WorkingMaxRPM());
}

void TestScreen::UpdateControls(bool cycleStepsChanged, int steps, int cycles) {
    // The charts answer whether the change touched something to be kept; only then is the default
    // screen file written.
    if (charts_->UpdateControls(cycleStepsChanged, steps, cycles))
        commands_->SaveControlScreen(commands_->DefaultScreenFile(), true);
}

void TestScreen::FileCommand(int index) {
    // Refreshed before the choice, so that a new or opened screen is built with the current
    // palette and cycle options.
    RefreshEnv();
    switch (index) {
    case 0: commands_->NewScreen(); break;
    case 1: commands_->FileOpenScreen(); break;
    case 3: commands_->SaveScreen(); break;
    case 4: commands_->SaveScreenAs(); break;
    case 7:
        printing_.PrintSetup();
        break;
    case 11:
        shell_.Exit();  // every page's save question, as the bar's Exit
        break;
    // An index without a case is ignored.
    default: break;
    }
}

void TestScreen::ResetCycleScreenValues() { charts_->ResetCycleScreenValues(); }

void TestScreen::SetupToolTipForConfig() {
    // With fewer records than ControlCount, the loop would index past the array, so no tips are
    // set at all.
    if (state_.ActiveControls.Count() < state_.ControlCount) return;
    for (int k = 1; k <= state_.ControlCount; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood) continue;
        const ControlKind kind = records::KindOf(r);
        const QString tip = ConfigToolTip(r);
        if (tip.isEmpty()) continue;
        // A pilot light's tip goes on its container; other kinds carry it on the element found by
        // kind and child index. An item whose widget is not there is skipped.
        if (records::IsPilotLight(kind)) {
            if (ContainerDragSize* box = items_->Container(k)) box->setToolTip(tip);
        } else if (QWidget* w = items_->Element(kind, r.ChildIndex)) {
            w->setToolTip(tip);
        }
    }
}

bool TestScreen::CheckForChangesToScreen() { return commands_->CheckForChangesToScreen(basMorvanel::Exiting); }

void TestScreen::CheckSignals() {
    // Items count from 1, so slot 0 stays unused. With a ControlCount of 5 but only 3 records, the
    // view has 6 slots, count is 3, and slots 4 and 5 keep their defaults.
    std::vector<ScanItem> view(static_cast<size_t>(state_.ControlCount) + 1);
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        ScanItem& v = view[static_cast<size_t>(k)];
        v.ContainerInfoGood = r.ContainerInfoGood;
        v.ChildType = r.ChildType.Trimmed();
        v.Signal = r.Signal;
        v.NumSignals = r.NumSignals;
        for (int d = 1; d <= records::kDataSets; ++d) v.DataSetSignal[static_cast<size_t>(d)] = r.DataSetSignal(d);
        v.Behavior0 = r.Behavior0;
        v.Behavior1 = r.Behavior1;
        v.Behavior2 = r.Behavior2;
    }
    scan_.CheckDriveSignalsTurnedOn(view, count);
    // The answer is applied on every call, so the flash timer stops at the first check that no
    // longer asks for it.
    if (scan_.CheckBehaviorTimer(view, count)) shell_.StartTimer(core::ShellTimer::Flash);
    else shell_.StopTimer(core::ShellTimer::Flash);
}

void TestScreen::UpdateCycleScreen() {
    live_->UpdateCycleScreen();
    // While the analog drivers are not ready, the scan keeps the requests it had.
    if (basMorvanel::AnalogDriversReady) host_->CopyFlags(live_->Flags());
}

void TestScreen::UpdateAlarmBands() {
    live_->UpdateCycleScreen(false);
    if (basMorvanel::AnalogDriversReady) host_->CopyFlags(live_->Flags());
}

void TestScreen::ShowDriveReading(int signal, float value) { live_->ShowDriveReading(signal, value); }

// Null until the first SetupConfiguration and again once a closed box has been deleted.
QWidget* TestScreen::ToolBox() { return toolBox_; }

void TestScreen::UnloadToolBox() {
    // Closing, not deleting, lets closeEvent report the last position first.
    if (toolBox_) toolBox_->close();
}


// Passing an empty function takes the source away again, and Host then answers with the default
// reading.
void TestScreen::UseMotor(std::function<drive::MotorReading()> motor) { host_->motor = std::move(motor); }

}  // namespace screens
