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

// False (nothing changed) when `by` is 0. Multiply and add are held to maxRPM; divide and subtract
// leave a step whose result would not be above 0 unchanged; a result that a 16-bit RPM cannot hold,
// a product of 0 or below and an added amount that rounds to 0 or below leave the step unchanged.
bool ChangeAllRPMs(std::vector<int16_t>& rpm, int n, ChangeOp op, float by, int32_t maxRPM);

// Insert a copy of step k after it; false (nothing changed) when k is not a step or the table would
// pass maxSteps. The cycle form moves RPM, seconds and collect flag together and clears both ramp
// tables (they are recomputed before every save).
bool InsertStep(std::vector<int16_t>& rpm, int k, int n, int maxSteps);
bool InsertStep(records::CycleSteps& steps, int k, int n, int maxSteps);
// Delete step k; false when k is not a step or it is the last one left.
bool DeleteStep(std::vector<int16_t>& rpm, int k, int n);
bool DeleteStep(records::CycleSteps& steps, int k, int n);

// The step count applied: when growing with useLastRPM, steps old+1..new copy step old (the cycle
// form its RPM, seconds and collect flag); the table grows to hold at least `count` steps.
void ApplyStepCount(std::vector<int16_t>& rpm, int count, int oldCount, bool useLastRPM);
void ApplyStepCount(records::CycleSteps& steps, int count, int oldCount, bool useLastRPM);

// The RPM typed into a step cell, rounded halves to even: a negative number becomes 1, one above
// maxRPM becomes maxRPM. Text that is no number, and 0, are refused: nullopt, and the message for
// the operator.
std::optional<int16_t> StepRPMEntry(const QString& text, int32_t maxRPM, QString* message);

}  // namespace testruns
