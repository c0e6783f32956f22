#pragma once
// What the fault-injection tests share: the test they configure and start, their loop to rest, the
// seeds they run and how a run is described, the tool boxes' buttons as the operator presses them,
// Stop as the window takes it, and the checks that a test's counts, and the cycle file it stored, name
// only steps whose speed went out in this test and whose values were stored.
#include "core/basmorvanel.h"
#include "core/shell.h"
#include "records/cyclefile.h"
#include "testruns/cycletoolbox.h"
#include "testruns/testrunsubsystem.h"
#include "testruns/runs_testing.h"
#include "testruns/valvetraintoolbox.h"

#include <QCoreApplication>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace testruns::testing {

// What a seeded run starts: a cycle test of a mode, or the valve-train test.
enum class RunKind { Manual, Automatic, RealTime, ValveTrain };

// The cycle test of three steps a seeded run goes through: the kind's mode, its cycles, the dwell
// before each read, the first step's ramp, each step's speed and ramp, every step collected or none;
// ramps of 1 s, stopped by its cycles and by nothing else.
inline void SetSeededCycle(records::CycleConfiguration& c, RunKind kind, int cycles, float dwell, float initialRamp,
                           const std::array<int16_t, 3>& rpm, const std::array<float, 3>& ramp, bool collect) {
    c.info.NumberOfSteps = 3;
    c.info.NumberOfCycles = static_cast<int16_t>(cycles);
    c.info.CycleType = kind == RunKind::Manual      ? records::ManualStep
                       : kind == RunKind::Automatic ? records::AutomaticStep
                                                    : records::RealTime;
    c.info.DelayBeforeRead = dwell;
    c.info.RampUpTime = 1;
    c.info.RampDownTime = 1;
    c.info.CycleStopStyle = records::StopByCycles;
    c.info.StopCycle = 0;  // only an injected pause
    c.CycleInitialRamp = initialRamp;
    c.steps.Resize(3);
    for (size_t i = 1; i <= 3; ++i) {
        c.steps.RPM[i] = rpm[i - 1];
        c.steps.CollectData[i] = collect;
        c.steps.Ramp[i] = ramp[i - 1];
        c.steps.RampNoFeedback[i] = ramp[i - 1];
    }
}

// "Start" on the bar, then the test of the kind.
inline void StartSeededTest(FakeShell& shell, TestRunSubsystem& runs, RunKind kind) {
    PressStart(shell);
    switch (kind) {
        case RunKind::Manual: runs.CycleManualTest(); break;
        case RunKind::Automatic: runs.CycleAutoTest(); break;
        case RunKind::RealTime: runs.CycleRealTimeTest(); break;
        case RunKind::ValveTrain: runs.ValveTrainTest(); break;
    }
}

// The window's event loop on the fake clock until the run is at rest or the limit: what was posted
// to it runs between the turns.
template <class AtRest>
void TurnUntilAtRest(common::FakeClock& clock, qint64 limit, AtRest atRest) {
    while (clock.NowMs() < limit && !atRest()) {
        clock.Idle();
        QCoreApplication::processEvents();
    }
}

// The faults of a run as its description names them: each at its moment from the start, or inside the
// exchange it waited for (`where` says how that one is counted).
template <class Injection, class Name, class Where>
void DescribeInjections(std::ostream& s, const std::vector<Injection>& injections, qint64 start, Name name, Where where) {
    for (const Injection& i : injections) {
        s << " " << name(i.fault);
        if (i.exchange >= 0) s << where(i) << i.exchange;
        else s << " at " << (i.at - start) << " ms";
    }
}

// Runs each mode for the seeds 1 to count (one seed with MORVANEL_FAULT_SEED=<seed>); runOne(mode,
// seed, &description) runs one and gives its failures. A failing run is reported with its seed and
// description, at most five.
template <class Mode, class RunOne>
void RunSeeds(std::initializer_list<Mode> modes, uint32_t count, uint32_t prime, RunOne runOne) {
    const QByteArray only = qgetenv("MORVANEL_FAULT_SEED");
    const uint32_t first = only.isEmpty() ? 1 : only.toUInt();
    const uint32_t last = only.isEmpty() ? count : first;
    int failed = 0;
    for (Mode mode : modes) {
        for (uint32_t seed = first; seed <= last && failed < 5; ++seed) {
            std::string description;
            const QStringList failures = runOne(mode, seed * prime + static_cast<uint32_t>(mode), &description);
            if (failures.isEmpty()) continue;
            ++failed;
            ADD_FAILURE() << "seed " << seed << ": " << description << ": " << failures.join("; ").toStdString();
        }
    }
}

// The button of the tool box that is loaded (the cycle one first); nullptr when none is.
inline QToolButton* ToolboxButton(TestRunSubsystem& runs, QToolButton* frmCycleToolbox::*cycle,
                                  QToolButton* frmValveTrainToolbox::*valveTrain) {
    if (auto* tb = runs.CycleToolboxWindow()) return tb->*cycle;
    if (auto* tb = runs.ValveTrainToolboxWindow()) return tb->*valveTrain;
    return nullptr;
}

inline void ClickIfEnabled(QToolButton* b) {
    if (b && b->isEnabled()) b->click();
}

// Stop on the bar or Esc, as the window takes them.
inline void OperatorStop(TestRunSubsystem& runs) {
    if (basMorvanel::TestRunning()) runs.RequestStop(ports::StopReason::Operator);
    else if (basMorvanel::TestPaused()) runs.StopPausedTest();
}

// (cycle, step) of the speed commands that went out.
using StepsOut = QSet<QPair<int, int>>;

// Every step of each complete cycle (outside the real-time mode: of a test complete by its step
// count) went out; the first one that did not is told.
inline void CheckCompleteCounts(const records::CycleInfo& info, bool realTime, const StepsOut& out, const QString& where,
                                QStringList& failures) {
    const int n = info.NumberOfSteps;
    const int cycles = std::max<int>(info.NumberCyclesComplete, !realTime && info.NumberStepsComplete >= n);
    for (int c = 1; c <= cycles; ++c)
        for (int s = 1; s <= n; ++s)
            if (!out.contains({c, s})) {
                failures << QStringLiteral("%1: cycle %2 complete but step %3 never went out").arg(where).arg(c).arg(s);
                return;
            }
}

// The steps counted complete were stored, each with its own step and RPM: every step of the cycles
// complete and, when the step count is short of a cycle, the steps of the cycle after up to it
// (outside the real-time mode, cycle 1 alone).
inline void CheckStoredCounts(const records::CycleInfo& info, const records::CycleTestData& data, bool realTime,
                              const QString& where, QStringList& failures) {
    const int n = info.NumberOfSteps;
    const int cycles = realTime ? info.NumberCyclesComplete : 0;
    const int steps = std::min<int>(info.NumberStepsComplete, n);
    for (int c = 1; c <= cycles + (steps < n || !realTime ? 1 : 0); ++c)
        for (int s = 1; s <= (c <= cycles ? n : steps); ++s)
            if (data.At(9, s, c) != static_cast<float>(s) || data.At(8, s, c) != static_cast<float>(c)) {
                failures << QStringLiteral("%1: cycle %2 step %3 counted but not stored").arg(where).arg(c).arg(s);
                return;
            }
}

// The stored cycle file read back: its counts as above, and every step it holds went out. False
// (told) when it does not read back.
inline bool CheckStoredCycleFile(const QString& path, bool realTime, const StepsOut& out, QStringList& failures,
                                 records::CycleFile& file) {
    QString error;
    if (!records::ReadCycleFile(path, file, &error)) {
        failures << QStringLiteral("the stored file does not read back: %1").arg(error);
        return false;
    }
    CheckCompleteCounts(file.info, realTime, out, QStringLiteral("the file"), failures);
    CheckStoredCounts(file.info, file.data, realTime, QStringLiteral("the file"), failures);
    for (int c = 1; c <= file.info.NumberOfCycles; ++c)
        for (int s = 1; s <= file.info.NumberOfSteps; ++s) {
            const int step = static_cast<int>(file.data.At(9, s, c));
            if (step != 0 && !out.contains({static_cast<int>(file.data.At(8, s, c)), step}))
                failures << QStringLiteral("the file holds cycle %1 step %2, which never went out").arg(c).arg(s);
        }
    return true;
}

}  // namespace testruns::testing
