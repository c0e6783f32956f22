#pragma once
// Neighbours for the tests of the modules and pages: a shell without pages, timers or window that
// keeps what it is told (edit lock, splash closings, exits), and test runs that give set options in
// force.
#include "core/ports/testruns.h"
#include "core/shell.h"

namespace core {

class FakeShell : public Shell {
public:
    void SetTestLock(bool) override {}
    void SetEditLock(bool on) override { editLock = on; }
    void StartTimer(ShellTimer) override {}
    void StopTimer(ShellTimer) override {}
    bool TimerActive(ShellTimer) const override { return false; }
    void SetTimerHandler(ShellTimer, std::function<void()>) override {}
    QString Caption() const override { return {}; }
    void SetCaptionPart(core::CaptionPart, const QString&) override {}
    QString CaptionPartWords(core::CaptionPart) const override { return {}; }
    QString CurrentPage() const override { return page; }
    QWidget* PageHost(const QString&) const override { return nullptr; }
    QWidget* Window() override { return nullptr; }
    CErrHandler* ErrorHandler() override { return nullptr; }
    void FormKeyHandler(int, int) override {}
    void UnloadSplash() override { ++splashUnloads; }
    void Exit() override { ++exits; }

    QString page;  // the page shown
    bool editLock = false;
    int splashUnloads = 0;
    int exits = 0;
};

class OptionsInForce : public ports::TestRuns {
public:
    int CycleType() const override { return cycleType; }
    int NumberToAverage() const override { return numberToAverage; }

    int16_t cycleType = 1;
    int16_t numberToAverage = 1;
};

}  // namespace core
