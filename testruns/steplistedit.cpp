/*
 * Changes step tables indexed from 1: every speed by one operation, a step inserted or deleted,
 * the count grown, and a typed speed checked. The functions keep no state; the caller holds the
 * step count and must update it after a successful insert or delete. A refused request returns
 * false or nullopt and leaves the tables as they were. Speeds are compared with their range before
 * they are narrowed to 16 bits.
 */
#include "testruns/steplistedit.h"

#include "common/vbtext.h"

#include <QStringList>

#include <cmath>

namespace testruns {

namespace {
constexpr double kMaxInt16 = 32767;

// Entry k of a table indexed from 1, made to exist.
template <typename T>
void Ensure(std::vector<T>& v, int upper)
{
    // upper is the last index needed, so an upper of 3 asks for 4 entries; a longer table is not
    // cut.
    if (static_cast<int>(v.size()) < upper + 1)
        v.resize(upper + 1);
}

template <typename T>
void InsertAfter(std::vector<T>& v, int k)
{
    Ensure(v, k);
    // v[k] lies in the vector that is growing, which std::vector::insert allows for a single
    // value.
    v.insert(v.begin() + k + 1, v[k]);
}

template <typename T>
void EraseAt(std::vector<T>& v, int k)
{
    if (k < static_cast<int>(v.size()))
        v.erase(v.begin() + k);
}
}  // namespace

bool ChangeAllRPMs(std::vector<int16_t>& rpm, int n, ChangeOp op, float by, int32_t maxRPM, ChangeAllOutcome* outcome)
{
    ChangeAllOutcome done;
    // Cleared before the refusal below can return, so the caller does not read counts from an
    // earlier change.
    if (outcome)
        *outcome = done;
    if (by == 0)
        return false;
    // A maxRPM of 40000 gives a top of 32767, the most an int16_t holds.
    const double top = std::min<double>(maxRPM, kMaxInt16);
    // Entry 0 is no step, hence size - 1; an empty table gives -1 and the loop does not run.
    n = std::min(n, static_cast<int>(rpm.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const double r = rpm[i];
        double result = -1;  // below 1: no speed, the step stays
        switch (op) {
        case ChangeOp::Multiply:
            result = vb::RoundHalfEven(vb::ToSingle(static_cast<float>(r) * by));
            break;
        case ChangeOp::Divide:
            result = vb::RoundHalfEven(vb::ToSingle(static_cast<float>(r) / by));
            break;
        case ChangeOp::Add: {
            // The amount is rounded, not the sum: 10.5 becomes 10 and 11.5 becomes 12, so 100 goes
            // to 110 or 112.
            const double a = vb::RoundHalfEven(by);
            if (a > 0)
                result = r + a;
            break;
        }
        case ChangeOp::Subtract:
            // Unlike Add, a negative amount works here and raises the speed: 8000 less -5000 is
            // 13000, then held to the top.
            result = r - vb::RoundHalfEven(by);
            break;
        }
        ++done.steps;
        // Tested before the top, so an infinite result leaves the step instead of holding it.
        if (!std::isfinite(result) || result < 1) {
            ++done.left;
        } else if (result > top) {
            rpm[i] = static_cast<int16_t>(top);
            ++done.held;
            done.took.push_back(i);
        } else {
            rpm[i] = static_cast<int16_t>(result);
            done.took.push_back(i);
        }
    }
    if (outcome)
        *outcome = done;
    return true;
}

QString ChangeAllMessage(const ChangeAllOutcome& outcome, int32_t maxRPM)
{
    QStringList lines;
    if (outcome.held > 0)
        lines << QStringLiteral("%1 of %2 steps would pass the working maximum and are set to %3 RPM.")
                     .arg(outcome.held)
                     .arg(outcome.steps)
                     .arg(maxRPM);
    if (outcome.left > 0)
        lines << QStringLiteral("%1 of %2 steps are left as they were: the result is no speed from 1 to %3 RPM.")
                     .arg(outcome.left)
                     .arg(outcome.steps)
                     .arg(maxRPM);
    return lines.join(QStringLiteral("\r\n"));
}

bool InsertStep(records::CycleSteps& s, int k, int n, int maxSteps)
{
    if (k < 1 || k > n || n + 1 > maxSteps)
        return false;
    // Bringing the tables to one length first makes position k + 1 valid in each of them.
    const int upper = std::max(s.Count(), n);
    s.ResizeKeep(upper);
    InsertAfter(s.RPM, k);
    InsertAfter(s.DwellTime, k);
    // An element of vector<bool> is a proxy; the cast makes it a plain value before the insert.
    s.CollectData.insert(s.CollectData.begin() + k + 1, static_cast<bool>(s.CollectData[k]));
    // upper is still the old last index: three steps become four, and with entry 0 that makes 5
    // entries.
    s.Ramp.assign(upper + 2, 0);
    s.RampNoFeedback.assign(upper + 2, 0);
    return true;
}

bool DeleteStep(records::CycleSteps& s, int k, int n)
{
    if (k < 1 || k > n || n <= 1)
        return false;
    const int upper = std::max(s.Count(), n);
    s.ResizeKeep(upper);
    EraseAt(s.RPM, k);
    EraseAt(s.DwellTime, k);
    s.CollectData.erase(s.CollectData.begin() + k);
    s.Ramp.assign(upper, 0);
    s.RampNoFeedback.assign(upper, 0);
    return true;
}

void ApplyStepCount(records::CycleSteps& s, int count, int oldCount, bool useLastRPM)
{
    if (useLastRPM) {
        s.ResizeKeep(count);  // exactly 1..count, as a fresh table would be
        // An old count of 0, or one beyond the resized table, names no step to copy from.
        if (oldCount >= 1 && oldCount <= s.Count())
            for (int i = oldCount + 1; i <= count; ++i) {
                s.RPM[i] = s.RPM[oldCount];
                s.DwellTime[i] = s.DwellTime[oldCount];
                s.CollectData[i] = s.CollectData[oldCount];
            }
    } else if (s.Count() < count) {
        s.ResizeKeep(count);
    }
}

std::optional<int16_t> StepRPMEntry(const QString& text, int32_t maxRPM, QString* message)
{
    bool number = false;
    const double v = text.trimmed().toDouble(&number);
    if (number && std::isfinite(v)) {
        // A speed outside the range is refused, never changed: the operator types it again.
        const double rpm = vb::RoundHalfEven(v);
        // The rounded value is compared: 0.6 passes as 1, while 0.5 rounds to 0 and is refused.
        if (rpm >= 1 && rpm <= std::min<double>(maxRPM, kMaxInt16))
            return static_cast<int16_t>(rpm);
    }
    if (message)
        *message = QStringLiteral("The RPM of a step must be a number from 1 to %1.").arg(maxRPM);
    return std::nullopt;
}

}  // namespace testruns
