#pragma once
// Steps held to the working maximum speed: a step set above it runs at it while it stands, keeps what
// was set for a save, and takes it back, up to the new maximum, when the maximum rises. Only the steps
// in use (1..count) are held; what lies past the count is no step.
#include "testruns/steplistedit.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace testruns {

class StepsHeldToMaximum {
public:
    // A step's name in the lines told, by its number.
    using StepName = std::function<QString(int)>;

    // Holds the steps 1..count of rpm (index 0 no step) above maxRPM to it; a line for each
    // ("NAME=SET: used as MAX"), with the value set.
    QStringList HoldTo(std::vector<int16_t>& rpm, int count, int32_t maxRPM, const StepName& name);
    // Gives the held steps back, up to maxRPM; a line for each. A step edited since is held no more.
    QStringList GiveBack(std::vector<int16_t>& rpm, int32_t maxRPM, const StepName& name);
    // rpm with each step still at the value it is held to at the value set.
    std::vector<int16_t> AsSet(const std::vector<int16_t>& rpm) const;

    // The holds follow what the operator did to the steps (a step typed or set anew is what was set
    // now; the others move with their steps).
    void Follow(StepEdit edit, int k);
    void Clear() { held_.clear(); }
    bool Empty() const { return held_.empty(); }
    // The value set of step n while it is held.
    std::optional<int16_t> SetOf(int n) const;
    bool operator==(const StepsHeldToMaximum&) const = default;

private:
    struct Held {
        int16_t set;
        int16_t used;
        bool operator==(const Held&) const = default;
    };
    std::map<int, Held> held_;  // by step number
};

}  // namespace testruns
