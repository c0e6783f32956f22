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
#include <memory>

class SignalScan;
namespace core {
class Shell;
}
namespace drive {
class DriveLink;
}
namespace ports {
class CycleTest;
class Printing;
}

namespace screens {

class frmToolBox;

class TestScreen : public QObject, public ports::TestScreens {
    Q_OBJECT
public:
    // The screens read whether a stop holds the line, the drive's connection and speed reference over
    // drive, and the cycle options and the running test's position over cycleTest; "Print Set&up..."
    // goes to printing.
    TestScreen(core::Shell& shell, QWidget* designSurface, QWidget* cycleSurface, SignalScan& scan,
               const drive::DriveLink& drive, const ports::CycleTest& cycleTest, ports::Printing& printing,
               QObject* parent = nullptr);
    ~TestScreen() override;

    // ports::TestScreens
    void ReadControlsINI(const QString& path) override;
    void SetupDesignScreen() override;
    void SetupConfiguration() override;
    void TransferControls(bool passToCycle) override;
    void ResetCycleScreenValues() override;
    void SetupToolTipForConfig() override;
    bool CheckForChangesToScreen() override;
    void CheckSignals() override;
    void UpdateCycleScreen() override;
    int AlarmBandWatch() const override { return live_->AlarmBandWatch(); }
    QString UnreadStopBand() const override { return live_->Flags().UnreadStopBand; }
    // The motor's owner the live display asks for the actual speed (drive::MotorState through the
    // drive operation's port); without one, the speed the scan read.
    void UseMotor(std::function<drive::MotorReading()> motor);
    void UpdateAlarmBands() override;
    void ShowDriveReading(int signal, float value) override;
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
    const drive::DriveLink& drive_;
    const ports::CycleTest& cycleTest_;
    ports::Printing& printing_;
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
