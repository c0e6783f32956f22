/*
 * Caps step speeds at a maximum and remembers, by step number, the speed set and the speed used
 * instead. HoldTo makes these holds, GiveBack loosens or ends them and AsSet puts the set speeds
 * into a copy. A hold counts only while its step still shows the used speed, and Follow must hear
 * of edits so that the numbers keep matching.
 */
#include "testruns/heldsteps.h"

#include <algorithm>

namespace testruns {

QStringList StepsHeldToMaximum::HoldTo(std::vector<int16_t>& rpm, int count, int32_t maxRPM, const StepName& name)
{
    QStringList lines;
    // A count of zero or less gives at most 1, so the loop doesn't run; a count past the vector is
    // cut to its size.
    const size_t last = std::min(rpm.size(), static_cast<size_t>(std::max(0, count)) + 1);
    for (size_t n = 1; n < last; ++n) {
        if (rpm[n] <= maxRPM)
            continue;
        const int step = static_cast<int>(n);
        // With 3000 set, a maximum of 2500 stores {3000, 2500}. If the maximum then drops to 2000,
        // the step shows 2500, equal to the used speed, so 3000 is kept as set and the hold
        // becomes {3000, 2000}.
        auto held = held_.find(step);
        // A step still at the value it is held to was set higher still.
        const int16_t set = held != held_.end() && held->second.used == rpm[n] ? held->second.set : rpm[n];
        lines << QStringLiteral("%1=%2: used as %3").arg(name(step)).arg(set).arg(maxRPM);
        rpm[n] = static_cast<int16_t>(maxRPM);
        held_[step] = {set, rpm[n]};
    }
    return lines;
}

QStringList StepsHeldToMaximum::GiveBack(std::vector<int16_t>& rpm, int32_t maxRPM, const StepName& name)
{
    QStringList lines;
    // The header doesn't advance the iterator, because erase already returns the next hold.
    for (auto held = held_.begin(); held != held_.end();) {
        const size_t n = static_cast<size_t>(held->first);
        // A step edited since is what the operator set now.
        if (n >= rpm.size() || rpm[n] != held->second.used) {
            held = held_.erase(held);
            continue;
        }
        // For a hold {3000, 2000}, a maximum of 2500 gives 2500 and the hold stays; 3500 gives
        // 3000 and the hold ends.
        const int16_t back = static_cast<int16_t>(std::min<int32_t>(held->second.set, maxRPM));
        if (back != rpm[n]) {
            lines << (back == held->second.set
                          ? QStringLiteral("%1=%2: used as set").arg(name(held->first)).arg(held->second.set)
                          : QStringLiteral("%1=%2: used as %3").arg(name(held->first)).arg(held->second.set).arg(back));
            rpm[n] = back;
            held->second.used = back;
        }
        held = back == held->second.set ? held_.erase(held) : std::next(held);
    }
    return lines;
}

std::vector<int16_t> StepsHeldToMaximum::AsSet(const std::vector<int16_t>& rpm) const
{
    std::vector<int16_t> set = rpm;
    for (const auto& [n, held] : held_)
        if (static_cast<size_t>(n) < set.size() && set[static_cast<size_t>(n)] == held.used)
            set[static_cast<size_t>(n)] = held.set;
    return set;
}

// There is no rpm here to compare with, so the answer relies on Follow having been told of edits.
std::optional<int16_t> StepsHeldToMaximum::SetOf(int n) const
{
    const auto held = held_.find(n);
    return held == held_.end() ? std::nullopt : std::optional<int16_t>(held->second.set);
}

void StepsHeldToMaximum::Follow(StepEdit edit, int k)
{
    // Built as a new map, since renumbering in place could overwrite a neighbour: with steps 3 and
    // 4 held, deleting step 2 moves them to 2 and 3.
    std::map<int, Held> moved;
    for (const auto& [n, held] : held_) {
        switch (edit) {
        case StepEdit::Typed:
            // Dropped even if the typed speed equals the used one, which a comparison with rpm
            // couldn't tell apart.
            if (n != k)
                moved[n] = held;
            break;
        case StepEdit::Inserted:  // the copy after step k takes the speed shown
            moved[n > k ? n + 1 : n] = held;
            break;
        case StepEdit::Deleted:
            if (n != k)
                moved[n > k ? n - 1 : n] = held;
            break;
        // Here k is the last step kept, not an edited one.
        case StepEdit::Counted:
            if (n <= k)
                moved[n] = held;
            break;
        case StepEdit::Cleared:
            break;
        }
    }
    held_ = std::move(moved);
}

}  // namespace testruns
