/*
 * Holds a page's steps and their count as a Qt table model, with row r showing step r + 1. Edits
 * from the view come through setData, insertRows and removeRows, those of the page through the
 * other methods; they update the tables and then signal the views. Whatever sets speeds or
 * renumbers steps is also passed to held_, which has to stay in step with the numbering. The
 * operator's edits end with the edited signal, while Replace, HoldTo and GiveBack send none.
 */
#include "testruns/steplistmodel.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "records/valvetraininfo.h"

#include <algorithm>
#include <cmath>

namespace testruns {

StepListModel::StepListModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), kind_(kind) {}

int StepListModel::MaxSteps() const
{
    return kind_ == Kind::Cycle ? records::kCycleMaxSteps : records::kValveTrainMaxSteps;
}

int StepListModel::rowCount(const QModelIndex& parent) const
{
    // Clamping to the table's length lets data() index by row without passing the end. Rows have
    // no children, so a valid parent has none.
    return parent.isValid() ? 0 : std::clamp(count_, 0, steps_.Count());
}

int StepListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (kind_ == Kind::Cycle ? 3 : 2);
}

QVariant StepListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto k = static_cast<size_t>(index.row() + 1);
    // For a valve train this falls through to the next test and gives an empty value, so no check
    // box is drawn.
    if (role == Qt::CheckStateRole && index.column() == StepColumn && kind_ == Kind::Cycle)
        return steps_.CollectData[k] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case StepColumn: return static_cast<int>(k);
    case RpmColumn: return steps_.RPM[k];
    case SecondsColumn: return steps_.DwellTime[k];
    default: return {};
    }
}

QVariant StepListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StepColumn: return kind_ == Kind::Cycle ? QStringLiteral("       Step") : QStringLiteral("  Step");
    case RpmColumn: return QStringLiteral("RPM Set 1");
    case SecondsColumn: return QStringLiteral("Number Seconds");
    default: return {};
    }
}

Qt::ItemFlags StepListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == StepColumn && kind_ == Kind::Cycle)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() != StepColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool StepListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Cleared first, so the text left afterwards belongs to this call alone.
    refusal_.clear();
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const int k = index.row() + 1;
    if (role == Qt::CheckStateRole && index.column() == StepColumn)
        return SetCollect(k, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    if (index.column() == RpmColumn) {
        const std::optional<int16_t> rpm = StepRPMEntry(text, basMorvanel::WorkingMaxRPM(), &refusal_);
        // On a refusal rpm is empty, SetRpm is not reached and StepRPMEntry has put its message in
        // refusal_.
        return rpm && SetRpm(k, *rpm);
    }
    if (index.column() == SecondsColumn && kind_ == Kind::Cycle) {
        // A step of no seconds would make a timed dwell of nothing.
        bool number = false;
        // Halves go away from zero here, not to even as for speeds: 2.5 becomes 3, and 0.5 becomes
        // 1 and passes, while 0.4 becomes 0 and is refused.
        const double seconds = std::round(text.trimmed().toDouble(&number));
        if (!number || !std::isfinite(seconds) || seconds < 1) {
            refusal_ = QStringLiteral("The number of seconds must be 1 or more.");
            return false;
        }
        // Too many seconds are capped, not refused; the cap is applied in double, before the value
        // is narrowed.
        return SetSeconds(k, static_cast<int32_t>(std::min<double>(seconds, kMaxSeconds)));
    }
    return false;
}

void StepListModel::Changed(int k, int column, const QList<int>& roles)
{
    // Step k is row k - 1. The views and the graph are told before the page hears of the edit.
    emit dataChanged(index(k - 1, column), index(k - 1, column), roles);
    emit edited();
}

bool StepListModel::SetRpm(int k, int16_t rpm)
{
    if (k < 1 || k > Count())
        return false;
    // The present speed is not compared, so typing the same value again still counts as set by the
    // operator.
    held_.Follow(StepEdit::Typed, k);
    steps_.RPM[static_cast<size_t>(k)] = rpm;
    Changed(k, RpmColumn);
    return true;
}

bool StepListModel::SetSeconds(int k, int32_t seconds)
{
    if (kind_ != Kind::Cycle || k < 1 || k > Count())
        return false;
    steps_.DwellTime[static_cast<size_t>(k)] = seconds;
    Changed(k, SecondsColumn);
    return true;
}

bool StepListModel::SetCollect(int k, bool on)
{
    if (kind_ != Kind::Cycle || k < 1 || k > Count())
        return false;
    steps_.CollectData[static_cast<size_t>(k)] = on;
    Changed(k, StepColumn, {Qt::CheckStateRole});
    return true;
}

void StepListModel::SetAllCollect(bool on)
{
    // Each step sends its own dataChanged and edited; for a valve train SetCollect refuses every
    // one and nothing is sent.
    for (int k = 1; k <= Count(); ++k)
        SetCollect(k, on);
}

void StepListModel::InvertCollect()
{
    for (int k = 1; k <= Count(); ++k)
        SetCollect(k, !steps_.CollectData[static_cast<size_t>(k)]);
}

bool StepListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // The new row's index equals the number of the step before it: row 2 copies step 2 into a new
    // step 3. Row 0 has no step before it and is refused.
    const int k = row;  // the step copied
    const int n = Count();
    // These are the conditions of InsertStep, tested beforehand because its result is not looked
    // at and a begun insert must end with one row more.
    if (parent.isValid() || count != 1 || k < 1 || k > n || n + 1 > MaxSteps())
        return false;
    // Qt needs the tables and count_ to change between begin and end, so that rowCount is still
    // the old one at the first call and the new one at the second.
    beginInsertRows({}, k, k);
    InsertStep(steps_, k, n, MaxSteps());
    held_.Follow(StepEdit::Inserted, k);
    count_ = n + 1;
    endInsertRows();
    emit edited();
    return true;
}

bool StepListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    const int k = row + 1;  // the step deleted
    const int n = Count();
    // Tested before beginRemoveRows for the same reason as in insertRows; the last remaining step
    // cannot be removed.
    if (parent.isValid() || count != 1 || k < 1 || k > n || n <= 1)
        return false;
    beginRemoveRows({}, row, row);
    DeleteStep(steps_, k, n);
    held_.Follow(StepEdit::Deleted, k);
    count_ = n - 1;
    endRemoveRows();
    emit edited();
    return true;
}

void StepListModel::SetCount(int count, bool copyLast)
{
    count = std::clamp(count, 1, MaxSteps());
    // Compared after clamping, so asking for 0 on a page of one step does nothing.
    if (count == count_)
        return;
    beginResetModel();
    // count_ is still the old count here and names the step to copy, so it must be set afterwards.
    ApplyStepCount(steps_, count, count_, copyLast);
    count_ = count;
    held_.Follow(StepEdit::Counted, count);
    endResetModel();
    emit edited();
}

void StepListModel::SetDefaults(const std::vector<int16_t>& rpm)
{
    const int n = static_cast<int>(rpm.size());
    beginResetModel();
    steps_.Resize(n);
    for (int i = 1; i <= n; ++i) {
        // The defaults are indexed from 0 and the tables from 1.
        steps_.RPM[static_cast<size_t>(i)] = rpm[static_cast<size_t>(i - 1)];
        steps_.DwellTime[static_cast<size_t>(i)] = 1;
    }
    count_ = n;
    held_.Clear();
    endResetModel();
    // Sent even when the steps already had the default values.
    emit edited();
}

void StepListModel::Replace(const records::CycleSteps& steps, int count, const StepsHeldToMaximum& held)
{
    beginResetModel();
    steps_ = steps;
    // Every table as long as the RPMs: a valve-train's steps come with their RPMs alone.
    steps_.ResizeKeep(steps.Count());
    // Unlike SetCount this allows 0, so an empty table gives an empty list.
    count_ = std::clamp(count, 0, steps_.Count());
    held_ = held;
    // held_ is told the clamped count, which can be lower than the one passed in.
    held_.Follow(StepEdit::Counted, count_);
    endResetModel();
}

void StepListModel::StepsChanged(const std::vector<int16_t>& before)
{
    // 0 stands for none found, which is free because steps start at 1.
    int first = 0, last = 0;
    for (int k = 1; k <= Count() && static_cast<size_t>(k) < before.size(); ++k)
        if (before[static_cast<size_t>(k)] != Rpm()[static_cast<size_t>(k)]) {
            first = first ? first : k;
            last = k;
        }
    // One signal spans the first to the last difference: changes in steps 2 and 5 report rows 1 to
    // 4, those between included. Without a difference none is sent.
    if (first)
        emit dataChanged(index(first - 1, RpmColumn), index(last - 1, RpmColumn));
}

bool StepListModel::ChangeAll(ChangeOp op, float by, int32_t maxRPM, ChangeAllOutcome* outcome)
{
    // A copy, because the change works in place and StepsChanged needs the old speeds to compare.
    const std::vector<int16_t> before = Rpm();
    ChangeAllOutcome done;
    // A refusal sends no signal and leaves the caller's outcome unwritten.
    if (!ChangeAllRPMs(steps_.RPM, Count(), op, by, maxRPM, &done))
        return false;
    // A step that took a result is what was set now, even at the value it was held to: what is
    // shown and told is what a save writes.
    for (const int k : done.took)
        held_.Follow(StepEdit::Typed, k);
    StepsChanged(before);
    if (outcome)
        *outcome = std::move(done);
    emit edited();
    return true;
}

QStringList StepListModel::HoldTo(int32_t maxRPM, const StepsHeldToMaximum::StepName& name)
{
    const std::vector<int16_t> before = Rpm();
    // held_ changes the speeds in place; the views learn of it through StepsChanged, and edited is
    // not sent.
    const QStringList lines = held_.HoldTo(steps_.RPM, Count(), maxRPM, name);
    StepsChanged(before);
    return lines;
}

QStringList StepListModel::GiveBack(int32_t maxRPM, const StepsHeldToMaximum::StepName& name)
{
    const std::vector<int16_t> before = Rpm();
    // held_ gets no count here, but StepsChanged looks only at steps within it.
    const QStringList lines = held_.GiveBack(steps_.RPM, maxRPM, name);
    StepsChanged(before);
    return lines;
}

}  // namespace testruns
