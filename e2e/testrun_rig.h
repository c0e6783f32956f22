#pragma once
// The whole program in this process on the simulated rig: the main window with every subsystem over
// a copy of the data folder, the drive on a pseudo-terminal (COM1) with its telegram log, the board
// coupled to the motor speed, scripted dialogs, and the navigation bar clicked as an operator would.
#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "common/modal.h"
#include "common/testing.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/dialogs/scripteddialogs.h"
#include "sim/ptyrig.h"
#include "testruns/testrunsubsystem.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

class TestRunRig {
public:
    TestRunRig();
    ~TestRunRig();

    // Starts the rig and loads the program; false with a message when either does not come up.
    // prepare, when given, runs on the copied data folder before the program loads.
    bool Start(QString* error, const std::function<void(const QString& dataFolder)>& prepare = {});
    // Runs once the rig is up, before the program loads (a motor left turning by an earlier run).
    std::function<void(rigsim::PtyRig& rig)> onRigStarted;
    void Click(const QString& caption);
    // Presses and releases Esc on the main window.
    void PressEscape();
    // Runs window events until done() holds; false after timeoutMs.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    // Runs window events until the program stands idle in its event loop: no input kept or held, no
    // wait on the stack, no box open, and all that was posted meanwhile has run. False after timeoutMs.
    bool Settle(int timeoutMs = 10000);
    // The test screen becomes one strip chart, so that a cycle test collects and asks to be stored.
    void UseStripChartScreen();
    // On the cycle page with that screen: an automatic test of one collected step at rpm, which asks
    // to be stored in the data folder's "cycle data" (LastCycleDataDirectory; made here).
    void OneStepToStore(int16_t rpm);
    // An automatic test of one step at rpm, stored nowhere, in the cycle configuration in force.
    void OneAutomaticStep(int16_t rpm);
    // A manual test of one step at rpm with ramps of 1 s, in the cycle configuration in force.
    void OneManualStep(int16_t rpm);

    frmMorvanel& Window() { return *window_; }
    testruns::TestRunSubsystem& Runs();
    rigsim::PtyRig& Rig() { return rig_; }
    dialogs::ScriptedDialogs& Dialogs() { return dialogs_; }
    QString DataPath(const QString& relative) const;
    bool TestLocked() const;
    // Stop telegrams received so far, with the rig time (ms) of each.
    QList<qint64> StopTelegramTimes() const;
    // The simulated board's calls since they were last cleared ("K_DOWrite(1, 0, 13)", ...); false
    // from BoardCallsReadable when its library does not give them.
    bool BoardCallsReadable() const;
    QStringList BoardCalls() const;
    void ClearBoardCalls();
    // A board call that writes the outputs with the oil pump (output 1) off.
    static bool PumpOffIn(const QString& call);
    // Answers the save-test dialog with OK (true) or Cancel.
    void AnswerSaveDialog(bool ok);

private:
    QTemporaryDir dir_;
    rigsim::PtyRig rig_;
    std::unique_ptr<rigshm::RigShmPublisher> speed_;
    dialogs::ScopedScriptedDialogs dialogs_;
    frmMorvanel* window_ = nullptr;
    std::unique_ptr<Subsystems> subsystems_;
};

// The program's real dialogs and modal windows for the life of the object; then the rig's scripted
// ones again.
class RealDialogsOnRig {
public:
    explicit RealDialogsOnRig(TestRunRig& rig) : rig_(rig), scripted_(common::SetModalRunner({})) {
        dialogs::SetProvider(nullptr);
    }
    ~RealDialogsOnRig() {
        dialogs::SetProvider(&rig_.Dialogs());
        common::SetModalRunner(scripted_);
    }
    RealDialogsOnRig(const RealDialogsOnRig&) = delete;
    RealDialogsOnRig& operator=(const RealDialogsOnRig&) = delete;

private:
    testing_support::RealModalWindows real_;
    TestRunRig& rig_;
    common::ModalRunner scripted_;
};
