#pragma once
// The test screens as the program holds them: the screen's state, its items on the design surface and
// the cycle page, the screen file commands, the live display and the charts, behind the port the main
// window calls.
#include "core/ports/testscreens.h"
#include "screens/additem.h"
#include "screens/designer.h"
#include "screens/livedisplay.h"
#include "screens/screencharts.h"
#include "screens/screencommands.h"
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class SignalScan;
namespace core {
class Shell;
}

namespace screens {

// What the screens read of the drive link and of the test runs; unset hooks give 0 / false / "".
struct ScreenHooks {
    std::function<bool()> StopDriveRequest;
    std::function<bool()> DriveConnected;
    std::function<QString()> DriveRPM;
    std::function<int()> CurrentCycle;
    std::function<int()> CurrentStep;
    std::function<int()> CycleType;
    std::function<int64_t()> TestStartTick;
    std::function<bool()> ElapsedTimeRunning;
    std::function<void(int32_t)> SetSecondsElapsed;
    // Adds the cycle options in force (steps, cycles, step RPMs) to the environment.
    std::function<void(ScreenEnv&)> CycleOptions;
    // The main window's key handler (Esc stops a running test).
    std::function<void(int, int)> FormKeyHandler;
    // The program's printer set-up ("Print Set&up..."): the printer chosen serves the later prints.
    std::function<void()> PrintSetup;
};

class frmToolBox;

class TestScreen : public QObject, public ports::TestScreens {
    Q_OBJECT
public:
    TestScreen(core::Shell& shell, QWidget* designSurface, QWidget* cycleSurface, SignalScan& scan,
               ScreenHooks hooks, QObject* parent = nullptr);
    ~TestScreen() override;

    // ports::TestScreens
    void ReadControlsINI(const QString& path) override;
    void SetupDesignScreen() override;
    void SetupConfiguration() override;
    void TransferControls(bool passToCycle) override;
    void ResetCycleScreenValues() override;
    void SetupToolTipForConfig() override;
    void CheckForChangesToScreen() override;
    void CheckSignals() override;
    void UpdateCycleScreen() override;
    QWidget* ToolBox() override;
    void UnloadToolBox() override;
    records::ControlArray* ActiveControls() override { return &state_.ActiveControls; }
    records::ControlArray* WorkingControls() override { return &state_.WorkingControls; }
    int ControlCount() const override { return state_.ControlCount; }
    bool StripChartOnScreen() const override { return state_.StripChartOnScreen; }
    void SetupStripChart() override;
    void UpdatelblTextElapsedCycleTime(int32_t seconds) override { live_->UpdatelblTextElapsedCycleTime(seconds); }
    void UpdateRPMGraphs(int steps, const std::vector<int16_t>& stepRPM, bool loop) override;
    void ShowRPMGraphStep(int step) override { charts_->ShowRPMGraphStep(step); }
    void UpdateControls(bool cycleStepsChanged, int steps, int cycles) override;

    ScreenState& State() { return state_; }
    ScreenItems& Items() { return *items_; }
    ScreenCommands& Commands() { return *commands_; }
    LiveDisplay& Live() { return *live_; }
    ScreenCharts& Charts() { return *charts_; }
    Designer& Design() { return *designer_; }
    ItemAdder& Adder() { return *adder_; }
    // The environment refreshed from the program's state (data folder, palette, cycle options).
    void RefreshEnv();

private:
    class Host;
    class Progress;

    core::Shell& shell_;
    SignalScan& scan_;
    ScreenHooks hooks_;
    ScreenState state_;
    std::unique_ptr<ScreenItems> items_;
    std::unique_ptr<ScreenCommands> commands_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<LiveDisplay> live_;
    std::unique_ptr<ScreenCharts> charts_;
    std::unique_ptr<Progress> progress_;
    PasteState paste_;
    std::unique_ptr<ItemAdder> adder_;
    std::unique_ptr<Designer> designer_;
    QPointer<frmToolBox> toolBox_;

    void FileCommand(int index);
    void ShowToolBox(bool shown);
};

}  // namespace screens
