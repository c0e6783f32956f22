#pragma once
// Neighbours for the tests of the modules and pages: a shell without pages, timers or window that
// keeps what it is told (edit lock, splash closings, exits), test runs that give set options in
// force, and live signals as a test scripts them.
#include "core/ports/livesignals.h"
#include "core/ports/testruns.h"
#include "core/shell.h"

#include <functional>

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

// Each call does what its function says; an unset one gives the port's default.
class ScriptedSignals : public ports::LiveSignals {
public:
    void ReadEverySignal() override {
        if (ReadAllSignals) ReadAllSignals();
    }
    void ReadDriveReadings() override {
        if (ReadDriveSignals) ReadDriveSignals();
    }
    bool AlarmStopAsked() const override { return AlarmStopRequest && AlarmStopRequest(); }
    qint64 AlarmStopCountsFrom() const override { return AlarmStopSince ? AlarmStopSince() : -1; }
    bool AlarmMadeTheStop() const override { return AlarmStoppedTest && AlarmStoppedTest(); }
    void ClearAlarmStop() override {
        if (ClearAlarmStopRequest) ClearAlarmStopRequest();
    }
    std::vector<int16_t> EncoderSamples(int32_t count, int16_t channel) override {
        return AcquireEncoderSamples ? AcquireEncoderSamples(count, channel) : std::vector<int16_t>{};
    }
    void ReadInputs() override {
        if (ReadDigitalInputs) ReadDigitalInputs();
    }

    std::function<void()> ReadAllSignals;
    std::function<void()> ReadDriveSignals;
    std::function<bool()> AlarmStopRequest;
    std::function<qint64()> AlarmStopSince;
    std::function<bool()> AlarmStoppedTest;
    std::function<void()> ClearAlarmStopRequest;
    std::function<std::vector<int16_t>(int32_t count, int16_t channel)> AcquireEncoderSamples;
    std::function<void()> ReadDigitalInputs;
};

}  // namespace core
