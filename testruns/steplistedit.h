#pragma once
// The step-table operations of both options pages: change every RPM by one operation, insert a copy
// of a step after it, delete a step. Tables are indexed from 1 (entry 0 unused); n is the step count,
// the table may be longer.
#include "records/cycleinfo.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace testruns {

enum class ChangeOp { Multiply = 0, Divide = 1, Add = 2, Subtract = 3 };

// What the operator did to a page's steps: step k's speed typed, a copy of step k inserted after it,
// step k deleted, the count set to k, every step set back to the defaults. A new step takes the speed
// shown.
enum class StepEdit { Typed, Inserted, Deleted, Counted, Cleared };

// What a change of every step did: steps looked at, held to the top speed, left as they were, and
// the steps (from 1) that took a result, the top speed included.
struct ChangeAllOutcome {
    int steps = 0;
    int held = 0;
    int left = 0;
    std::vector<int> took;
};

// False (nothing changed) when `by` is 0. A result above maxRPM (or what a 16-bit RPM holds) is held
// to it; a result below 1, a product or quotient of 0 or below and an added amount that rounds to 0
// or below leave the step as it was. *outcome counts both, for the operator to be told.
bool ChangeAllRPMs(std::vector<int16_t>& rpm, int n, ChangeOp op, float by, int32_t maxRPM,
                   ChangeAllOutcome* outcome = nullptr);
// The message for steps held or left by a change of every step; empty when each took its result.
QString ChangeAllMessage(const ChangeAllOutcome& outcome, int32_t maxRPM);

// Insert a copy of step k after it; false (nothing changed) when k is not a step or the table would
// pass maxSteps. RPM, seconds and collect flag move together; both ramp tables are cleared (they are
// recomputed before every save).
bool InsertStep(records::CycleSteps& steps, int k, int n, int maxSteps);
// Delete step k; false when k is not a step or it is the last one left.
bool DeleteStep(records::CycleSteps& steps, int k, int n);

// The step count applied: when growing with useLastRPM, steps old+1..new copy step old (its RPM,
// seconds and collect flag); the table grows to hold at least `count` steps.
void ApplyStepCount(records::CycleSteps& steps, int count, int oldCount, bool useLastRPM);

// The RPM typed into a step cell or the tool box, rounded halves to even. Text that is no number,
// and a number outside 1 to maxRPM, are refused: nullopt, and the message for the operator.
std::optional<int16_t> StepRPMEntry(const QString& text, int32_t maxRPM, QString* message);

}  // namespace testruns
