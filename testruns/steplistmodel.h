#pragma once
// The step list of an options page as a table model: it owns the page's working steps (a cycle's RPM,
// seconds and collect flag; a valve-train's RPM), their count and the steps held to the working maximum,
// and is their only writer. The list is a view on it, the graph follows its signals, and a save reads it.
//
// Rows are the steps in use (row r is step r + 1); columns the step number (with the collect flag of a
// cycle as its check state), the RPM and, for a cycle, the seconds. setData takes a typed value as the
// operator typed it and refuses what no step can take, saying why (Refusal()).
#include "records/cycleinfo.h"
#include "testruns/heldsteps.h"
#include "testruns/steplistedit.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace testruns {

class StepListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StepColumn = 0, RpmColumn = 1, SecondsColumn = 2 };
    enum class Kind { Cycle, ValveTrain };
    // A step's seconds above this are taken as it.
    static constexpr int32_t kMaxSeconds = 200000;

    explicit StepListModel(Kind kind, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The RPM typed (a speed from 1 to the working maximum, a fraction rounded: what was set now), the
    // seconds typed (1 or more), or the collect flag (check state). Anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // One row at a time: inserting at row k puts a copy of step k after it; removing row r deletes
    // step r + 1 (never the last one left).
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // Why the last setData refused its value, for the operator; empty after one it took.
    const QString& Refusal() const { return refusal_; }

    // ---- The steps, numbered from 1 ----
    Kind StepKind() const { return kind_; }
    int Count() const { return count_; }
    int MaxSteps() const;
    // The tables, steps 1..Count() in use (they may hold more).
    const records::CycleSteps& Steps() const { return steps_; }
    const std::vector<int16_t>& Rpm() const { return steps_.RPM; }
    // Step k's speed typed: what was set now, even when typed as the value it is held to.
    bool SetRpm(int k, int16_t rpm);
    bool SetSeconds(int k, int32_t seconds);
    bool SetCollect(int k, bool on);
    // Every step's collect flag set, or each one turned over.
    void SetAllCollect(bool on);
    void InvertCollect();
    bool InsertAfter(int k) { return insertRows(k, 1); }
    bool Delete(int k) { return removeRows(k - 1, 1); }
    // The count set; growing with copyLast, the new steps copy the last one in use (for a cycle its
    // seconds and collect flag as well), else they keep what the table holds.
    void SetCount(int count, bool copyLast);
    // The default steps: rpm[i] for step i + 1, 1 s each, none collecting, nothing held.
    void SetDefaults(const std::vector<int16_t>& rpm);
    // The steps replaced whole with their holds (the page filled from the configuration in force).
    void Replace(const records::CycleSteps& steps, int count, const StepsHeldToMaximum& held);
    // Every step's RPM changed by one operation (ChangeAllRPMs); a step that took a result is what was
    // set now.
    bool ChangeAll(ChangeOp op, float by, int32_t maxRPM, ChangeAllOutcome* outcome);

    // ---- Held to the working maximum (not the operator's edits) ----
    QStringList HoldTo(int32_t maxRPM, const StepsHeldToMaximum::StepName& name);
    QStringList GiveBack(int32_t maxRPM, const StepsHeldToMaximum::StepName& name);
    // The steps as set, for a file: each one still at the value it is held to at the value set.
    std::vector<int16_t> AsSet() const { return held_.AsSet(Rpm()); }
    const StepsHeldToMaximum& Held() const { return held_; }

signals:
    // The operator changed the steps (a cell, a check mark, a row, the count, the defaults, every step).
    void edited();

private:
    // Tells the views that the RPMs changed where they differ from before.
    void StepsChanged(const std::vector<int16_t>& before);
    void Changed(int k, int column, const QList<int>& roles = {});

    Kind kind_;
    records::CycleSteps steps_;
    int count_ = 0;
    StepsHeldToMaximum held_;
    QString refusal_;
};

}  // namespace testruns
