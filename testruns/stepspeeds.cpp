// What a stored test records as a step's speed: the speed that went to the drive for it, which the
// link may have held below the step's table.
#include "testruns/testrunsubsystem.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"

#include <algorithm>
#include <cmath>

namespace testruns {

void TestRunSubsystem::StepSent(int step) {
    if (step < 1) return;
    auto& sent = st_.SentStepRPM;
    if (static_cast<int>(sent.size()) <= step) sent.resize(static_cast<size_t>(step) + 1, int16_t{-1});
    const double rpm = vb::RoundHalfEven(vb::Val(drive_.ReferenceRPM()));
    sent[static_cast<size_t>(step)] = static_cast<int16_t>(std::clamp(rpm, 0.0, 32767.0));
}

int16_t TestRunSubsystem::StoredStepRPM(const std::vector<int16_t>& table, int step) const {
    const auto& sent = st_.SentStepRPM;
    if (step >= 1 && step < static_cast<int>(sent.size()) && sent[static_cast<size_t>(step)] >= 0)
        return sent[static_cast<size_t>(step)];
    return step >= 1 && step < static_cast<int>(table.size()) ? table[static_cast<size_t>(step)] : int16_t{0};
}

std::vector<int16_t> TestRunSubsystem::StoredStepRPMs(const std::vector<int16_t>& table, int count) const {
    std::vector<int16_t> rpm(static_cast<size_t>(std::max(0, count)) + 1, 0);
    for (int i = 1; i <= count; ++i) rpm[static_cast<size_t>(i)] = StoredStepRPM(table, i);
    return rpm;
}

}  // namespace testruns
