#include "testruns/steplistmodel.h"

#include "records/valvetraininfo.h"

#include <algorithm>

namespace testruns {

StepListModel::StepListModel(records::CycleSteps* steps, int16_t* count, QObject* parent)
    : QAbstractTableModel(parent), cycle_(steps), count_(count)
{
}

StepListModel::StepListModel(std::vector<int16_t>* rpm, int16_t* count, QObject* parent)
    : QAbstractTableModel(parent), rpm_(rpm), count_(count)
{
}

std::vector<int16_t>& StepListModel::Table() { return cycle_ ? cycle_->RPM : *rpm_; }
const std::vector<int16_t>& StepListModel::Rpm() const { return cycle_ ? cycle_->RPM : *rpm_; }
int StepListModel::MaxSteps() const { return cycle_ ? records::kCycleMaxSteps : records::kValveTrainMaxSteps; }

int StepListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return std::clamp<int>(*count_, 0, static_cast<int>(Rpm().size()) - 1);
}

int StepListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (cycle_ ? 3 : 2);
}

QVariant StepListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int k = index.row() + 1;
    if (role == Qt::CheckStateRole && index.column() == StepColumn && cycle_)
        return cycle_->CollectData[static_cast<size_t>(k)] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case StepColumn: return k;
    case RpmColumn: return Rpm()[static_cast<size_t>(k)];
    case SecondsColumn: return cycle_ ? QVariant(cycle_->DwellTime[static_cast<size_t>(k)]) : QVariant();
    default: return {};
    }
}

QVariant StepListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StepColumn: return QStringLiteral("Step");
    case RpmColumn: return QStringLiteral("RPM Set 1");
    case SecondsColumn: return QStringLiteral("Number Seconds");
    default: return {};
    }
}

Qt::ItemFlags StepListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == StepColumn && cycle_)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() != StepColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool StepListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const int k = index.row() + 1;
    if (role == Qt::CheckStateRole && index.column() == StepColumn)
        return SetCollect(k, value.value<Qt::CheckState>() == Qt::Checked);
    if (role != Qt::EditRole)
        return false;
    bool number = false;
    const int v = value.toInt(&number);
    if (!number)
        return false;
    if (index.column() == RpmColumn)
        return SetRpm(k, static_cast<int16_t>(std::clamp(v, -32768, 32767)));
    if (index.column() == SecondsColumn)
        return SetSeconds(k, v);
    return false;
}

bool StepListModel::SetRpm(int k, int16_t rpm)
{
    if (k < 1 || k > Count())
        return false;
    held_.Follow(StepEdit::Typed, k);
    Table()[static_cast<size_t>(k)] = rpm;
    emit dataChanged(index(k - 1, RpmColumn), index(k - 1, RpmColumn));
    return true;
}

bool StepListModel::SetSeconds(int k, int32_t seconds)
{
    if (!cycle_ || k < 1 || k > Count())
        return false;
    cycle_->DwellTime[static_cast<size_t>(k)] = seconds;
    emit dataChanged(index(k - 1, SecondsColumn), index(k - 1, SecondsColumn));
    return true;
}

bool StepListModel::SetCollect(int k, bool on)
{
    if (!cycle_ || k < 1 || k > Count())
        return false;
    cycle_->CollectData[static_cast<size_t>(k)] = on;
    emit dataChanged(index(k - 1, StepColumn), index(k - 1, StepColumn), {Qt::CheckStateRole});
    return true;
}

bool StepListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    const int k = row;  // the step copied
    const int n = Count();
    if (parent.isValid() || count != 1 || k < 1 || k > n || n + 1 > MaxSteps())
        return false;
    beginInsertRows({}, k, k);
    if (cycle_)
        InsertStep(*cycle_, k, n, MaxSteps());
    else
        InsertStep(*rpm_, k, n, MaxSteps());
    held_.Follow(StepEdit::Inserted, k);
    *count_ = static_cast<int16_t>(n + 1);
    endInsertRows();
    return true;
}

bool StepListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    const int k = row + 1;  // the step deleted
    const int n = Count();
    if (parent.isValid() || count != 1 || k < 1 || k > n || n <= 1)
        return false;
    beginRemoveRows({}, row, row);
    if (cycle_)
        DeleteStep(*cycle_, k, n);
    else
        DeleteStep(*rpm_, k, n);
    held_.Follow(StepEdit::Deleted, k);
    *count_ = static_cast<int16_t>(n - 1);
    endRemoveRows();
    return true;
}

void StepListModel::SetCount(int count, bool copyLast)
{
    const int old = *count_;
    beginResetModel();
    *count_ = static_cast<int16_t>(count);
    if (cycle_)
        ApplyStepCount(*cycle_, count, old, copyLast);
    else
        ApplyStepCount(*rpm_, count, old, copyLast);
    held_.Follow(StepEdit::Counted, count);
    endResetModel();
}

void StepListModel::SetDefaults(const std::vector<int16_t>& rpm)
{
    const int n = static_cast<int>(rpm.size());
    beginResetModel();
    if (cycle_) {
        cycle_->ResizeKeep(std::max(n, cycle_->Count()));
        for (int i = 1; i <= n; ++i) {
            cycle_->RPM[i] = rpm[static_cast<size_t>(i - 1)];
            cycle_->DwellTime[i] = 1;
            cycle_->CollectData[i] = false;
        }
    } else {
        rpm_->assign(1, 0);
        rpm_->insert(rpm_->end(), rpm.begin(), rpm.end());
    }
    *count_ = static_cast<int16_t>(n);
    held_.Clear();
    endResetModel();
}

void StepListModel::Replace(const records::CycleSteps& steps, const StepsHeldToMaximum& held)
{
    beginResetModel();
    *cycle_ = steps;
    held_ = held;
    endResetModel();
}

void StepListModel::Replace(const std::vector<int16_t>& rpm, const StepsHeldToMaximum& held)
{
    beginResetModel();
    *rpm_ = rpm;
    held_ = held;
    endResetModel();
}

void StepListModel::StepsChanged(const std::vector<int16_t>& before)
{
    const std::vector<int16_t>& now = Rpm();
    int first = 0, last = 0;
    for (int k = 1; k <= Count() && static_cast<size_t>(k) < before.size(); ++k)
        if (before[static_cast<size_t>(k)] != now[static_cast<size_t>(k)]) {
            first = first ? first : k;
            last = k;
        }
    if (first)
        emit dataChanged(index(first - 1, RpmColumn), index(last - 1, RpmColumn));
}

bool StepListModel::ChangeAll(ChangeOp op, float by, int32_t maxRPM, ChangeAllOutcome* outcome)
{
    const std::vector<int16_t> before = Rpm();
    ChangeAllOutcome done;
    if (!ChangeAllRPMs(Table(), Count(), op, by, maxRPM, &done))
        return false;
    // A step that took a result is what was set now, even at the value it was held to: what is
    // shown and told is what a save writes.
    for (const int k : done.took)
        held_.Follow(StepEdit::Typed, k);
    StepsChanged(before);
    if (outcome)
        *outcome = std::move(done);
    return true;
}

QStringList StepListModel::HoldTo(int32_t maxRPM, const StepsHeldToMaximum::StepName& name)
{
    const std::vector<int16_t> before = Rpm();
    const QStringList lines = held_.HoldTo(Table(), Count(), maxRPM, name);
    StepsChanged(before);
    return lines;
}

QStringList StepListModel::GiveBack(int32_t maxRPM, const StepsHeldToMaximum::StepName& name)
{
    const std::vector<int16_t> before = Rpm();
    const QStringList lines = held_.GiveBack(Table(), maxRPM, name);
    StepsChanged(before);
    return lines;
}

}  // namespace testruns
