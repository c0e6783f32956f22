#pragma once
// What the fault-injection tests share: the tool boxes' buttons as the operator presses them, Stop as
// the window takes it, and the checks that a test's counts, and the cycle file it stored, name only
// steps whose speed went out in this test and whose values were stored.
#include "core/basmorvanel.h"
#include "core/shell.h"
#include "records/cyclefile.h"
#include "testruns/cycletoolbox.h"
#include "testruns/testrunsubsystem.h"
#include "testruns/valvetraintoolbox.h"

#include <QPair>
#include <QSet>
#include <QStringList>
#include <QToolButton>
#include <algorithm>

namespace testruns::testing {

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
