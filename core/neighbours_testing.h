#pragma once
// The neighbours of core's modules for their tests: a shell that does nothing but count the splash
// closings (no pages, timers or window), and test runs that give set options in force.
#include "core/ports/testruns.h"
#include "core/shell.h"

namespace core {

class CountingShell : public Shell {
public:
    void ArmStop() override {}
    void StartStopSequence() override {}
    void SetTestLock(bool) override {}
    void SetEditLock(bool) override {}
    void StartTimer(ShellTimer) override {}
    void StopTimer(ShellTimer) override {}
    bool TimerActive(ShellTimer) const override { return false; }
    void SetTimerHandler(ShellTimer, std::function<void()>) override {}
    QString Caption() const override { return {}; }
    void SetCaption(const QString&) override {}
    QString CurrentPage() const override { return {}; }
    QWidget* PageHost(const QString&) const override { return nullptr; }
    QWidget* Window() override { return nullptr; }
    CErrHandler* ErrorHandler() override { return nullptr; }
    void FormKeyHandler(int, int) override {}
    void UnloadSplash() override { ++splashUnloads; }
    void Exit() override {}

    int splashUnloads = 0;
};

class OptionsInForce : public ports::TestRuns {
public:
    int CycleType() const override { return cycleType; }
    int NumberToAverage() const override { return numberToAverage; }

    int16_t cycleType = 1;
    int16_t numberToAverage = 1;
};

}  // namespace core
